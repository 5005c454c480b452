/*
 * Builds and lays out the chain's window: one ProductPanel, stage tab and bypass attachment per
 * chain slot, plus an order box and a program box in the header. All panels share the area under
 * the header, and selectStage makes one visible at a time. resized fits one design size into
 * whatever bounds the host gives and scales header and panels from it. The program box and the
 * processor follow each other: a pick in the box sets the processor's program, and the 100 ms tick
 * moves the box to the processor's program, with shownProgram telling the two paths apart.
 */
#include "chain/ChainEditor.h"

#include "panel/EditorSupport.h"
#include "panel/PanelLayout.h"

#include <algorithm>

namespace
{
    // Per-slot constants; entry s names, lays out and colours the panel and tab built for slot s.
    struct StageConstants
    {
        const char* name;
        const PanelLayout* layout;
        juce::uint32 tabColour;
    };

    const std::array<StageConstants, numChainSlots> stages { {
        { "WISTREL FX", &wistrelPanelLayout, 0xFFD98B7A },
        { "ZELVIK FX",  &zelvikPanelLayout,  0xFF7B3A5E },
        { "GORVEL FX",  &gorvelPanelLayout,  0xFFD9893A },
    } };

    // At the largest size each panel has its design size 2688 x 1414 under a 190-high header.
    constexpr int designWidth = 2688;
    // The panel's 1414 plus the 190-high header; 2688:1604 is exactly twice the 1344:802 ratio the
    // constructor fixes.
    constexpr int designHeight = 1604;
    constexpr float designHeaderHeight = 190.0f;
    const juce::Colour marginColour (0xFF2D2522);

    // A stage panel's Panic button: its engine resets at the start of its next block.
    struct SlotPanicHandler
    {
        ChainProcessor* processor;
        int slot;

        // exchange sets the flag atomically and its returned old value is dropped, so a second
        // press before the next block changes nothing.
        void operator()() const { processor->engineForSlot (slot).resetRequested.exchange (true); }
    };

    PanelColours headerPalette()
    {
        PanelColours palette {};
        palette.accent = juce::Colour (0xFFF77F23);
        palette.light = juce::Colour (0xFFEADFCD);
        palette.dark = juce::Colour (0xFF2D2522);
        return palette;
    }

    // Rounds x, y, width and height each on its own, so an edge can land a pixel off: x 10.4 and
    // width 20.4 give 10 and 20, a right edge of 30 instead of the 31 that rounding 30.8 would
    // give.
    juce::Rectangle<int> rounded (juce::Rectangle<float> r)
    {
        return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                 juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) };
    }
}

ChainEditor::ChainEditor (ChainProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner)
{
    // Built before any panel, since each panel below keeps a pointer to its slot's entry of this
    // array.
    for (int s = 0; s < numChainSlots; ++s)
        slotPresets[(size_t) s] = SlotPresets (owner, s);

    addAndMakeVisible (header);

    for (int s = 0; s < numChainSlots; ++s)
    {
        const auto& stage = stages[(size_t) s];
        const juce::String name (stage.name);

        auto& panel = panels[(size_t) s];
        panel = std::make_unique<ProductPanel> (*stage.layout, processor.parameters, slotParamPrefixes[(size_t) s],
                                                &processor.engineForSlot (s).telemetry, &slotPresets[(size_t) s],
                                                SlotPanicHandler { &processor, s }, name + "  (Chain)");
        // addChildComponent leaves the panel hidden; selectStage (0) below shows the first.
        addChildComponent (*panel);

        auto& tab = tabs[(size_t) s];
        tab = std::make_unique<ChainHeader::StageTab> (name, juce::Colour (stage.tabColour));
        // The slot is captured by value, so each tab selects its own stage.
        tab->onSelect = [this, s] { selectStage (s); };
        tab->setTooltip (juce::String::fromUTF8 ("Klick: Effekt anzeigen  \xc2\xb7  LED: an/aus"));
        header.addAndMakeVisible (*tab);

        // Declared after tabs in the class, so each attachment is destroyed before the tab it
        // drives.
        bypassAttachments[(size_t) s] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, juce::String (slotParamPrefixes[(size_t) s]) + "bypass", *tab);
    }

    // IDs count from 1 in list order, since a ComboBox item ID of 0 is not allowed.
    for (const auto* orderName : chainOrderNames)
        orderBox.addItem (orderName, orderBox.getNumItems() + 1);
    orderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.parameters, "order", orderBox);
    orderBox.setTooltip ("Reihenfolge der Effekte");
    header.addAndMakeVisible (orderBox);
    keepKeyboardFocusAway (orderBox);

    for (int j = 0; j < processor.getNumPrograms(); ++j)
    {
        // An empty name is not listed; the following items keep their IDs.
        const auto programName = processor.getProgramName (j).toUpperCase();
        // The ID stays index + 1 even where names are skipped: with names "A", "" and "C" the box
        // holds IDs 1 and 3, and onChainProgramChange gets the index back by subtracting one.
        if (programName.isNotEmpty())
            programBox.addItem (programName, j + 1);
    }
    // Runs before onChange is assigned, so filling the box loads no program.
    showProgram (processor.getCurrentProgram());
    programBox.onChange = [this] { onChainProgramChange(); };
    keepKeyboardFocusAway (programBox);
    programBox.setTooltip ("Chain-Preset");
    header.addAndMakeVisible (programBox);

    lookAndFeel = std::make_unique<OskaraLookAndFeel> (headerPalette());
    orderBox.setLookAndFeel (lookAndFeel.get());
    programBox.setLookAndFeel (lookAndFeel.get());

    selectStage (0);

    setResizable (true, true);
    // Half the design size up to the full design size; with the fixed ratio every allowed size
    // keeps the design's proportions.
    setResizeLimits (672, 401, 2688, 1604);
    getConstrainer()->setFixedAspectRatio (1344.0 / 802.0);
    setSize (1344, 802);

    ticker.start();
}

