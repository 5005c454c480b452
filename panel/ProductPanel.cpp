#include "panel/ProductPanel.h"

#include "panel/PanelImages.h"
#include "panel/ParameterTooltips.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr int scopeSize = EngineTelemetry::scopeSize;
    constexpr int traceSize = EngineTelemetry::traceSize;
    constexpr int snapshotSize = 1024;
    // The trigger search skips the oldest 1872 samples and looks at 1200 more, so a 1024-sample
    // snapshot never reaches past the newest sample (1872 + 1200 + 1024 = 4096).
    constexpr int triggerSkip = 1872;
    constexpr int triggerCandidates = 1200;
    constexpr int ladderSegments = 22;
    constexpr int panicFlashTicks = 8;

    const juce::Colour ladderPlate (0xFF2A1215);
    const juce::Colour ladderLow (0xFFE8C25A), ladderMid (0xFFEB9A4E), ladderHigh (0xFFE8505A);
    const juce::Colour needleColour (0xFF2D2522);
    const juce::Colour signalLedColour (0xFF6FE36A), clipLedColour (0xFFFF4040);

    // A torn or damaged telemetry value must not put NaN or infinity into a path.
    float finiteOrZero (float v) { return std::isfinite (v) ? v : 0.0f; }

    // Write positions come from another thread; keep every index formed from them inside its ring.
    int wrap (std::int64_t index, int size) { return (int) (((index % size) + size) % size); }

    enum ColourSlot { snapshotScreenSlot, gridSlot, traceASlot, traceBSlot, snapshotLineSlot, snapshotEchoSlot, accentSlot };
}

