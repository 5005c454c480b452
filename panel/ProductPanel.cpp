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
    // Radians: under a tenth of a pixel at the tip of the longest needle at the largest size.
    constexpr float invisibleNeedleTurn = 0.001f;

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
    // The first tick shows what played since the panel opened.
    if (telemetry != nullptr)
        heldSequenceSeen = telemetry->heldSequence.load();
    // Every pixel is painted here (the margins too), so nothing behind the panel needs painting.
    setOpaque (true);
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

    // The ticks start when the panel is made visible (visibilityChanged).
}

ProductPanel::~ProductPanel()
{
    ticker.stop();
    if (watchedEditor != nullptr)
        watchedEditor->removeMouseListener (&pointerWatch);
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

void ProductPanel::visibilityChanged()
{
    // A hidden panel (a chain stage not shown) would only wake up to find itself hidden.
    if (isVisible())
        ticker.start();
    else
        ticker.stop();

    updateTooltipWindow();
}

void ProductPanel::parentHierarchyChanged()
{
    auto* editor = getTopLevelComponent();
    if (editor == watchedEditor.getComponent())
        return;

    if (watchedEditor != nullptr)
        watchedEditor->removeMouseListener (&pointerWatch);
    watchedEditor = editor;
    editor->addMouseListener (&pointerWatch, true);
}

bool ProductPanel::pointerIsOverEditor() const
{
    // What JUCE last saw of the pointer: asking the X server would be the round trip being saved.
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return under != nullptr && watchedEditor != nullptr
        && (under == watchedEditor.getComponent() || watchedEditor->isParentOf (under));
}

void ProductPanel::pointerActed()
{
    lastPointerActionMs = juce::Time::getMillisecondCounter();
    updateTooltipWindow();
}

void ProductPanel::updateTooltipWindow()
{
    // A pointer resting where no tip shows needs no polling until it moves again.
    const bool recent = juce::Time::getMillisecondCounter() - lastPointerActionMs < tooltipIdleMs;
    const bool showing = tooltipWindow != nullptr && tooltipWindow->isVisible();

    if (isVisible() && pointerIsOverEditor() && (recent || showing))
    {
        if (tooltipWindow == nullptr)
            tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);
    }
    else
    {
        tooltipWindow.reset();
    }
}

bool ProductPanel::isOnScreen() const
{
    // What isShowing() answers, without asking the X server whether the window is minimised: that is
    // a round trip on every tick, and a plug-in's window embedded in its host is never minimised itself.
    for (auto* c = static_cast<const juce::Component*> (this); c->isVisible(); c = c->getParentComponent())
        if (c->getParentComponent() == nullptr)
            return c->isOnDesktop();
    return false;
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

void ProductPanel::tick()
{
    if (! isOnScreen())
        return;

    // The pointer leaving the window or coming to rest is seen here, at the next frame.
    if (tooltipWindow != nullptr)
        updateTooltipWindow();

    bool tracesChanged = false, snapshotChanged = false;

    if (telemetry != nullptr)
    {
        const auto& t = *telemetry;
        const bool isZelvik = std::strcmp (layout->effectId, "zelvik") == 0;

        // Every block since the last tick, not only the last one: a clip or a transient between two ticks counts.
        const auto held = t.readHeld (heldSequenceSeen);

        for (int k = 0; k < 3; ++k)
        {
            const float level = held.levels[k];
            const float target = k < 2 || isZelvik ? level : level * 1.5f;
            needleLevels[k] = smoothTowards (needleLevels[k], target, 0.35f, 0.08f);
        }

        for (int k = 0; k < 2; ++k)
            ladderLevels[k] = smoothTowards (ladderLevels[k], std::sqrt (std::max (0.0f, held.levels[3 + k])), 0.6f, 0.12f);

        signalLed = held.levels[1] > 0.01f;
        clipLed = held.clip;
        // Kept within one turn: a phase grown over hours would leave a float too coarse to turn by.
        spiralPhase = std::fmod (spiralPhase + 0.06f, juce::MathConstants<float>::twoPi);

        snapshotChanged = takeSnapshot();
        tracesChanged = takeTraces();
    }

    if (presetHost != nullptr)
        if (const int current = presetHost->getCurrentPreset(); current != shownPreset)
            showPreset (current);

    if (panicButton.flashCount > 0 && --panicButton.flashCount == 0)
        panicButton.repaint();

    repaintChangedDisplays (tracesChanged, snapshotChanged);
}

bool ProductPanel::takeSnapshot()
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

    bool changed = snapshot.size() != (size_t) snapshotSize;
    snapshot.resize (snapshotSize);
    for (int j = 0; j < snapshotSize; ++j)
    {
        const float v = t.scope[(start + j) % scopeSize];
        // Compared as bits, so a NaN that stays counts as unchanged.
        changed = changed || std::memcmp (&v, &snapshot[(size_t) j], sizeof (v)) != 0;
        snapshot[(size_t) j] = v;
    }

    snapshotStale = snapshotStale || changed;
    return changed;
}

