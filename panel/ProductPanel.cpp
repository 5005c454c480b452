/*
 * Builds an effect's editor from a PanelLayout record. The constructor turns each knob, bottle and
 * toggle row into a child control attached to the parameter named idPrefix + paramId, then adds
 * the fixed faders, bypass, panic button, preset box, info hotspot and about overlay. resized()
 * maps design units to pixels through fit(), and it pairs each control with the layout row at the
 * same index, so the vectors must be filled in layout order. tick() runs from a FrameTicker only
 * while the panel is visible; it follows the telemetry, the preset host and the panic flash, then
 * repaints only the displays that changed.
 */
#include "panel/ProductPanel.h"

#include "panel/PanelImages.h"
#include "panel/ParameterTooltips.h"

namespace
{
    // How many ticks the panic button stays flashed: at about 33 ms a tick, 8 ticks is roughly 267
    // ms.
    constexpr int panicFlashTicks = 8;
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
    // Set before any child is added, so each child without its own look and feel draws with the
    // panel's palette; the destructor clears it again before the member dies.
    setLookAndFeel (&lookAndFeel);
    // The first tick shows what played since the panel opened.
    if (telemetry != nullptr)
        heldSequenceSeen = telemetry->heldSequence.load();
    // Every pixel is painted here (the margins too), so nothing behind the panel needs painting.
    setOpaque (true);
    background = loadPanelImage (layout->backgroundImage);

    const auto& palette = layout->colours;
    // The order of these seven entries must match ColourSlot, because the rest of the panel reads
    // them as colours[accentSlot] and the like.
    const juce::Colour firstSeven[] { palette.snapshotScreen, palette.grid, palette.traceA, palette.traceB,
                                      palette.snapshotLine, palette.snapshotEcho, palette.accent };
    std::copy (std::begin (firstSeven), std::end (firstSeven), colours);
    traceScreenColour = palette.traceScreen;

    const juce::String effectId (layout->effectId);
    const auto accent = colours[accentSlot];

    // Captures effectId, parameters and idPrefix by reference, which is fine because the lambda is
    // used only inside this constructor. The popup appears while the slider is dragged, not on
    // hover, and it is parented to the panel.
    auto attachSlider = [&] (juce::Slider& slider, const char* paramId, bool withDefaultOnDoubleClick)
    {
        slider.setPopupDisplayEnabled (true, false, this, 2000);
        slider.setTooltip (parameterTooltip (effectId, paramId));
        addAndMakeVisible (slider);
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            parameters, idPrefix + paramId, slider));

        // This runs after the attachment is made, so it replaces the double-click default the
        // attachment set. The value then comes back on alt-click only.
        if (withDefaultOnDoubleClick)
        {
            // getDefaultValue() is normalised to 0..1, while the attached slider runs in the
            // parameter's real range, so the default is converted; an unknown ID leaves 0.0.
            double defaultValue = 0.0;
            if (auto* param = parameters.getParameter (idPrefix + paramId))
                defaultValue = param->convertFrom0to1 (param->getDefaultValue());
            slider.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
        }
    };

    // resized() reads layout->knobs[i] for knobs[i], so this loop must keep layout order and skip
    // no row.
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
        // The liquid levels are given relative to the bottle's own top edge: for row.y 400 and
        // levelTopY 430, the bottle gets 30.
        auto bottle = std::make_unique<BottleSlider> (std::move (fullImage), std::move (emptyImage),
                                                      row.levelTopY - (float) row.y,
                                                      row.levelBottomY - (float) row.y, row.colour);
        attachSlider (*bottle, row.paramId, true);
        bottles.push_back (std::move (bottle));
    }

    for (int i = 0; i < layout->toggleCount; ++i)
    {
        const auto& row = layout->toggles[i];
        // Layout type 1 keeps style 1, and every other value becomes style 2; the bypass toggle
        // below uses style 0. A null onImage gives an empty image.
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
    // The faders are attached after their tooltips and popups are set; the two calls that follow
    // must come after these attachments, or the attachments would set a default again.
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameters, idPrefix + "output", *outputFader));
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameters, idPrefix + "ceiling", *ceilingFader));
    // JUCE's attachment gives every slider a double-click default; the faders keep none.
    outputFader->setDoubleClickReturnValue (false, 0.0);
    ceilingFader->setDoubleClickReturnValue (false, 0.0);

    // Bypass has a fixed parameter name, no picture and no tooltip.
    bypassToggle = std::make_unique<OverlayToggle> (0, accent, juce::Image());
    addAndMakeVisible (*bypassToggle);
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, idPrefix + "bypass", *bypassToggle));

    // A fixed text written as escaped UTF-8 bytes: the panic button has no parameter, so it has no
    // row in the tooltip table.
    panicButton.setTooltip (juce::String::fromUTF8 ("Panic \xe2\x80\x93 stoppt R\xc3\xbc" "ckkopplung und Resonanzen sofort"));
    panicButton.onClick = [this] { onPanicClick(); };
    addAndMakeVisible (panicButton);

    presetBox.onChange = [this] { onPresetBoxChange(); };
    keepKeyboardFocusAway (presetBox);
    addAndMakeVisible (presetBox);
    // Fills the box now, so the first paint already shows the host's current preset and
    // shownPreset starts in step with it.
    refreshPresetBox();

    infoHotspot = std::make_unique<TitleHotspot>();
    infoHotspot->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    infoHotspot->setTooltip ("Info");
    infoHotspot->onClick = [this] { onInfoClick(); };
    addAndMakeVisible (*infoHotspot);

    aboutOverlay = std::make_unique<AboutOverlay> (title, accent);
    // Added hidden; only onInfoClick shows it.
    addChildComponent (*aboutOverlay);

    // The ticks start when the panel is made visible (visibilityChanged).
}