ProductPanel::ProductPanel (const PanelLayout& layoutToUse, juce::AudioProcessorValueTreeState& parameters,
                            const juce::String& idPrefix, const EngineTelemetry* telemetryToShow,
                            PresetHost* presetHostToUse, std::function<void()> onPanicToCall,
                            const juce::String& titleToShow)
    : layout (&layoutToUse),
      telemetry (telemetryToShow),
      presetHost (presetHostToUse),
      onPanic (std::move (onPanicToCall)),
      title (titleToShow),
      lookAndFeel (layoutToUse.colours)
{
    setLookAndFeel (&lookAndFeel);
    background = loadPanelImage (layout->backgroundImage);

    const auto& palette = layout->colours;
    const juce::Colour firstSeven[] { palette.snapshotScreen, palette.grid, palette.traceA, palette.traceB,
                                      palette.snapshotLine, palette.snapshotEcho, palette.accent };
    std::copy (std::begin (firstSeven), std::end (firstSeven), colours);
    traceScreenColour = palette.traceScreen;

    const juce::String effectId (layout->effectId);
    const auto accent = colours[accentSlot];

    auto attachSlider = [&] (juce::Slider& slider, const char* paramId, bool withDefaultOnDoubleClick)
    {
        slider.setPopupDisplayEnabled (true, false, this, 2000);
        slider.setTooltip (parameterTooltip (effectId, paramId));
        addAndMakeVisible (slider);
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            parameters, idPrefix + paramId, slider));

        if (withDefaultOnDoubleClick)
        {
            double defaultValue = 0.0;
            if (auto* param = parameters.getParameter (idPrefix + paramId))
                defaultValue = param->convertFrom0to1 (param->getDefaultValue());
            slider.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
        }
    };

    for (int i = 0; i < layout->knobCount; ++i)
    {
        const auto& row = layout->knobs[i];
        auto knob = std::make_unique<LivingKnob> (loadPanelImage (row.image), row.size, row.motion, accent);
        attachSlider (*knob, row.paramId, true);
        knobs.push_back (std::move (knob));
    }

    for (int i = 0; i < layout->bottleCount; ++i)
    {
        const auto& row = layout->bottles[i];
        auto emptyImage = loadPanelImage (row.emptyImage);
        auto fullImage = loadPanelImage (row.fullImage);
        auto bottle = std::make_unique<BottleSlider> (std::move (fullImage), std::move (emptyImage),
                                                      row.levelTopY - (float) row.y,
                                                      row.levelBottomY - (float) row.y, row.colour);
        attachSlider (*bottle, row.paramId, true);
        bottles.push_back (std::move (bottle));
    }

    for (int i = 0; i < layout->toggleCount; ++i)
    {
        const auto& row = layout->toggles[i];
        auto toggle = std::make_unique<OverlayToggle> (row.type == 1 ? 1 : 2, accent,
                                                       row.onImage != nullptr ? loadPanelImage (row.onImage) : juce::Image());
        toggle->setTooltip (parameterTooltip (effectId, row.paramId));
        addAndMakeVisible (*toggle);
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            parameters, idPrefix + row.paramId, *toggle));
        toggles.push_back (std::move (toggle));
    }

    outputFader = std::make_unique<ImageFader> (loadPanelImage (layout->outputThumbImage), false);
    ceilingFader = std::make_unique<ImageFader> (loadPanelImage (layout->ceilingThumbImage), true);
    outputFader->setTooltip (parameterTooltip (effectId, "output"));
    ceilingFader->setTooltip (parameterTooltip (effectId, "ceiling"));
    for (auto* fader : { outputFader.get(), ceilingFader.get() })
    {
        fader->setPopupDisplayEnabled (true, false, this, 2000);
        addAndMakeVisible (*fader);
    }
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameters, idPrefix + "output", *outputFader));
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameters, idPrefix + "ceiling", *ceilingFader));
    // JUCE's attachment gives every slider a double-click default; the faders keep none.
    outputFader->setDoubleClickReturnValue (false, 0.0);
    ceilingFader->setDoubleClickReturnValue (false, 0.0);

    bypassToggle = std::make_unique<OverlayToggle> (0, accent, juce::Image());
    addAndMakeVisible (*bypassToggle);
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, idPrefix + "bypass", *bypassToggle));

    panicButton.setTooltip (juce::String::fromUTF8 ("Panic \xe2\x80\x93 stoppt R\xc3\xbc" "ckkopplung und Resonanzen sofort"));
    panicButton.onClick = [this] { onPanicClick(); };
    addAndMakeVisible (panicButton);

    presetBox.onChange = [this] { onPresetBoxChange(); };
    keepKeyboardFocusAway (presetBox);
    addAndMakeVisible (presetBox);
    refreshPresetBox();

    infoHotspot = std::make_unique<TitleHotspot>();
    infoHotspot->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    infoHotspot->setTooltip ("Info");
    infoHotspot->onClick = [this] { onInfoClick(); };
    addAndMakeVisible (*infoHotspot);

    aboutOverlay = std::make_unique<AboutOverlay> (title, accent);
    addChildComponent (*aboutOverlay);

    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);

    startTimer (33);
}

ProductPanel::~ProductPanel()
{
    stopTimer();
    setLookAndFeel (nullptr);

    // An attachment detaches itself from its control, so it has to go first.
    buttonAttachments.clear();
    sliderAttachments.clear();

    snapshot.clear();
    tooltipWindow.reset();
    aboutOverlay.reset();
    infoHotspot.reset();
    bypassToggle.reset();
    ceilingFader.reset();
    outputFader.reset();
    toggles.clear();
    bottles.clear();
    knobs.clear();
}

DesignFit ProductPanel::fit() const
{
    return fitDesign (getWidth(), getHeight(), layout->designWidth, layout->designHeight);
}

float ProductPanel::scale() const
{
    return fit().scale;
}

juce::Rectangle<float> ProductPanel::scaleRect (juce::Rectangle<int> r) const
{
    const float s = scale();
    return { (float) r.getX() * s, (float) r.getY() * s, (float) r.getWidth() * s, (float) r.getHeight() * s };
}

juce::Rectangle<int> ProductPanel::scaledBounds (juce::Rectangle<int> r) const
{
    const auto f = scaleRect (r);
    return juce::Rectangle<int> (juce::roundToInt (f.getX()), juce::roundToInt (f.getY()),
                                 juce::roundToInt (f.getWidth()), juce::roundToInt (f.getHeight()))
        + fit().content.getPosition();
}