bool ProductPanel::takeTraces()
{
    const auto& t = *telemetry;
    const int writePos = t.traceWritePos;
    bool changed = false;

    for (int which = 0; which < 2; ++which)
    {
        const auto& ring = which == 0 ? t.traceA : t.traceB;
        auto& copy = traces[which];
        changed = changed || copy.size() != (size_t) traceSize;
        copy.resize (traceSize);

        for (int i = 0; i < traceSize; ++i)
        {
            const float v = finiteOrZero (ring[wrap ((std::int64_t) writePos + i, traceSize)]);
            changed = changed || v != copy[(size_t) i];
            copy[(size_t) i] = v;
        }
    }

    tracesStale = tracesStale || changed;
    return changed;
}

ProductPanel::MeterPicture ProductPanel::meterPicture() const
{
    return { { needleAngle (needleLevels[0]), needleAngle (needleLevels[1]), needleAngle (needleLevels[2]) },
             { litLadderSegments (ladderLevels[0]), litLadderSegments (ladderLevels[1]) },
             signalLed, clipLed };
}

juce::Rectangle<int> ProductPanel::displayRegion (juce::Rectangle<int> designRect) const
{
    const int m = juce::roundToInt (scale() * 20.0f);
    const auto b = scaledBounds (designRect);
    return { b.getX() - m, b.getY() - m, std::max (0, b.getWidth() + 2 * m), std::max (0, b.getHeight() + 2 * m) };
}

juce::Rectangle<int> ProductPanel::needleRegion (const NeedleEntry& n) const
{
    // A box that holds every position of the needle and its shadow.
    const auto [s, content] = fit();
    const float length = std::hypot (n.tipX - n.pivotX, n.tipY - n.pivotY);
    return { content.getX() + juce::roundToInt ((n.pivotX - 1.1f * length) * s),
             content.getY() + juce::roundToInt ((n.pivotY - 1.1f * length) * s),
             juce::roundToInt (2.2f * length * s), juce::roundToInt (1.2f * length * s) };
}

juce::Rectangle<int> ProductPanel::spiralRegion (int k) const
{
    const float s = scale();
    const auto area = scaleRect (layout->scopeRect);
    const float iw = std::max (0.0f, area.getWidth() - 32.0f * s), ih = std::max (0.0f, area.getHeight() - 28.0f * s);
    const juce::Point<float> centre ((0.14f + 0.24f * (float) k) * iw + area.getX() + 16.0f * s, area.getY() + 14.0f * s + ih / 2.0f);
    // The outermost point is 11.75 x 0.025 of the height out; the stroke and its joints reach a little further.
    const float reach = 0.3f * ih + 2.0f * s + 2.0f;
    return juce::Rectangle<float> (centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach)
               .getSmallestIntegerContainer()
               .getIntersection (area.getSmallestIntegerContainer())
         + fit().content.getPosition();
}

void ProductPanel::repaintDisplay (juce::Rectangle<int> region)
{
    repaint (region);
    repaintedByLastTick.add (region);
}