ProductPanel::~ProductPanel()
{
    // Stops the ticks first, so no tick runs against members that are being torn down. The
    // SafePointer is null if the editor is already gone.
    ticker.stop();
    if (watchedEditor != nullptr)
        watchedEditor->removeMouseListener (&pointerWatch);
    // JUCE asserts when a LookAndFeel is destroyed while a component still uses it, and
    // lookAndFeel is a member that dies after this body.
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

// Walks up through visible components only. The first hidden one ends the loop with false;
// reaching the top-level component answers whether it is on the desktop. Example: the panel is
// visible but its parent is hidden, so the answer is false.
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

// Applies no content offset, so the result is relative to the design origin: at s 0.5, (100, 200,
// 40, 60) becomes (50, 100, 20, 30).
juce::Rectangle<float> ProductPanel::scaleRect (juce::Rectangle<int> r) const
{
    const float s = scale();
    return { (float) r.getX() * s, (float) r.getY() * s, (float) r.getWidth() * s, (float) r.getHeight() * s };
}

// Each edge is rounded on its own, then the content's top left is added: at s 0.5 with content at
// (10, 0), (100, 200, 40, 60) becomes (60, 100, 20, 30).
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

    // A knob is a square of side 3 × size, centred on its design point. Example: size 40, s 0.5,
    // centre (300, 200) gives r 30, so the knob is a 60 × 60 square at the content offset plus
    // (120, 70).
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& row = layout->knobs[i];
        const float r = row.size * 1.5f * s;
        knobs[i]->setBounds (content.getX() + juce::roundToInt (s * row.x - r), content.getY() + juce::roundToInt (s * row.y - r),
                             juce::roundToInt (2.0f * r), juce::roundToInt (2.0f * r));
        knobs[i]->scale = s;
        // Forced, because when the rounded bounds stay the same, setBounds alone would not redraw
        // at the new scale.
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

    // The overlay covers only the design area, not the margins around it.
    aboutOverlay->setBounds (content);
}

void ProductPanel::refreshPresetBox()
{
    // Cleared without notification, so refilling the box never reaches onPresetBoxChange.
    presetBox.clear (juce::dontSendNotification);

    if (presetHost == nullptr)
        return;

    // Item IDs are index + 1, because ComboBox uses ID 0 for no selection. A skipped empty name
    // leaves a gap, so the ID still maps back to the host's index.
    for (int i = 0; i < presetHost->getNumPresets(); ++i)
    {
        // An empty name is not listed; the following items keep their IDs.
        const auto name = presetHost->getPresetName (i).toUpperCase();
        if (name.isNotEmpty())
            presetBox.addItem (name, i + 1);
    }

    showPreset (presetHost->getCurrentPreset());
}

// Callers reach this only with a non-null presetHost.
void ProductPanel::showPreset (int index)
{
    shownPreset = index;
    presetBox.setSelectedId (itemIdForIndex (index, presetHost->getNumPresets()), juce::dontSendNotification);
}

void ProductPanel::onPanicClick()
{
    // The callback is optional; the button flashes either way, and tick() counts the flash down.
    if (onPanic)
        onPanic();
    panicButton.flashCount = panicFlashTicks;
}

void ProductPanel::onPresetBoxChange()
{
    const int id = presetBox.getSelectedId();
    // ID 0 means nothing is selected, for example after the box is cleared, and it loads nothing.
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
    // false brings the overlay forward without taking keyboard focus.
    aboutOverlay->toFront (false);
}

void ProductPanel::tick()
{
    // Off screen, a tick does nothing, so a hidden window costs no telemetry reads or repaints.
    if (! isOnScreen())
        return;

    // The pointer leaving the window or coming to rest is seen here, at the next frame.
    if (tooltipWindow != nullptr)
        updateTooltipWindow();

    // Without telemetry both flags stay false, and only the meters' own changes can repaint.
    ScreensChanged changed;
    if (telemetry != nullptr)
        changed = followTelemetry();

    if (presetHost != nullptr)
        if (const int current = presetHost->getCurrentPreset(); current != shownPreset)
            showPreset (current);

    // Counts down only while the count is positive, and repaints once when it reaches zero: from
    // 8, the unflashed button is drawn on the eighth tick.
    if (panicButton.flashCount > 0 && --panicButton.flashCount == 0)
        panicButton.repaint();

    repaintChangedDisplays (changed.traces, changed.snapshot);
}