void ProductPanel::resized()
{
    const auto [s, content] = fit();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& row = layout->knobs[i];
        const float r = row.size * 1.5f * s;
        knobs[i]->setBounds (content.getX() + juce::roundToInt (s * row.x - r), content.getY() + juce::roundToInt (s * row.y - r),
                             juce::roundToInt (2.0f * r), juce::roundToInt (2.0f * r));
        knobs[i]->scale = s;
        knobs[i]->repaint();
    }

    for (size_t i = 0; i < bottles.size(); ++i)
    {
        const auto& row = layout->bottles[i];
        bottles[i]->setBounds (scaledBounds ({ row.x, row.y, row.w, row.h }));
        bottles[i]->scale = s;
        bottles[i]->repaint();
    }

    for (size_t i = 0; i < toggles.size(); ++i)
    {
        const auto& row = layout->toggles[i];
        toggles[i]->setBounds (scaledBounds ({ row.x, row.y, row.w, row.h }));
    }

    outputFader->setBounds (scaledBounds (layout->outputFaderRect));
    outputFader->scale = s;
    outputFader->repaint();
    ceilingFader->setBounds (scaledBounds (layout->ceilingFaderRect));
    ceilingFader->scale = s;
    ceilingFader->repaint();

    bypassToggle->setBounds (scaledBounds (layout->bypassRect));
    panicButton.setBounds (scaledBounds (layout->panicRect));
    presetBox.setBounds (scaledBounds (layout->presetBoxRect));
    infoHotspot->setBounds (scaledBounds (layout->infoRect));

    aboutOverlay->setBounds (content);
}

void ProductPanel::refreshPresetBox()
{
    presetBox.clear (juce::dontSendNotification);

    if (presetHost == nullptr)
        return;

    for (int i = 0; i < presetHost->getNumPresets(); ++i)
    {
        // An empty name is not listed; the following items keep their IDs.
        const auto name = presetHost->getPresetName (i).toUpperCase();
        if (name.isNotEmpty())
            presetBox.addItem (name, i + 1);
    }

    showPreset (presetHost->getCurrentPreset());
}

void ProductPanel::showPreset (int index)
{
    shownPreset = index;
    presetBox.setSelectedId (itemIdForIndex (index, presetHost->getNumPresets()), juce::dontSendNotification);
}

void ProductPanel::onPanicClick()
{
    if (onPanic)
        onPanic();
    panicButton.flashCount = panicFlashTicks;
}

void ProductPanel::onPresetBoxChange()
{
    const int id = presetBox.getSelectedId();
    if (id <= 0 || presetHost == nullptr)
        return;

    // The change message arrives after the pick; by then the pick may already be current.
    shownPreset = id - 1;
    if (shownPreset != presetHost->getCurrentPreset())
        presetHost->setCurrentPreset (shownPreset);
}

void ProductPanel::onInfoClick()
{
    aboutOverlay->setVisible (true);
    aboutOverlay->toFront (false);
}

//==============================================================================
float ProductPanel::smoothTowards (float value, float target, float up, float down)
{
    // A non-finite level would stick in the smoothed value for good; such a reading is skipped.
    if (! std::isfinite (target))
        return value;
    return value + (target - value) * (target > value ? up : down);
}

float ProductPanel::needleAngle (float level)
{
    float dB = level > 0.0f ? std::max (-40.0f, 20.0f * std::log10 (level)) : -40.0f;
    dB = juce::jlimit (-20.0f, 3.0f, dB);
    return ((dB + 20.0f) * 98.0f / 23.0f - 50.0f) * 0.017453292f;
}

int ProductPanel::litLadderSegments (float level)
{
    return juce::roundToInt (juce::jlimit (0.0f, 1.0f, finiteOrZero (level)) * (float) ladderSegments);
}