void ProductPanel::repaintChangedDisplays (bool tracesChanged, bool snapshotChanged)
{
    repaintedByLastTick.clear();
    const auto before = shownMeters;
    auto now = meterPicture();

    // A settling needle creeps towards its level for seconds in steps far below a pixel.
    for (int k = 0; k < 3; ++k)
        if (std::abs (now.needleAngles[k] - before.needleAngles[k]) < invisibleNeedleTurn)
            now.needleAngles[k] = before.needleAngles[k];

    if (tracesChanged)
        repaintDisplay (displayRegion (layout->scopeRect));
    else if (std::strcmp (layout->effectId, "gorvel") == 0 && telemetry != nullptr)
    {
        // The spirals turn on every tick. One box over the four: each box repainted costs JUCE its own
        // clear, blit and X event, more than painting the gaps between them.
        juce::Rectangle<int> spirals;
        for (int k = 0; k < 4; ++k)
            spirals = spirals.getUnion (spiralRegion (k));
        repaintDisplay (spirals);
    }

    if (snapshotChanged)
        repaintDisplay (displayRegion (layout->snapshotRect));

    if (layout->ladderRect.getWidth() > 0
        && ! std::equal (std::begin (now.litSegments), std::end (now.litSegments), std::begin (before.litSegments)))
        repaintDisplay (displayRegion (layout->ladderRect));

    if (layout->signalLedRect.getWidth() > 0 && now.signalLed != before.signalLed)
        repaintDisplay (displayRegion (layout->signalLedRect));
    if (layout->clipLedRect.getWidth() > 0 && now.clipLed != before.clipLed)
        repaintDisplay (displayRegion (layout->clipLedRect));

    for (int i = 0; i < layout->needleCount; ++i)
    {
        const int source = juce::jlimit (0, 2, (int) layout->needles[i].source);
        if (now.needleAngles[source] != before.needleAngles[source])
            repaintDisplay (needleRegion (layout->needles[i]));
    }
    shownMeters = now;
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

    if (staticLayer.getBounds() != content.withZeroOrigin())
        renderStaticLayer (content);
    g.setOpacity (1.0f);
    drawImageWithinClip (g, staticLayer, 0, 0);

    drawTraces (g);
    drawScopeSnapshot (g);
    drawLedLadders (g);

    for (int i = 0; i < layout->needleCount; ++i)
        drawNeedle (g, layout->needles[i]);

    drawStatusLeds (g);
}

void ProductPanel::renderStaticLayer (juce::Rectangle<int> content)
{
    staticLayer = juce::Image (juce::Image::RGB, std::max (1, content.getWidth()), std::max (1, content.getHeight()), true);
    juce::Graphics g (staticLayer);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (background.isValid())
        g.drawImage (background, content.withZeroOrigin().toFloat(), juce::RectanglePlacement::stretchToFit);

    const float s = scale();
    drawScreen (g, scaleRect (layout->scopeRect), 18.0f * s, traceScreenColour);
    drawScreen (g, scaleRect (layout->snapshotRect), 42.0f * s, colours[snapshotScreenSlot]);
    drawLadderPlate (g);

    // The lines and the spirals are placed at this size.
    tracesStale = snapshotStale = true;
    spiralOutline.clear();
}

void ProductPanel::drawLadderPlate (juce::Graphics& g) const
{
    if (layout->ladderRect.getWidth() <= 0)
        return;

    const float s = scale();
    g.setColour (ladderPlate);
    g.fillRoundedRectangle (scaleRect (layout->ladderRect).reduced (6.0f * s), 6.0f * s);
}