ChainEditor::~ChainEditor()
{
    ticker.stop();
    // lookAndFeel is declared after both boxes and so is destroyed before them; the boxes are
    // detached from it here first.
    orderBox.setLookAndFeel (nullptr);
    programBox.setLookAndFeel (nullptr);
    // The members then go in reverse order: every attachment before the control it serves.
}

void ChainEditor::paint (juce::Graphics& g)
{
    // Only the margins of a size off the editor's ratio are left to the editor itself.
    const auto content = fitDesign (getWidth(), getHeight(), designWidth, designHeight).content;
    // Only when the size is off the ratio; excludeClipRegion keeps the fill on the margins,
    // leaving the content to header and panels.
    if (content != getLocalBounds())
    {
        g.excludeClipRegion (content);
        g.fillAll (marginColour);
    }
}

void ChainEditor::resized()
{
    // Header and panels keep the design's proportions, centred, whatever size the host gives.
    const auto content = fitDesign (getWidth(), getHeight(), designWidth, designHeight).content;
    const int w = content.getWidth();
    const int h = content.getHeight();
    // Scales with width: a content width of 1344 gives 1344 / 2688 × 190 = 95; the min keeps the
    // header within the content height.
    const int headerHeight = std::min (h, juce::roundToInt ((float) w / (float) designWidth * designHeaderHeight));

    header.setBounds (content.getX(), content.getY(), w, headerHeight);
    // Every panel gets the same bounds; only visibility tells them apart.
    for (auto& panel : panels)
        panel->setBounds (content.getX(), content.getY() + headerHeight, w, h - headerHeight);

    const auto W = (float) header.getWidth();
    const auto H = (float) header.getHeight();
    juce::Rectangle<float> r (0.0f, 0.0f, W, H);

    // The left third holds the text, inset by fractions of the header height; the title takes the
    // top 62% of it.
    auto text = r.removeFromLeft (0.33f * W).reduced (0.15f * H, 0.12f * H);
    header.titleArea = text.removeFromTop (0.62f * text.getHeight());
    header.subtitleArea = text;
    // The right 18% of what remains is the logo; the middle becomes the controls area.
    header.logoArea = r.removeFromRight (0.18f * r.getWidth()).reduced (0.12f * H, 0.2f * H);
    header.controlsArea = r.reduced (0.1f * H, 0.22f * H);

    auto c = header.controlsArea;
    // One column per tab in a third of the controls width: a width of 600 gives t = 200 and pad =
    // 6.
    const float t = c.getWidth() / 3.0f;
    const float pad = 0.03f * t;

    auto tabRow = c.removeFromTop (0.55f * c.getHeight());
    for (auto& tab : tabs)
        tab->setBounds (rounded (tabRow.removeFromLeft (t).reduced (pad, 0.0f)));

    // A gap of 12% of the remaining height, then the order box in the left half and the program
    // box in the rest.
    c.removeFromTop (0.12f * c.getHeight());
    orderBox.setBounds (rounded (c.removeFromLeft (0.5f * c.getWidth()).reduced (pad, 0.0f)));
    programBox.setBounds (rounded (c.reduced (pad, 0.0f)));
}

void ChainEditor::selectStage (int index)
{
    // Tolerates slots not built yet, should a tab select its stage while the editor is under construction.
    for (int j = 0; j < numChainSlots; ++j)
    {
        // Null slots are skipped for both panels and tabs.
        if (auto& panel = panels[(size_t) j])
            panel->setVisible (j == index);

        if (auto& tab = tabs[(size_t) j])
        {
            // paintButton reads selected, so the tab is repainted for the change to show.
            tab->selected = (j == index);
            tab->repaint();
        }
    }
}

void ChainEditor::tick()
{
    // Polls instead of listening; only a move of the processor's program away from shownProgram
    // touches the box.
    if (const int current = processor.getCurrentProgram(); current != shownProgram)
        showProgram (current);
}

void ChainEditor::showProgram (int index)
{
    shownProgram = index;
    // dontSendNotification keeps onChange from firing, so following the processor never calls
    // setCurrentProgram back.
    programBox.setSelectedId (itemIdForIndex (index, processor.getNumPrograms()), juce::dontSendNotification);
}

void ChainEditor::onChainProgramChange()
{
    const int id = programBox.getSelectedId();
    // A selected ID of 0 means no item is chosen; nothing is loaded then.
    if (id <= 0)
        return;

    // The change message arrives after the pick; by then the pick may already be current.
    shownProgram = id - 1;
    if (shownProgram == processor.getCurrentProgram())
        return;

    processor.setCurrentProgram (shownProgram);

    // Hidden panels do not poll, so every panel is told about its slot's new preset now.
    for (auto& panel : panels)
        panel->refreshPresetBox();
}