void ProductPanel::timerCallback()
{
    if (! isShowing())
        return;

    if (telemetry != nullptr)
    {
        const auto& t = *telemetry;
        const bool isZelvik = std::strcmp (layout->effectId, "zelvik") == 0;

        for (int k = 0; k < 3; ++k)
        {
            const float level = t.levels[k].load();
            const float target = k < 2 || isZelvik ? level : level * 1.5f;
            needleLevels[k] = smoothTowards (needleLevels[k], target, 0.35f, 0.08f);
        }

        for (int k = 0; k < 2; ++k)
            ladderLevels[k] = smoothTowards (ladderLevels[k], std::sqrt (std::max (0.0f, t.levels[3 + k].load())), 0.6f, 0.12f);

        signalLed = t.levels[1].load() > 0.01f;
        clipLed = t.clip.load();
        spiralPhase += 0.06f;

        takeSnapshot();
    }

    if (presetHost != nullptr)
        if (const int current = presetHost->getCurrentPreset(); current != shownPreset)
            showPreset (current);

    if (panicButton.flashCount > 0 && --panicButton.flashCount == 0)
        panicButton.repaint();

    repaintDisplays();
}

void ProductPanel::takeSnapshot()
{
    const auto& t = *telemetry;
    const int base = wrap ((std::int64_t) t.scopeWritePos + triggerSkip, scopeSize);
    int start = base;

    for (int i = 0; i < triggerCandidates; ++i)
    {
        if (t.scope[(base + i) % scopeSize] <= 0.0f && t.scope[(base + i + 1) % scopeSize] > 0.0f)
        {
            start = (base + i + 1) % scopeSize;
            break;
        }
    }

    snapshot.resize (snapshotSize);
    for (int j = 0; j < snapshotSize; ++j)
        snapshot[(size_t) j] = t.scope[(start + j) % scopeSize];
}

void ProductPanel::repaintDisplays()
{
    const auto [s, content] = fit();
    const int m = juce::roundToInt (s * 20.0f);

    for (const auto& r : { layout->scopeRect, layout->snapshotRect, layout->ladderRect,
                           layout->signalLedRect, layout->clipLedRect })
    {
        if (r.getWidth() <= 0)
            continue;
        const auto b = scaledBounds (r);
        repaint (b.getX() - m, b.getY() - m, std::max (0, b.getWidth() + 2 * m), std::max (0, b.getHeight() + 2 * m));
    }

    for (int i = 0; i < layout->needleCount; ++i)
    {
        const auto& n = layout->needles[i];
        const float length = std::hypot (n.tipX - n.pivotX, n.tipY - n.pivotY);
        repaint (content.getX() + juce::roundToInt ((n.pivotX - 1.1f * length) * s),
                 content.getY() + juce::roundToInt ((n.pivotY - 1.1f * length) * s),
                 juce::roundToInt (2.2f * length * s), juce::roundToInt (1.2f * length * s));
    }
}

//==============================================================================
void ProductPanel::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto content = fit().content;
    if (content != getLocalBounds())
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (content);
        g.fillAll (layout->colours.dark);
    }

    // Everything below is drawn in design coordinates times the scale, from the design's top left corner.
    g.setOrigin (content.getPosition());

    if (background.isValid())
        g.drawImage (background, content.withZeroOrigin().toFloat(), juce::RectanglePlacement::stretchToFit);

    drawTraces (g);
    drawScopeSnapshot (g);
    drawLedLadders (g);

    for (int i = 0; i < layout->needleCount; ++i)
        drawNeedle (g, layout->needles[i]);

    drawStatusLeds (g);
}

void ProductPanel::drawLedLadders (juce::Graphics& g) const
{
    if (layout->ladderRect.getWidth() <= 0)
        return;

    const float s = scale();
    const auto area = scaleRect (layout->ladderRect).reduced (6.0f * s);
    g.setColour (ladderPlate);
    g.fillRoundedRectangle (area, 6.0f * s);

    const auto inner = area.reduced (7.0f * s, 9.0f * s);
    const float columnWidth = 0.38f * inner.getWidth();
    const float pitch = inner.getHeight() / (float) ladderSegments;
    const float columnX[2] { inner.getX(), inner.getRight() - columnWidth };

    for (int ladder = 0; ladder < 2; ++ladder)
    {
        const int lit = litLadderSegments (ladderLevels[ladder]);

        for (int j = 0; j < ladderSegments; ++j)
        {
            const float position = (float) j / (float) ladderSegments;
            auto colour = position < 0.6f ? ladderLow : position < 0.85f ? ladderMid : ladderHigh;
            if (j >= lit)
                colour = colour.withAlpha ((juce::uint8) 0x24);

            g.setColour (colour);
            g.fillRect (columnX[ladder], inner.getBottom() - (float) (j + 1) * pitch + 0.18f * pitch,
                        columnWidth, 0.64f * pitch);
        }
    }
}