void ProductPanel::drawLedLadders (juce::Graphics& g) const
{
    if (layout->ladderRect.getWidth() <= 0)
        return;

    const float s = scale();
    const auto area = scaleRect (layout->ladderRect).reduced (6.0f * s);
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

void ProductPanel::drawTraces (juce::Graphics& g)
{
    const float s = scale();
    const auto area = scaleRect (layout->scopeRect);
    const auto clip = area.toNearestInt();
    if (telemetry == nullptr || traces[0].empty() || ! g.clipRegionIntersects (clip))
        return;

    const float left = area.getX() + 16.0f * s, iw = std::max (0.0f, area.getWidth() - 32.0f * s);
    const float top = area.getY() + 14.0f * s, ih = std::max (0.0f, area.getHeight() - 28.0f * s);
    const float mid = top + ih / 2.0f;
    const bool isZelvik = std::strcmp (layout->effectId, "zelvik") == 0;

    if (tracesStale)
    {
        tracesStale = false;
        const float step = iw / (float) (traceSize - 1);
        float ys[traceSize];
        for (int which = 0; which < 2; ++which)
        {
            for (int i = 0; i < traceSize; ++i)
                ys[i] = mid - ih * traces[which][(size_t) i] * 0.46f;
            // Trace B lies under trace A.
            traceLines.setLine (ys, traceSize, left, step, 1 - which);

            if (which == 1 && isZelvik)
            {
                traceFill = waveformAtColumns (ys, traceSize, left, step);
                traceFill.lineTo (left + iw, top + ih);
                traceFill.lineTo (left, top + ih);
                traceFill.closeSubPath();
            }
        }
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);

    if (isZelvik)
    {
        g.setColour (colours[traceASlot].withAlpha ((juce::uint8) 0x24));
        g.fillPath (traceFill);
    }

    if (std::strcmp (layout->effectId, "gorvel") == 0)
    {
        if (spiralOutline.isEmpty())
        {
            // The spirals differ only by their turn: stroked once per size, then only turned and moved.
            juce::Path spiral;
            for (int step = 0; step < 48; ++step)
            {
                const float t = (float) step * 0.25f;
                const float radius = ih * t * 0.025f;
                const juce::Point<float> p (std::cos (t) * radius, std::sin (t) * radius);
                if (step == 0)
                    spiral.startNewSubPath (p);
                else
                    spiral.lineTo (p);
            }
            juce::PathStrokeType (1.6f * s).createStrokedPath (spiralOutline, spiral);
        }

        g.setColour (colours[traceBSlot].withAlpha ((juce::uint8) 0x59));
        for (int k = 0; k < 4; ++k)
        {
            const float cx = (0.14f + 0.24f * (float) k) * iw + left;
            const float turn = k % 2 == 0 ? spiralPhase : -spiralPhase;
            g.fillPath (spiralOutline, juce::AffineTransform::rotation (turn).translated (cx, mid));
        }
    }

    traceLines.draw (g, clip, { { colours[traceBSlot], 3.0f * s }, { colours[traceASlot], 3.5f * s } });
}

void ProductPanel::drawScopeSnapshot (juce::Graphics& g)
{
    const float s = scale();
    const auto area = scaleRect (layout->snapshotRect);
    const auto clip = area.reduced (8.0f * s).toNearestInt();
    if (snapshot.empty() || ! g.clipRegionIntersects (clip))
        return;

    if (snapshotStale)
    {
        snapshotStale = false;
        const float left = area.getX() + 24.0f * s, iw = std::max (0.0f, area.getWidth() - 48.0f * s);
        const float ih = std::max (0.0f, area.getHeight() - 40.0f * s);
        const float mid = area.getY() + 20.0f * s + ih / 2.0f;
        const int n = (int) snapshot.size();
        std::vector<float> main ((size_t) n), echo ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            const float v = juce::jlimit (-1.2f, 1.2f, finiteOrZero (snapshot[(size_t) i]) * 1.6f);
            main[(size_t) i] = mid - ih * v * 0.42f;
            echo[(size_t) i] = mid - v * 0.6f * ih * 0.42f;
        }

        const float step = iw / (float) std::max (1, n - 1);
        snapshotLines.setLine (echo.data(), n, left, step, 0);
        snapshotLines.setLine (main.data(), n, left, step, 1);
    }

    snapshotLines.draw (g, clip, { { colours[snapshotEchoSlot].withAlpha ((juce::uint8) 0xB2), 2.0f * s },
                                   { colours[snapshotLineSlot], 3.0f * s } });
}