void ProductPanel::drawNeedle (juce::Graphics& g, const NeedleEntry& needle) const
{
    const float s = scale();
    const float level = needleLevels[juce::jlimit (0, 2, (int) needle.source)];
    const juce::Point<float> pivot (needle.pivotX * s, needle.pivotY * s);
    const float length = std::hypot (needle.tipX - needle.pivotX, needle.tipY - needle.pivotY) * s;

    const float angle = needleAngle (level);
    const juce::Point<float> u (std::sin (angle), -std::cos (angle));
    const auto start = pivot + u * (0.42f * length);
    const auto end = pivot + u * length;
    const juce::Point<float> shadowOffset (2.0f * s, 3.0f * s);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2E));
    g.drawLine ({ start + shadowOffset, end + shadowOffset }, 3.0f * s);

    g.setColour (needleColour);
    g.drawLine ({ start, end }, length > 85.0f * s ? 4.5f * s : 3.2f * s);
}

void ProductPanel::drawStatusLeds (juce::Graphics& g) const
{
    drawLed (g, layout->signalLedRect, signalLedColour, signalLed);
    drawLed (g, layout->clipLedRect, clipLedColour, clipLed);
}

void ProductPanel::drawLed (juce::Graphics& g, juce::Rectangle<int> designRect, juce::Colour colour, bool lit) const
{
    const auto r = scaleRect (designRect);
    const float rw = r.getWidth();

    if (! lit)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (r.reduced (0.18f * rw));
        return;
    }

    // A glow only, without a solid core.
    const auto centre = r.getCentre();
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.6f), centre, colour.withAlpha ((juce::uint8) 0),
                                             { centre.x + rw, centre.y }, true));
    g.fillEllipse (r.expanded (0.6f * rw));
}

void ProductPanel::drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base) const
{
    const float s = scale();
    const auto light = base.brighter (0.18f);
    const auto dark = base.darker (0.55f);

    g.setGradientFill (juce::ColourGradient (light, area.getCentre(), dark, area.getTopLeft(), true));
    g.fillRoundedRectangle (area, corner);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.reduced (0.3f * corner).toNearestInt());
        g.setColour (colours[gridSlot]);

        const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        for (int i = 1; i <= 11; ++i)
        {
            const float lx = x + (float) i * w / 12.0f;
            g.drawLine (lx, y, lx, y + h, i == 6 ? 2.0f * s : 1.2f * s);
        }
        for (int j = 1; j <= 5; ++j)
        {
            const float ly = y + (float) j * h / 6.0f;
            g.drawLine (x, ly, x + w, ly, j == 3 ? 2.0f * s : 1.2f * s);
        }
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0D));
    g.fillRoundedRectangle (area.getX() + 0.5f * corner, area.getY() + 0.3f * corner,
                            std::max (0.0f, area.getWidth() - corner),
                            std::max (0.0f, std::max (0.0f, 0.35f * area.getHeight()) - 0.6f * corner), corner);
}

void ProductPanel::drawTraces (juce::Graphics& g) const
{
    const float s = scale();
    const auto area = scaleRect (layout->scopeRect);
    drawScreen (g, area, 18.0f * s, traceScreenColour);

    if (telemetry == nullptr)
        return;

    const float left = area.getX() + 16.0f * s, iw = std::max (0.0f, area.getWidth() - 32.0f * s);
    const float top = area.getY() + 14.0f * s, ih = std::max (0.0f, area.getHeight() - 28.0f * s);
    const float mid = top + ih / 2.0f;

    juce::Path a, b;
    const int writePos = telemetry->traceWritePos;
    for (int i = 0; i < traceSize; ++i)
    {
        const int k = wrap ((std::int64_t) writePos + i, traceSize);
        const float px = (float) i * iw / (float) (traceSize - 1) + left;
        const juce::Point<float> pa (px, mid - ih * finiteOrZero (telemetry->traceA[k]) * 0.46f);
        const juce::Point<float> pb (px, mid - ih * finiteOrZero (telemetry->traceB[k]) * 0.46f);
        if (i == 0)
        {
            a.startNewSubPath (pa);
            b.startNewSubPath (pb);
        }
        else
        {
            a.lineTo (pa);
            b.lineTo (pb);
        }
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.toNearestInt());

    if (std::strcmp (layout->effectId, "zelvik") == 0)
    {
        auto filled = b;
        filled.lineTo (left + iw, top + ih);
        filled.lineTo (left, top + ih);
        filled.closeSubPath();
        g.setColour (colours[traceASlot].withAlpha ((juce::uint8) 0x24));
        g.fillPath (filled);
    }

    if (std::strcmp (layout->effectId, "gorvel") == 0)
    {
        g.setColour (colours[traceBSlot].withAlpha ((juce::uint8) 0x59));
        for (int k = 0; k < 4; ++k)
        {
            const float cx = (0.14f + 0.24f * (float) k) * iw + left;
            juce::Path spiral;
            for (int step = 0; step < 48; ++step)
            {
                const float t = (float) step * 0.25f;
                const float angle = k % 2 == 0 ? t + spiralPhase : t - spiralPhase;
                const float radius = ih * t * 0.025f;
                const juce::Point<float> p (cx + std::cos (angle) * radius, mid + std::sin (angle) * radius);
                if (step == 0)
                    spiral.startNewSubPath (p);
                else
                    spiral.lineTo (p);
            }
            g.strokePath (spiral, juce::PathStrokeType (1.6f * s));
        }
    }

    strokeWithGlow (g, b, colours[traceBSlot], 3.0f * s);
    strokeWithGlow (g, a, colours[traceASlot], 3.5f * s);
}

void ProductPanel::drawScopeSnapshot (juce::Graphics& g) const
{
    const float s = scale();
    const auto area = scaleRect (layout->snapshotRect);
    drawScreen (g, area, 42.0f * s, colours[snapshotScreenSlot]);

    if (snapshot.empty())
        return;

    const float left = area.getX() + 24.0f * s, iw = std::max (0.0f, area.getWidth() - 48.0f * s);
    const float ih = std::max (0.0f, area.getHeight() - 40.0f * s);
    const float mid = area.getY() + 20.0f * s + ih / 2.0f;
    const int n = (int) snapshot.size();

    juce::Path main, echo;
    for (int i = 0; i < n; ++i)
    {
        const float px = (float) i * iw / (float) std::max (1, n - 1) + left;
        const float v = juce::jlimit (-1.2f, 1.2f, finiteOrZero (snapshot[(size_t) i]) * 1.6f);
        const juce::Point<float> pm (px, mid - ih * v * 0.42f);
        const juce::Point<float> pe (px, mid - v * 0.6f * ih * 0.42f);
        if (i == 0)
        {
            main.startNewSubPath (pm);
            echo.startNewSubPath (pe);
        }
        else
        {
            main.lineTo (pm);
            echo.lineTo (pe);
        }
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.reduced (8.0f * s).toNearestInt());
    strokeWithGlow (g, echo, colours[snapshotEchoSlot].withAlpha ((juce::uint8) 0xB2), 2.0f * s);
    strokeWithGlow (g, main, colours[snapshotLineSlot], 3.0f * s);
}

void strokeWithGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;

    const struct { juce::uint8 alpha; float widthFactor; } passes[] { { 0x1F, 4.0f }, { 0x4C, 2.0f } };
    for (const auto& pass : passes)
    {
        g.setColour (colour.withAlpha (pass.alpha));
        g.strokePath (path, juce::PathStrokeType (pass.widthFactor * width, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
