// ProductPanel in-process: layout at several sizes, attachments under a slot prefix, the preset box,
// Panic, and what the timer makes of a telemetry block filled by hand.

#include "EngineHarness.h"
#include "ParameterStateProcessor.h"
#include "engines/EngineParameters.h"
#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"
#include "panel/PanelImages.h"
#include "panel/ParameterTooltips.h"
#include "panel/ProductPanel.h"
#include "single/SingleProcessor.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

// Reaches ProductPanel's private controls and timer state for the tests. Each accessor returns a
// reference or pointer into the panel, valid only while that panel lives. The faders, bypass
// toggle, hotspot and overlay are dereferenced here, so they must exist as soon as the panel is
// built.
struct ProductPanelTestAccess
{
    static auto& knobs (ProductPanel& p) { return p.knobs; }
    static auto& bottles (ProductPanel& p) { return p.bottles; }
    static auto& toggles (ProductPanel& p) { return p.toggles; }
    static ImageFader& outputFader (ProductPanel& p) { return *p.outputFader; }
    static ImageFader& ceilingFader (ProductPanel& p) { return *p.ceilingFader; }
    static OverlayToggle& bypassToggle (ProductPanel& p) { return *p.bypassToggle; }
    static PanicButton& panicButton (ProductPanel& p) { return p.panicButton; }
    static juce::ComboBox& presetBox (ProductPanel& p) { return p.presetBox; }
    static ProductPanel::TitleHotspot& infoHotspot (ProductPanel& p) { return *p.infoHotspot; }
    static ProductPanel::AboutOverlay& aboutOverlay (ProductPanel& p) { return *p.aboutOverlay; }
    // The tests read needle levels at indices 0 to 2 and ladder levels at index 0.
    static const float* needleLevels (ProductPanel& p) { return p.needleLevels; }
    static const float* ladderLevels (ProductPanel& p) { return p.ladderLevels; }
    static float spiralPhase (ProductPanel& p) { return p.spiralPhase; }
    static bool signalLed (ProductPanel& p) { return p.signalLed; }
    static bool clipLed (ProductPanel& p) { return p.clipLed; }
    static const std::vector<float>& snapshot (ProductPanel& p) { return p.snapshot; }
};

using Access = ProductPanelTestAccess;

namespace
{
    // A preset host whose list and current index the tests set by hand. Every setCurrentPreset
    // call is appended to loads, which separates a load the user asked for from the panel merely
    // following current. getPresetName uses StringArray's operator[], which gives an empty string
    // for an index outside the list.
    struct FakePresetHost : PresetHost
    {
        juce::StringArray names { "Empty Jug Howl", "Init", "Soft Blow" };
        int current = 0;
        // Preset indices passed to setCurrentPreset, in call order.
        std::vector<int> loads;

        int getNumPresets() override { return names.size(); }
        juce::String getPresetName (int index) override { return names[index]; }
        int getCurrentPreset() override { return current; }
        void setCurrentPreset (int index) override { loads.push_back (index); current = index; }
    };

    struct Effect
    {
        const PanelLayout* layout;
        // A function pointer, called each time a Rig is built to fetch the engine's table.
        const ParamSpecTable& (*specs)();
    };

    const Effect wistrel { &wistrelPanelLayout, &WistrelEngine::getParamSpecs };
    const Effect zelvik { &zelvikPanelLayout, &ZelvikEngine::getParamSpecs };
    const Effect gorvel { &gorvelPanelLayout, &GorvelEngine::getParamSpecs };

    juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout (const ParamSpecTable& specs, const juce::String& prefix)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // The prefix goes in front of every parameter ID, so a rig built with "g_" holds "g_mix",
        // "g_bypass" and so on.
        addEngineParameters (layout, specs, prefix, {});
        return layout;
    }


    // One panel on its own parameter state, preset host and hand-filled telemetry.
    struct Rig
    {
        // Members are built in declaration order, so processor, presets and telemetry exist before
        // the panel that points at them. The panel is declared last, so it is destroyed first. A
        // non-null shown replaces the hand-filled telemetry, for tests that feed the panel a
        // running engine's data.
        explicit Rig (const Effect& effect, const juce::String& prefix = {}, std::function<void()> panic = {},
                      const EngineTelemetry* shown = nullptr)
            : processor (parameterLayout (effect.specs(), prefix)),
              panel (std::make_unique<ProductPanel> (*effect.layout, processor.state, prefix, shown != nullptr ? shown : &telemetry,
                                                     &presets, std::move (panic), "TEST FX"))
        {
        }

        ~Rig()
        {
            // A panel still on the desktop is taken off before the unique_ptr destroys it. A test
            // that reset the panel leaves a null pointer, which is skipped.
            if (panel != nullptr && panel->isOnDesktop())
                panel->removeFromDesktop();
        }

        // The timer only works while the panel is showing, which needs a window.
        void show (int width = 1344)
        {
            // Off screen: the host tests read their windows back from the same X server.
            panel->setBounds (3000, 3000, width, juce::roundToInt ((float) width * 1414.0f / 2688.0f));
            ignoreXErrors();
            // addToDesktop gives the panel its own window and peer, which PanelMouse and the timer
            // both need.
            panel->addToDesktop (0);
            panel->setVisible (true);
            // ASSERT_TRUE in a helper returns only from show, so the calling test carries on after
            // the failure is reported.
            ASSERT_TRUE (panel->isShowing());
        }

        void tick (int count = 1)
        {
            // Calls the panel's tick directly, doing the same work as its timer, so tests can step
            // the meters one tick at a time.
            for (int i = 0; i < count; ++i)
                panel->tick();
        }

        // Takes a value in the parameter's real range and converts it to 0..1 before setting it,
        // so attached controls update as if the host had moved the parameter. For example, setReal
        // ("g_deepres", 300) moves that bottle to 300.
        void setReal (const juce::String& id, float value)
        {
            auto* param = processor.state.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }

        ParameterStateProcessor processor;
        FakePresetHost presets;
        // Hand-filled telemetry, used when the constructor gets no shown pointer.
        EngineTelemetry telemetry;
        // Declared last, so it is built after the members it refers to and destroyed before them.
        std::unique_ptr<ProductPanel> panel;
    };

    juce::Rectangle<int> rect (int x, int y, int w, int h) { return { x, y, w, h }; }

    // Mouse events through the panel's window, in panel coordinates, as the pointer makes them.
    struct PanelMouse
    {
        // Events go through the panel's peer, so the panel must have been shown first; getPeer is
        // null otherwise.
        explicit PanelMouse (ProductPanel& p) : panel (p) {}

        void send (juce::Point<float> at, juce::ModifierKeys mods)
        {
            // Each event is stamped 500 ms after the previous one, so successive events are
            // strictly later than each other.
            panel.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                               juce::MouseInputSource::defaultPressure,
                                               juce::MouseInputSource::defaultOrientation, time += 500);
        }
        void move (juce::Point<float> at) { send (at, {}); }
        void press (juce::Point<float> at) { send (at, juce::ModifierKeys::leftButtonModifier); }
        // With the left button held, JUCE treats the event as a drag, so a drag is a press at the
        // new point.
        void drag (juce::Point<float> at) { press (at); }
        void release (juce::Point<float> at) { send (at, {}); }

        ProductPanel& panel;
        juce::int64 time = juce::Time::currentTimeMillis();
    };
}

//==============================================================================
TEST (ProductPanelLayout, HalfSizeGivesTheWorkedBounds)
{
    // Half the design size of 2688 × 1414, so every control is at scale 0.5. Knob 0 has size 83.5,
    // so its width is 3 × 83.5 × 0.5 ≈ 125.
    Rig rig (wistrel);
    rig.panel->setSize (1344, 707);
    auto& p = *rig.panel;

    EXPECT_EQ (Access::knobs (p)[0]->getBounds(), rect (53, 190, 125, 125));     // cutoff1
    EXPECT_EQ (Access::knobs (p)[22]->getBounds(), rect (953, 33, 41, 41));      // input
    EXPECT_EQ (Access::presetBox (p).getBounds(), rect (122, 42, 198, 24));      // halves to even
    EXPECT_EQ (Access::bypassToggle (p).getBounds(), rect (336, 40, 73, 26));
    EXPECT_EQ (Access::panicButton (p).getBounds(), rect (1271, 38, 32, 32));
    EXPECT_EQ (Access::aboutOverlay (p).getBounds(), rect (0, 0, 1344, 707));

    // Every knob and both faders take the panel's single scale, not one of their own.
    for (auto& knob : Access::knobs (p))
        EXPECT_FLOAT_EQ (knob->scale, 0.5f);
    EXPECT_FLOAT_EQ (Access::outputFader (p).scale, 0.5f);
    EXPECT_FLOAT_EQ (Access::ceilingFader (p).scale, 0.5f);
}

TEST (ProductPanelLayout, DesignSizeGivesEveryControlItsLayoutRectangle)
{
    // At design size each fixed control must sit exactly on its layout rectangle, with no rounding
    // offset.
    for (const auto* effect : { &wistrel, &zelvik, &gorvel })
    {
        Rig rig (*effect);
        rig.panel->setSize (2688, 1414);
        auto& p = *rig.panel;
        const auto& layout = *effect->layout;
        SCOPED_TRACE (layout.effectId);

        EXPECT_EQ (Access::presetBox (p).getBounds(), layout.presetBoxRect);
        EXPECT_EQ (Access::bypassToggle (p).getBounds(), layout.bypassRect);
        EXPECT_EQ (Access::outputFader (p).getBounds(), layout.outputFaderRect);
        EXPECT_EQ (Access::ceilingFader (p).getBounds(), layout.ceilingFaderRect);
        EXPECT_EQ (Access::panicButton (p).getBounds(), layout.panicRect);
        EXPECT_EQ (Access::infoHotspot (p).getBounds(), layout.infoRect);

        for (int i = 0; i < layout.bottleCount; ++i)
        {
            const auto& row = layout.bottles[i];
            EXPECT_EQ (Access::bottles (p)[(size_t) i]->getBounds(), rect (row.x, row.y, row.w, row.h));
            EXPECT_FLOAT_EQ (Access::bottles (p)[(size_t) i]->scale, 1.0f);
        }
        for (int i = 0; i < layout.toggleCount; ++i)
        {
            const auto& row = layout.toggles[i];
            EXPECT_EQ (Access::toggles (p)[(size_t) i]->getBounds(), rect (row.x, row.y, row.w, row.h));
        }
        for (int i = 0; i < layout.knobCount; ++i)
        {
            const auto& row = layout.knobs[i];
            const auto bounds = Access::knobs (p)[(size_t) i]->getBounds();
            // Knobs are placed by centre and size. The width is three times the row's size, and
            // the centre lies on the row's x and y within half a pixel.
            EXPECT_EQ (bounds.getWidth(), juce::roundToInt (3.0f * row.size)) << row.paramId;
            EXPECT_NEAR (bounds.toFloat().getCentreX(), row.x, 0.5f) << row.paramId;
            EXPECT_NEAR (bounds.toFloat().getCentreY(), row.y, 0.5f) << row.paramId;
        }
        if (effect == &wistrel)
        {
            // 3 × 83.5 is 250.5, which roundToInt gives as 250, so this pins the rounding used for
            // the width.
            EXPECT_EQ (Access::knobs (p)[0]->getWidth(), 250);   // size 83.5
        }
    }
}

TEST (ProductPanelLayout, AnySizeDrawsTheDesignAtOneScaleCentredWithTheMarginsFilled)
{
    // Hosts that ignore the editor's ratio give the view any size: one scale (the smaller ratio) for
    // every control and the background, the design centred, the rest filled.
    struct Case { int w, h; float s; juce::Rectangle<int> content; };
    // The scale is the smaller of width / 2688 and height / 1414, and the scaled design is
    // centred. For 2000 × 600, 600 / 1414 ≈ 0.4243 is the smaller, the design is about 1141 wide,
    // and (2000 − 1141) / 2 gives an x of 429. For 672 × 400 the scale is 0.25, the height of
    // 353.5 is shown as 354, and y is 23.
    const Case cases[] {
        { 1344, 707, 0.5f, { 0, 0, 1344, 707 } },
        { 672, 353, 0.25f, { 0, 0, 672, 353 } },                         // the smallest size, height rounded down
        { 672, 400, 0.25f, { 0, 23, 672, 354 } },                        // too high
        { 1000, 707, 1000.0f / 2688.0f, { 0, 90, 1000, 526 } },
        { 2000, 600, 600.0f / 1414.0f, { 429, 0, 1141, 600 } },          // too wide
    };

    for (const auto& c : cases)
    {
        Rig rig (gorvel);
        // show sets a height from the width at the design ratio; setSize then forces the case's
        // own height, which may break that ratio.
        rig.show (c.w);
        rig.panel->setSize (c.w, c.h);
        auto& p = *rig.panel;
        // Every expected position is the content origin plus the design coordinate times the
        // scale.
        const auto origin = c.content.getPosition().toFloat();
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);

        for (int i = 0; i < gorvelPanelLayout.knobCount; ++i)
        {
            const auto& row = gorvelPanelLayout.knobs[i];
            const auto b = Access::knobs (p)[(size_t) i]->getBounds().toFloat();
            EXPECT_NEAR (b.getCentreX(), origin.x + row.x * c.s, 1.0f);
            EXPECT_NEAR (b.getCentreY(), origin.y + row.y * c.s, 1.0f);
            EXPECT_NEAR (b.getWidth(), 3.0f * row.size * c.s, 1.0f);
            EXPECT_FLOAT_EQ (Access::knobs (p)[(size_t) i]->scale, c.s);
        }
        for (int i = 0; i < gorvelPanelLayout.bottleCount; ++i)
        {
            const auto& row = gorvelPanelLayout.bottles[i];
            const auto b = Access::bottles (p)[(size_t) i]->getBounds().toFloat();
            EXPECT_NEAR (b.getX(), origin.x + (float) row.x * c.s, 0.5f);
            EXPECT_NEAR (b.getBottom(), origin.y + (float) (row.y + row.h) * c.s, 1.0f);
            EXPECT_FLOAT_EQ (Access::bottles (p)[(size_t) i]->scale, c.s);
        }
        EXPECT_NEAR (Access::panicButton (p).getBounds().toFloat().getCentreX(), origin.x + 2574.5f * c.s, 1.0f);
        EXPECT_NEAR ((float) Access::presetBox (p).getBottom(), origin.y + (float) gorvelPanelLayout.presetBoxRect.getBottom() * c.s, 1.0f);
        EXPECT_FLOAT_EQ (Access::ceilingFader (p).scale, c.s);
        EXPECT_EQ (Access::aboutOverlay (p).getBounds(), c.content);

        // The picture: the background under the controls, its screens where the controls expect them,
        // and the margins in the panel's dark colour.
        const auto picture = p.createComponentSnapshot (p.getLocalBounds(), true, 1.0f);
        // The background image scaled to the content area. Sampling every 4th pixel and requiring
        // an average per-channel difference under 30 leaves room for the controls and screens
        // drawn over it. It still catches a shifted or wrongly scaled background.
        const auto background = loadPanelImage (gorvelPanelLayout.backgroundImage)
                                    .rescaled (c.content.getWidth(), c.content.getHeight(), juce::Graphics::mediumResamplingQuality);
        double difference = 0.0;
        int count = 0;
        for (int y = 0; y < c.content.getHeight(); y += 4)
            for (int x = 0; x < c.content.getWidth(); x += 4)
            {
                const auto a = picture.getPixelAt (c.content.getX() + x, c.content.getY() + y), b = background.getPixelAt (x, y);
                difference += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
                count += 3;
            }
        EXPECT_LT (difference / count, 30.0);

        // A corner outside the content area is margin and must be exactly the layout's dark
        // colour. When the content fills the panel, the corner check is skipped.
        for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (c.w - 1, c.h - 1) })
        {
            if (! c.content.contains (corner))
            {
                EXPECT_EQ (picture.getPixelAt (corner.x, corner.y), gorvelPanelLayout.colours.dark);
            }
        }
    }
}

//==============================================================================
TEST (ProductPanelConstruction, BuildsEveryRowStackedInOrder)
{
    struct Case { const Effect* effect; size_t knobs, bottles, toggles; };
    // Expected knob, bottle and toggle counts per effect, matching the layout tables.
    for (const auto& c : { Case { &wistrel, 23, 0, 2 }, Case { &zelvik, 23, 0, 2 }, Case { &gorvel, 10, 13, 2 } })
    {
        Rig rig (*c.effect);
        auto& p = *rig.panel;
        SCOPED_TRACE (c.effect->layout->effectId);

        EXPECT_EQ (Access::knobs (p).size(), c.knobs);
        EXPECT_EQ (Access::bottles (p).size(), c.bottles);
        EXPECT_EQ (Access::toggles (p).size(), c.toggles);

        // Bottom to top: knobs, bottles, toggles, faders, bypass, Panic, preset box, Info, overlay.
        std::vector<juce::Component*> expected;
        for (auto& k : Access::knobs (p)) expected.push_back (k.get());
        for (auto& b : Access::bottles (p)) expected.push_back (b.get());
        for (auto& t : Access::toggles (p)) expected.push_back (t.get());
        for (juce::Component* fixed : std::initializer_list<juce::Component*> {
                 &Access::outputFader (p), &Access::ceilingFader (p), &Access::bypassToggle (p), &Access::panicButton (p),
                 &Access::presetBox (p), &Access::infoHotspot (p), &Access::aboutOverlay (p) })
            expected.push_back (fixed);

        // There must be at least as many children as expected. Anything added later, such as a
        // tooltip window, may follow, but the listed controls must come first and in this order.
        ASSERT_GE (p.getNumChildComponents(), (int) expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (p.getChildComponent ((int) i), expected[i]) << i;

        // The overlay starts hidden, and every knob uses the panel's own look-and-feel object.
        EXPECT_FALSE (Access::aboutOverlay (p).isVisible());
        EXPECT_TRUE (Access::panicButton (p).isVisible());
        EXPECT_EQ (&p.getLookAndFeel(), &Access::knobs (p)[0]->getLookAndFeel());
    }
}

TEST (ProductPanelConstruction, TooltipsComeFromTheTableAndTheFixedTexts)
{
    Rig rig (zelvik);
    auto& p = *rig.panel;

    // Knobs take the table's text for their parameter: knob 18 is mix, and toggle 1 is the
    // limiter, whose text is a caption alone. The bypass toggle has no tooltip, while Panic and
    // Info carry fixed texts.
    EXPECT_EQ (Access::knobs (p)[0]->getTooltip(), parameterTooltip ("zelvik", "squash"));
    EXPECT_EQ (Access::knobs (p)[18]->getTooltip(), juce::String::fromUTF8 ("Wet/Dry \xe2\x80\x93 Mischung aus Original und Effekt"));
    EXPECT_EQ (Access::toggles (p)[1]->getTooltip(), "Output / Druck Limiter");
    EXPECT_EQ (Access::outputFader (p).getTooltip(), parameterTooltip ("zelvik", "output"));
    EXPECT_EQ (Access::ceilingFader (p).getTooltip(), parameterTooltip ("zelvik", "ceiling"));
    EXPECT_TRUE (Access::bypassToggle (p).getTooltip().isEmpty());
    EXPECT_EQ (Access::panicButton (p).getTooltip(),
               juce::String::fromUTF8 ("Panic \xe2\x80\x93 stoppt R\xc3\xbc" "ckkopplung und Resonanzen sofort"));
    EXPECT_EQ (Access::infoHotspot (p).getTooltip(), "Info");
}

TEST (ProductPanelConstruction, ControlsFollowTheirPrefixedParametersAndKnowTheirDefaults)
{
    Rig rig (gorvel, "g_");
    auto& p = *rig.panel;

    // Bottle 3 is "deepres" (table default 110 Hz), knob 5 is "mix".
    auto& deepres = *Access::bottles (p)[3];
    // Moving the parameter moves the bottle. The double-click value is the table default of 110,
    // not the value just set.
    rig.setReal ("g_deepres", 300.0f);
    EXPECT_NEAR (deepres.getValue(), 300.0, 0.5);
    EXPECT_TRUE (deepres.isDoubleClickReturnEnabled());
    EXPECT_NEAR (deepres.getDoubleClickReturnValue(), 110.0, 1.0e-3);

    auto& mix = *Access::knobs (p)[5];
    // A knob change sent synchronously reaches the prefixed parameter at once. Mix's double-click
    // value is its table default of 0.8.
    mix.setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (rig.processor.value ("g_mix"), 0.25f, 1.0e-4f);
    EXPECT_NEAR (mix.getDoubleClickReturnValue(), 0.8, 1.0e-6);

    rig.setReal ("g_output", -6.0f);
    EXPECT_NEAR (Access::outputFader (p).getValue(), -6.0, 1.0e-3);
    // JUCE's attachment gives every slider a double-click default; the faders have none.
    EXPECT_FALSE (Access::outputFader (p).isDoubleClickReturnEnabled());
    EXPECT_FALSE (Access::ceilingFader (p).isDoubleClickReturnEnabled());

    // Toggles work both ways: the parameter sets the bypass switch, and toggle 1 sets pressurebtn.
    rig.setReal ("g_bypass", 1.0f);
    EXPECT_TRUE (Access::bypassToggle (p).getToggleState());
    Access::toggles (p)[1]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor.value ("g_pressurebtn"), 1.0f);
}

TEST (ProductPanelConstruction, DestroyedPanelLeavesTheParametersUsable)
{
    Rig rig (wistrel, "w_");
    // The panel is destroyed first while the parameter state lives on.
    rig.panel.reset();

    // Every attachment is gone with the panel: changing the parameters touches no freed control.
    for (const char* id : { "w_cutoff1", "w_output", "w_ceiling", "w_bypass", "w_scream" })
        rig.setReal (id, 1.0f);
    // Reaching this point with the value set shows that setting the parameters after the panel was
    // gone went through.
    EXPECT_EQ (rig.processor.value ("w_bypass"), 1.0f);
}

//==============================================================================
TEST (ProductPanelPresets, BoxListsUpperCaseNamesWithIdIndexPlusOne)
{
    // The fake host lists three names, with current at 0.
    Rig rig (gorvel);
    auto& box = Access::presetBox (*rig.panel);

    ASSERT_EQ (box.getNumItems(), 3);
    // Names are shown upper-cased and each item's ID is its preset index plus one, so ID 0 is left
    // meaning nothing selected. Current 0 selects ID 1.
    EXPECT_EQ (box.getItemText (0), "EMPTY JUG HOWL");
    EXPECT_EQ (box.getItemId (1), 2);
    EXPECT_EQ (box.getItemText (1), "INIT");
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_TRUE (rig.presets.loads.empty());

    // An empty name is left out and the others keep their IDs; no preset is loaded by a refill.
    rig.presets.names.set (1, {});
    rig.presets.current = 2;
    rig.panel->refreshPresetBox();
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemId (1), 3);
    EXPECT_EQ (box.getSelectedId(), 3);

    // An empty list leaves the box empty, and neither refill called setCurrentPreset.
    rig.presets.names.clear();
    rig.panel->refreshPresetBox();
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_TRUE (rig.presets.loads.empty());
}

TEST (ProductPanelPresets, UserChoiceLoadsAndTimerFollowsWithoutLoading)
{
    Rig rig (wistrel);
    rig.show();
    auto& box = Access::presetBox (*rig.panel);

    // ID 3 maps to preset index 2, so exactly one load of index 2 is recorded.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.presets.loads, std::vector<int> { 2 });

    // When the host's current index changes, a tick moves the box to the matching ID without
    // calling setCurrentPreset again.
    rig.presets.current = 1;
    rig.tick();
    EXPECT_EQ (box.getSelectedId(), 2);

}

TEST (ProductPanelPresets, APickSurvivesATimerTickBeforeItsChangeMessage)
{
    // A pick from the menu sets the box's ID at once and sends the change message later; a panel tick
    // in between must neither put the box back nor make the message load the old preset again.
    Rig rig (gorvel);
    rig.show();
    auto& box = Access::presetBox (*rig.panel);

    // The async notification leaves the box on ID 3 with the change message queued. The tick that
    // follows must not put the box back to the host's current preset.
    box.setSelectedId (3, juce::sendNotificationAsync);
    rig.tick();
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_TRUE (rig.presets.loads.empty());

    // Running the message loop delivers the change, which loads index 2 once.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (rig.presets.loads, std::vector<int> { 2 });

    // The host moving to another preset is still followed, without a load.
    rig.presets.current = 0;
    rig.tick();
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (rig.presets.loads, std::vector<int> { 2 });
}

TEST (ProductPanelPresets, AnIndexOutsideTheListSelectsNothing)
{
    // Includes int's extremes, where index + 1 would leave int's range, so the range check must
    // come before an ID is formed. 3 is one past the last of the three presets.
    for (const int index : { -1, 3, 12, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (index);
        Rig rig (wistrel);
        rig.show();
        auto& box = Access::presetBox (*rig.panel);

        rig.presets.current = index;
        rig.panel->refreshPresetBox();
        // An index outside the list clears both the selection and the box's text.
        EXPECT_EQ (box.getSelectedId(), 0);
        EXPECT_TRUE (box.getText().isEmpty());

        // Following preset 1 on a tick and then going back to the bad index must again leave
        // nothing selected, and no tick may load a preset.
        rig.presets.current = 1;
        rig.tick();
        rig.presets.current = index;
        rig.tick (2);
        EXPECT_EQ (box.getSelectedId(), 0);
        EXPECT_TRUE (rig.presets.loads.empty());
    }
}

TEST (ProductPanelPresets, KeysAfterAPickAndClicksOnTheControlsChangeNothing)
{
    // Boxes, toggles and Panic are mouse controls: after a click none keeps the keyboard focus, so
    // arrow keys, Return and space go past them instead of stepping presets or flipping switches.
    Rig rig (wistrel);
    rig.show();
    auto& p = *rig.panel;
    auto* peer = p.getPeer();
    ASSERT_NE (peer, nullptr);
    juce::int64 time = juce::Time::currentTimeMillis();

    // Sends a touch at the control's centre as three events: no button, the left button down, then
    // no button again, each 500 ms after the last.
    auto clickOn = [&] (juce::Component& control)
    {
        const auto at = p.getLocalPoint (&control, control.getLocalBounds().getCentre()).toFloat();
        for (const juce::ModifierKeys mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::touch, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 500);
    };

    auto& box = Access::presetBox (p);
    clickOn (box);
    // The click opens the preset menu; closing it leaves the selection to the async setSelectedId
    // below.
    box.hidePopup();
    box.setSelectedId (3, juce::sendNotificationAsync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    ASSERT_EQ (rig.presets.loads, std::vector<int> { 2 });

    clickOn (*Access::toggles (p)[0]);
    clickOn (Access::bypassToggle (p));
    clickOn (Access::panicButton (p));
    clickOn (*Access::knobs (p)[0]);
    // Taken after all the clicks, so only the key presses are measured against it.
    const auto before = rig.processor.state.copyState().toXmlString();

    for (auto* control : std::initializer_list<juce::Component*> { &box, Access::toggles (p)[0].get(),
                                                                    &Access::bypassToggle (p), &Access::panicButton (p) })
        EXPECT_FALSE (control->getWantsKeyboardFocus());
    // None of the clicked controls may keep the focus, and nothing else may have taken it.
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    // Keys go to the peer as the window would pass them on. The message loop then runs, so any
    // queued change arrives before the checks.
    for (const int key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::returnKey, juce::KeyPress::spaceKey })
        peer->handleKeyPress (juce::KeyPress (key));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    EXPECT_EQ (rig.presets.loads, std::vector<int> { 2 });
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (rig.processor.state.copyState().toXmlString(), before);
}

TEST (ProductPanelFaders, APressOnTheDrawnHandleKeepsTheValueAndADragMovesItByTheDrawnTravel)
{
    // Faders move by the thumb's drawn travel, so the thumb stays under the pointer; bottles by 220
    // pixels for the whole range. A press without movement changes nothing.
    for (const int width : { 672, 1344, 2688 })
    {
        Rig rig (gorvel);
        rig.show (width);
        auto& p = *rig.panel;
        PanelMouse mouse (p);
        SCOPED_TRACE (width);

        // Where to press on one slider, which way it moves, and how many pixels cover its full
        // range.
        struct Handle { juce::Slider* slider; juce::Point<float> at; bool vertical; float travel; };
        auto faderHandle = [&] (ImageFader& fader)
        {
            // Travel is the fader's length minus the thumb's length along its axis, the distance
            // the thumb's centre can move.
            const auto thumb = fader.thumbBounds();
            const float travel = fader.vertical ? (float) fader.getHeight() - thumb.getHeight() : (float) fader.getWidth() - thumb.getWidth();
            return Handle { &fader, p.getLocalPoint (&fader, thumb.getCentre()), fader.vertical, travel };
        };
        auto bottleHandle = [&] (BottleSlider& bottle)
        {
            // Just below the drawn liquid surface.
            const float surface = bottle.liquidLevel ((float) bottle.valueToProportionOfLength (bottle.getValue()));
            return Handle { &bottle, p.getLocalPoint (&bottle, juce::Point<float> ((float) bottle.getWidth() / 2.0f, surface + 2.0f)),
                            true, 220.0f };
        };

        // Sets known starting values. The expected move is capped at the room left up to the
        // maximum, so a handle that starts near it still passes.
        rig.setReal ("ceiling", 0.0f);
        rig.setReal ("output", 0.0f);
        rig.setReal ("blow", 0.5f);
        std::vector<Handle> handles { faderHandle (Access::ceilingFader (p)), faderHandle (Access::outputFader (p)) };
        for (auto& bottle : Access::bottles (p))
            handles.push_back (bottleHandle (*bottle));

        for (const auto& h : handles)
        {
            auto& slider = *h.slider;
            SCOPED_TRACE (slider.getTooltip());
            const double before = slider.getValue();
            mouse.move (h.at);
            mouse.press (h.at);
            mouse.release (h.at);
            // A press and release on the handle without movement must leave the value exactly as
            // it was, with no jump to the pointer.
            EXPECT_EQ (slider.getValue(), before);

            // A drag of 30 pixels towards the maximum, then back to where it started.
            const double proportion = slider.valueToProportionOfLength (before);
            const auto step = h.vertical ? juce::Point<float> (0.0f, -30.0f) : juce::Point<float> (30.0f, 0.0f);
            mouse.press (h.at);
            mouse.drag (h.at + step);
            const double moved = slider.valueToProportionOfLength (slider.getValue()) - proportion;
            // The proportion moved is 30 / travel, capped at what is left below the maximum. For a
            // bottle that is 30 / 220 ≈ 0.136 of its range.
            EXPECT_NEAR (moved, std::min (30.0 / h.travel, 1.0 - proportion), 0.01);
            // Dragging back to the press point must return the value to where it started, within 1
            // %.
            mouse.drag (h.at);
            mouse.release (h.at);
            EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()), proportion, 0.01);
        }
    }
}

TEST (ProductPanelFaders, ValueBubblesStayInsideThePanelAndOpenAboveWhereThereIsRoom)
{
    for (const int width : { 672, 1344 })
    {
        for (const auto* effect : { &wistrel, &zelvik, &gorvel })
        {
            Rig rig (*effect);
            rig.show (width);
            auto& p = *rig.panel;
            PanelMouse mouse (p);
            SCOPED_TRACE (testing::Message() << effect->layout->effectId << " at " << width);

            std::vector<juce::Slider*> sliders { &Access::outputFader (p), &Access::ceilingFader (p) };
            for (auto& knob : Access::knobs (p))
                sliders.push_back (knob.get());
            for (auto& bottle : Access::bottles (p))
                sliders.push_back (bottle.get());

            for (auto* slider : sliders)
            {
                SCOPED_TRACE (slider->getTooltip());
                // The slider's centre in panel coordinates; the sliders are direct children of the
                // panel, so their bounds are already in panel coordinates.
                const auto at = slider->getBounds().getCentre().toFloat();
                mouse.move (at);
                mouse.press (at);
                // The press opens the value bubble, which must exist and lie wholly inside the
                // panel.
                auto* bubble = slider->getCurrentPopupDisplay();
                ASSERT_NE (bubble, nullptr);
                EXPECT_TRUE (p.getLocalBounds().contains (bubble->getBounds())) << bubble->getBounds().toString();

                // Well away from the panel's edges it opens above, its arrow reaching 5 pixels into the control.
                const auto centre = slider->getBounds().getCentre();
                // Only for sliders more than 70 pixels below the top, with centres more than 100
                // pixels from either side, where there is room above.
                if (slider->getY() > 70 && centre.x > 100 && centre.x < p.getWidth() - 100)
                {
                    // The bubble opens above with its bottom 5 pixels below the slider's top, so
                    // its arrow overlaps the control.
                    EXPECT_EQ (bubble->getBottom(), slider->getY() + 5);
                }
                mouse.release (at);
            }
        }
    }
}

//==============================================================================
TEST (ProductPanelPanic, ClickCallsBackOnceAndFlashesForEightShownTicks)
{
    int calls = 0;
    // The callback counts calls; the rig is not shown yet.
    Rig rig (zelvik, {}, [&calls] { ++calls; });
    auto& panic = Access::panicButton (*rig.panel);

    // onClick is called directly: one call gives one callback and a flash of 8 ticks.
    panic.onClick();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (panic.flashCount, 8);

    rig.tick (3);   // hidden: the flash does not run down
    EXPECT_EQ (panic.flashCount, 8);

    // Once shown, each tick takes one off the count: 8 − 7 = 1. Two more ticks stop at 0 rather
    // than going below it.
    rig.show();
    rig.tick (7);
    EXPECT_EQ (panic.flashCount, 1);
    rig.tick (2);
    EXPECT_EQ (panic.flashCount, 0);

    Rig silent (zelvik);   // no callback: the flash still starts
    Access::panicButton (*silent.panel).onClick();
    EXPECT_EQ (Access::panicButton (*silent.panel).flashCount, 8);
}

TEST (ProductPanelInfo, HotspotShowsTheOverlayInFront)
{
    Rig rig (gorvel);
    // Sized but never shown: the hotspot's click works without a window.
    rig.panel->setSize (1344, 707);
    auto& overlay = Access::aboutOverlay (*rig.panel);

    Access::infoHotspot (*rig.panel).onClick();
    EXPECT_TRUE (overlay.isVisible());

    // In front of everything but the tooltip window, which JUCE keeps always on top.
    auto& panel = *rig.panel;
    // Every child stacked above the overlay must be always on top. With none above it, the loop
    // checks nothing.
    for (int i = panel.getIndexOfChildComponent (&overlay) + 1; i < panel.getNumChildComponents(); ++i)
        EXPECT_TRUE (panel.getChildComponent (i)->isAlwaysOnTop()) << i;
    EXPECT_GT (panel.getIndexOfChildComponent (&overlay), panel.getIndexOfChildComponent (&Access::infoHotspot (panel)));
}

//==============================================================================
TEST (ProductPanelTimer, DoesNothingWhileHidden)
{
    Rig rig (gorvel);
    // The telemetry, scope and preset host are all set so that a working tick would change each
    // value checked below.
    rig.telemetry.levels[0] = 1.0f;
    rig.telemetry.levels[1] = 1.0f;
    rig.telemetry.clip = true;
    rig.telemetry.holdBlock();
    rig.telemetry.scope[100] = 0.5f;
    rig.presets.current = 2;

    // Five ticks on a panel that was never shown. The meters, LEDs, spiral phase, snapshot and
    // preset box must all keep their starting values.
    rig.tick (5);

    auto& p = *rig.panel;
    EXPECT_EQ (Access::needleLevels (p)[0], 0.0f);
    EXPECT_FALSE (Access::signalLed (p));
    EXPECT_FALSE (Access::clipLed (p));
    EXPECT_EQ (Access::spiralPhase (p), 0.0f);
    EXPECT_TRUE (Access::snapshot (p).empty());
    EXPECT_EQ (Access::presetBox (p).getSelectedId(), 1);
}

TEST (ProductPanelTimer, RefreshesOfItsWindowTickTheShownPanel)
{
    Rig rig (gorvel);
    rig.show();
    // Showing the panel starts its ticking; this test never calls rig.tick.
    ASSERT_TRUE (rig.panel->isTicking());

    // No tick called by hand: the preset box follows the host and the spirals turn.
    rig.presets.current = 2;
    // Polls the message loop in 20 ms steps for up to 2 s, until the timer has moved the box to ID
    // 3.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (Access::presetBox (*rig.panel).getSelectedId() != 3 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (Access::presetBox (*rig.panel).getSelectedId(), 3);
    EXPECT_GT (Access::spiralPhase (*rig.panel), 0.0f);

    // Hiding the panel stops the ticking.
    rig.panel->setVisible (false);
    EXPECT_FALSE (rig.panel->isTicking());
}

TEST (ProductPanelTimer, KeepsATooltipWindowOnlyWhileThePointerIsOverIt)
{
    Rig rig (wistrel);
    rig.show();
    auto& panel = *rig.panel;
    PanelMouse mouse (panel);
    const auto knob = Access::knobs (panel)[0]->getBounds().getCentre().toFloat();
    // Counts tooltip windows among the panel's children, to show that a second one is never added.
    auto tooltipWindows = [&]
    {
        const auto children = panel.getChildren();
        return std::count_if (children.begin(), children.end(),
                              [] (auto* c) { return dynamic_cast<juce::TooltipWindow*> (c) != nullptr; });
    };

    // There is no tooltip window until the pointer first moves over the panel; moves within it
    // keep exactly one.
    EXPECT_FALSE (panel.hasTooltipWindow());
    mouse.move (knob);
    EXPECT_TRUE (panel.hasTooltipWindow());
    EXPECT_EQ (tooltipWindows(), 1);
    mouse.move (knob + juce::Point<float> (30.0f, 20.0f));
    EXPECT_EQ (tooltipWindows(), 1);

    // Gone at the first tick after the pointer has left the window; back when it returns.
    mouse.move ({ -40.0f, -40.0f });
    rig.tick();
    EXPECT_FALSE (panel.hasTooltipWindow());
    EXPECT_EQ (tooltipWindows(), 0);
    mouse.move (knob);
    EXPECT_TRUE (panel.hasTooltipWindow());

    // A hidden panel keeps none, even under the pointer.
    panel.setVisible (false);
    EXPECT_FALSE (panel.hasTooltipWindow());
    panel.setVisible (true);
    EXPECT_TRUE (panel.hasTooltipWindow());

    // A pointer at rest on the bare panel, where no tip shows, keeps none after a while; it comes
    // back with the next move.
    mouse.move ({ 12.0f, 300.0f });
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) ProductPanel::tooltipIdleMs + 100);
    rig.tick();
    EXPECT_FALSE (panel.hasTooltipWindow());
    mouse.move ({ 14.0f, 300.0f });
    EXPECT_TRUE (panel.hasTooltipWindow());
}

TEST (ProductPanelTimer, KeepsTheTooltipWindowPastTheIdleTimeWhileTheRestingPointersTipIsDue)
{
    Rig rig (wistrel);
    rig.show();
    auto& panel = *rig.panel;
    // JUCE shows tips only to the process with the focus.
    panel.getPeer()->grabFocus();
    // Stops the test if the process could not become the foreground one, since no tip would show.
    ASSERT_TRUE (juce::Process::isForegroundProcess());
    PanelMouse mouse (panel);
    const auto knob = Access::knobs (panel)[0]->getBounds().getCentre().toFloat();
    auto tipShows = [&]
    {
        for (auto* c : panel.getChildren())
            if (dynamic_cast<juce::TooltipWindow*> (c) != nullptr && c->isVisible())
                return true;
        return false;
    };
    // Sleeps on the message thread itself, so no timers or messages run for that time.
    auto holdTheMessageThreadPastTheIdleTime = []
    { std::this_thread::sleep_for (std::chrono::milliseconds (ProductPanel::tooltipIdleMs + 100)); };

    // A loaded machine holds the message thread back before the tip's own delay has run out: the tip
    // still comes, and keeps its window.
    mouse.move (knob);
    // The message thread is held past the idle time before JUCE's own tooltip delay can run out;
    // the tick after it must still keep the window.
    holdTheMessageThreadPastTheIdleTime();
    rig.tick();
    ASSERT_TRUE (panel.hasTooltipWindow());
    // Polls for up to 5 s until a visible tooltip window is, or is not, among the children, and
    // reports whether that state was reached.
    auto waitUntilTipShows = [&] (bool shows)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (tipShows() != shows && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return tipShows() == shows;
    };
    EXPECT_TRUE (waitUntilTipShows (true));
    rig.tick();
    EXPECT_TRUE (panel.hasTooltipWindow());

    // Pressed where it rests, JUCE shows no tip: the window goes after the idle time.
    mouse.press (knob);
    mouse.release (knob);
    EXPECT_TRUE (waitUntilTipShows (false));
    // With no tip showing and the idle time passed, the tick removes the window.
    holdTheMessageThreadPastTheIdleTime();
    rig.tick();
    EXPECT_FALSE (panel.hasTooltipWindow());
}

TEST (ProductPanelTimer, MetersAndLedsFollowTheTelemetry)
{
    struct Case { const Effect* effect; float thirdTarget; };
    // thirdTarget is where needle 2 settles for a level of 1.0: 1.0 on Zelvik, 1.5 on Gorvel and
    // Wistrel.
    for (const auto& c : { Case { &zelvik, 1.0f }, Case { &gorvel, 1.5f }, Case { &wistrel, 1.5f } })
    {
        Rig rig (*c.effect);
        rig.show();
        auto& p = *rig.panel;
        auto& t = rig.telemetry;
        SCOPED_TRACE (c.effect->layout->effectId);

        t.levels[0] = 1.0f;
        t.levels[2] = 1.0f;
        t.levels[3] = 0.25f;
        t.holdBlock();
        rig.tick();
        // Rising needles cover 35 % of the gap per tick: 0 + 0.35 × (1 − 0) = 0.35. The ladder
        // covers 60 % of the gap to the square root of its level: 0.6 × 0.5 = 0.3. The spiral
        // turns by 0.06 per tick.
        EXPECT_FLOAT_EQ (Access::needleLevels (p)[0], 0.35f);                  // rising: 35 % per tick
        EXPECT_FLOAT_EQ (Access::needleLevels (p)[2], 0.35f * c.thirdTarget);
        EXPECT_FLOAT_EQ (Access::ladderLevels (p)[0], 0.3f);                   // 60 % towards sqrt 0.25
        EXPECT_NEAR (Access::spiralPhase (p), 0.06f, 1.0e-6f);

        // After 80 more ticks the remaining gap is 0.65 to the 81st power, far below 1e-4. The
        // ladder, settled at 0.5, lights 11 segments.
        rig.tick (80);
        EXPECT_NEAR (Access::needleLevels (p)[0], 1.0f, 1.0e-4f);
        EXPECT_NEAR (Access::needleLevels (p)[2], c.thirdTarget, 1.0e-4f);
        EXPECT_EQ (ProductPanel::litLadderSegments (Access::ladderLevels (p)[0]), 11);

        t.levels[0] = 0.0f;
        t.holdBlock();
        const float before = Access::needleLevels (p)[0];
        // A falling needle keeps 92 % of its level per tick.
        rig.tick();
        EXPECT_NEAR (Access::needleLevels (p)[0], before * 0.92f, 1.0e-6f);    // falling: 8 % per tick

        // The green LED reads the raw output level; the red one mirrors the clip flag.
        t.levels[1] = 0.02f;
        // An output level of 0.02 lights the green LED and 0.005 leaves it dark, so its threshold
        // lies between them.
        t.clip = true;
        t.holdBlock();
        rig.tick();
        EXPECT_TRUE (Access::signalLed (p));
        EXPECT_TRUE (Access::clipLed (p));
        t.levels[1] = 0.005f;
        t.clip = false;
        t.holdBlock();
        rig.tick();
        EXPECT_FALSE (Access::signalLed (p));
        EXPECT_FALSE (Access::clipLed (p));
    }
}

// A host playing live sends blocks of 32 or 64 samples, 50 or 25 of them between two ticks.
TEST (ProductPanelTimer, EveryBlockSinceTheLastTickReachesTheMetersAndTheClipLed)
{
    for (int blockSize : { 32, 64 })
    {
        SCOPED_TRACE (blockSize);
        // A real engine whose telemetry the panel reads through the rig's shown argument.
        EngineHarness<ZelvikEngine> engine;
        engine.set ("mix", 0.0f);   // the dry signal through the output stage: a saturated 3.0 clips
        engine.engine.prepare (48000.0, blockSize);
        const auto& t = engine.engine.telemetry;

        Rig rig (zelvik, {}, {}, &t);
        rig.show();
        rig.tick();
        auto& p = *rig.panel;
        const float inBefore = Access::needleLevels (p)[0], gainBefore = Access::needleLevels (p)[2];

        // One short loud burst among quiet blocks, and the quiet ones last.
        float lowestGain = 1.0f;
        // 1584 samples in blocks gives 49 blocks of 32 or 24 blocks of 64. Block 6 carries the 3.0
        // burst, and every later block is quiet.
        for (int b = 0; b < 1584 / blockSize; ++b)
        {
            std::vector<float> l ((size_t) blockSize, b == 6 ? 3.0f : 0.001f), r = l;
            engine.process (l, r, blockSize);
            // Tracks the lowest gain level any block reported, which the last block no longer
            // shows.
            lowestGain = std::min (lowestGain, t.levels[2].load());
        }
        // After the loop the newest block shows no clip and a quiet input. Only a panel that
        // gathers every block since its last tick can light the LED and move the needles towards
        // 3.0.
        ASSERT_FALSE (t.clip.load());
        ASSERT_LT (t.levels[0].load(), 0.01f);
        ASSERT_LT (lowestGain, t.levels[2].load());   // the burst was squashed deeper than the last block

        rig.tick();
        EXPECT_TRUE (Access::clipLed (p));
        // smoothTowards (from, target, 0.35, 0.08) is the rise and fall rule. The input needle
        // heads towards the burst's 3.0, and the gain needle towards the lowest gain.
        EXPECT_EQ (Access::needleLevels (p)[0], ProductPanel::smoothTowards (inBefore, 3.0f, 0.35f, 0.08f));
        EXPECT_EQ (Access::needleLevels (p)[2], ProductPanel::smoothTowards (gainBefore, lowestGain, 0.35f, 0.08f));

        // A tick with nothing new since shows the newest block: the LED goes dark.
        rig.tick();
        EXPECT_FALSE (Access::clipLed (p));
    }
}

TEST (ProductPanelTimer, NonFiniteLevelsDoNotStickInTheMeters)
{
    Rig rig (wistrel);
    rig.show();
    auto& t = rig.telemetry;

    t.levels[0] = std::numeric_limits<float>::quiet_NaN();
    t.levels[2] = std::numeric_limits<float>::infinity();
    t.levels[3] = -1.0f;
    t.holdBlock();
    // NaN, infinity and a negative level for three ticks: every needle and the ladder must stay
    // finite.
    rig.tick (3);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE (std::isfinite (Access::needleLevels (*rig.panel)[k])) << k;
    EXPECT_TRUE (std::isfinite (Access::ladderLevels (*rig.panel)[0]));

    t.levels[0] = 1.0f;
    t.holdBlock();
    rig.tick();
    // Exactly 0.35 means needle 0 was back at 0 before this tick, so nothing of the NaN remained.
    EXPECT_FLOAT_EQ (Access::needleLevels (*rig.panel)[0], 0.35f);
}

TEST (ProductPanelTimer, NeedleAnglesAndLadderSegments)
{
    const float degree = 0.017453292f;
    struct Case { float level; float degrees; };
    // The cases fit an angle of (dB + 20) × 98 / 23 − 50 degrees, clamped to −50 to 48. 1.0 is 0
    // dB, giving 20 × 98 / 23 − 50 ≈ 35.2174. 1.5 is about +3.5 dB, past 48, so it clamps. 0.05
    // and below sit at −50.
    for (const auto& c : { Case { 0.0f, -50.0f }, Case { 0.05f, -50.0f }, Case { 0.01f, -50.0f }, Case { 1.0f, 35.2174f },
                           Case { 1.5f, 48.0f }, Case { 100.0f, 48.0f }, Case { -1.0f, -50.0f } })
        EXPECT_NEAR (ProductPanel::needleAngle (c.level), c.degrees * degree, 1.0e-4f) << c.level;

    // −10 dB gives 10 × 98 / 23 − 50 degrees.
    EXPECT_NEAR (ProductPanel::needleAngle (std::pow (10.0f, -10.0f / 20.0f)), ((10.0f * 98.0f / 23.0f) - 50.0f) * degree, 1.0e-4f);

    // 0.5 lights 11 segments and 1.0 all 22. Larger levels stay at 22, and NaN lights none.
    EXPECT_EQ (ProductPanel::litLadderSegments (0.0f), 0);
    EXPECT_EQ (ProductPanel::litLadderSegments (0.5f), 11);
    EXPECT_EQ (ProductPanel::litLadderSegments (1.0f), 22);
    EXPECT_EQ (ProductPanel::litLadderSegments (3.0f), 22);
    EXPECT_EQ (ProductPanel::litLadderSegments (std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST (ProductPanelTimer, SnapshotStartsAtTheFirstRisingZeroCrossingInTheSearchWindow)
{
    constexpr int ring = EngineTelemetry::scopeSize;
    struct Case { int writePos; int crossingAfterBase; bool found; };   // crossing: pair (B + c - 1, B + c)

    for (const auto& c : { Case { 0, -1, false }, Case { 1000, 1250, false }, Case { 1000, 1200, true },
                           Case { 4000, 1, true }, Case { 3000, 600, true } })
    {
        Rig rig (zelvik);
        rig.show();
        auto& t = rig.telemetry;
        SCOPED_TRACE (testing::Message() << c.writePos << " / " << c.crossingAfterBase);

        // All negative and distinct, so no crossing exists but the ones placed here.
        for (int i = 0; i < ring; ++i)
            t.scope[i] = -(float) (i + 1) / (float) ring;
        // The search starts 1872 samples after the write position. A crossing 1200 samples after
        // that start is found, and one 1250 samples after it is not.
        t.scopeWritePos = c.writePos;
        const int base = (c.writePos + 1872) % ring;
        // A value of 0.5 after a negative one is the only rising crossing. A crossingAfterBase of
        // −1 places none, so the snapshot starts at the base.
        if (c.crossingAfterBase > 0)
            t.scope[(base + c.crossingAfterBase) % ring] = 0.5f;

        rig.tick();
        const auto& snapshot = Access::snapshot (*rig.panel);
        // The snapshot always holds 1024 samples.
        ASSERT_EQ (snapshot.size(), 1024u);

        // The snapshot should start at the crossing's later sample when one is found, and at the
        // base otherwise.
        const int start = c.found ? (base + c.crossingAfterBase) % ring : base;
        // The first, middle and last samples are compared against the ring, read from the start
        // position with wrap-around.
        for (int j : { 0, 1, 511, 1023 })
            EXPECT_EQ (snapshot[(size_t) j], t.scope[(start + j) % ring]) << j;

        if (c.crossingAfterBase == 1200)   // the last copied sample is the newest one in the ring
        {
            EXPECT_EQ (snapshot[1023], t.scope[(c.writePos + ring - 1) % ring]);
        }
    }
}

TEST (ProductPanelTimer, SpiralPhaseStaysWithinOneTurnAndKeepsItsStepForHours)
{
    Rig rig (gorvel);
    rig.show();
    auto& p = *rig.panel;

    // About 55 minutes of ticks: a phase left to grow would be near 6000 and step unevenly by now.
    rig.tick (100000);
    const float before = Access::spiralPhase (p);
    // After 100000 ticks the phase is still within one turn.
    EXPECT_GE (before, 0.0f);
    EXPECT_LT (before, juce::MathConstants<float>::twoPi);

    for (int i = 0; i < 200; ++i)
    {
        const float last = Access::spiralPhase (p);
        rig.tick();
        // remainder folds the difference into ±π, so a step across the wrap still measures 0.06.
        const float step = std::remainder (Access::spiralPhase (p) - last, juce::MathConstants<float>::twoPi);
        ASSERT_NEAR (step, 0.06f, 1.0e-5f) << i;
    }
}

TEST (ProductPanelTimer, RepaintsOnlyTheDisplaysWhosePictureChanged)
{
    for (const auto* effect : { &wistrel, &zelvik, &gorvel })
    {
        Rig rig (*effect);
        rig.show (1344);
        auto& p = *rig.panel;
        auto& t = rig.telemetry;
        const auto& layout = *effect->layout;
        SCOPED_TRACE (layout.effectId);

        // Maps a design rectangle to panel pixels, rounds it and adds 10 pixels on each side, so
        // it covers what the panel repaints for that screen.
        const auto region = [&p] (juce::Rectangle<int> designRect)
        {
            const auto f = p.scaleRect (designRect);
            return juce::Rectangle<int> (juce::roundToInt (f.getX()), juce::roundToInt (f.getY()),
                                         juce::roundToInt (f.getWidth()), juce::roundToInt (f.getHeight())).expanded (10);
        };
        const auto scope = region (layout.scopeRect), snapshotScreen = region (layout.snapshotRect);

        // Audio plays, then stops: the rings keep their last values and the meters fall to rest.
        for (int i = 0; i < EngineTelemetry::scopeSize; ++i)
            t.scope[i] = std::sin ((float) i * 0.05f);
        for (int i = 0; i < EngineTelemetry::traceSize; ++i)
        {
            t.traceA[i] = 0.5f * std::sin ((float) i * 0.1f);
            t.traceB[i] = 0.5f * std::cos ((float) i * 0.1f);
        }
        for (int k = 0; k < EngineTelemetry::numLevels; ++k)
            t.levels[k] = 0.5f;
        t.holdBlock();
        rig.tick();
        // New scope data repaints the snapshot screen.
        EXPECT_TRUE (p.regionsRepaintedByLastTick().containsRectangle (snapshotScreen));
        // Levels then drop to 0, and 200 ticks let the meters settle.
        rig.tick (2);
        for (int k = 0; k < EngineTelemetry::numLevels; ++k)
            t.levels[k] = 0.0f;
        t.holdBlock();
        rig.tick (200);

        // The tick checked here brings no new data and no meter movement.
        rig.tick();
        const auto& atRest = p.regionsRepaintedByLastTick();
        if (effect == &gorvel)
        {
            // Only the turning spirals, inside the traces screen, as one box: each box repainted costs
            // JUCE a clear, a blit and the X server's answer.
            EXPECT_EQ (atRest.getNumRectangles(), 1);
            EXPECT_TRUE (scope.contains (atRest.getBounds()));
            EXPECT_LT (atRest.getBounds().getWidth() * atRest.getBounds().getHeight(), scope.getWidth() * scope.getHeight());

            // Everything a tick at rest changes lies within what it repaints.
            const auto before = p.createComponentSnapshot (p.getLocalBounds());
            rig.tick();
            const auto after = p.createComponentSnapshot (p.getLocalBounds());
            int changedInside = 0, changedOutside = 0;
            for (int y = 0; y < before.getHeight(); ++y)
                for (int x = 0; x < before.getWidth(); ++x)
                    if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                        ++(p.regionsRepaintedByLastTick().containsPoint ({ x, y }) ? changedInside : changedOutside);
            EXPECT_GT (changedInside, 100);
            EXPECT_EQ (changedOutside, 0);
        }
        else
        {
            // On Wistrel and Zelvik nothing moves at rest, so nothing is repainted.
            EXPECT_TRUE (atRest.isEmpty());
        }

        // A change to one trace sample repaints the scope screen alone, with bounds equal to its
        // expanded region.
        t.traceB[7] = 0.9f;
        rig.tick();
        EXPECT_EQ (p.regionsRepaintedByLastTick().getBounds(), scope);

        // 2500 samples after the write position lies in the snapshot's search window, so the
        // snapshot changes and its screen is repainted. Anything else repainted may only be
        // Gorvel's spirals in the scope screen.
        t.scope[(t.scopeWritePos + 2500) % EngineTelemetry::scopeSize] = 0.99f;   // inside the snapshot window
        rig.tick();
        auto others = p.regionsRepaintedByLastTick();
        EXPECT_TRUE (others.containsRectangle (snapshotScreen));
        others.subtract (snapshotScreen);
        EXPECT_TRUE (others.isEmpty() || (effect == &gorvel && scope.contains (others.getBounds())));   // spirals

        // A level moves the needles (and the filter-warp panel's ladders), not the screens.
        for (int k = 0; k < EngineTelemetry::numLevels; ++k)
            t.levels[k] = 0.8f;
        t.holdBlock();
        rig.tick();
        const auto& moving = p.regionsRepaintedByLastTick();
        // Raising every level repaints something, but never the snapshot screen; on Wistrel it
        // also repaints the ladder area.
        EXPECT_FALSE (moving.isEmpty());
        EXPECT_FALSE (moving.intersects (snapshotScreen));
        if (effect == &wistrel)
        {
            EXPECT_TRUE (moving.containsRectangle (region (layout.ladderRect)));
        }
    }
}

//==============================================================================
//==============================================================================
TEST (ProductPanelPaint, LitLedsAndTracesReachThePicture)
{
    for (const auto* effect : { &wistrel, &zelvik, &gorvel })
    {
        Rig rig (*effect);
        rig.show (1344);
        auto& p = *rig.panel;
        auto& t = rig.telemetry;
        SCOPED_TRACE (effect->layout->effectId);

        // The signal LED's centre and the scope screen in panel pixels, both at half size.
        const auto led = p.scaleRect (effect->layout->signalLedRect).getCentre().roundToInt();
        const auto screen = p.scaleRect (effect->layout->scopeRect).toNearestInt();
        // The picture before any telemetry arrives.
        const auto dark = p.createComponentSnapshot (p.getLocalBounds());

        // A full-scale sine everywhere: lit LEDs, a snapshot and two traces.
        for (int i = 0; i < EngineTelemetry::scopeSize; ++i)
            t.scope[i] = std::sin ((float) i * 0.05f);
        for (int i = 0; i < EngineTelemetry::traceSize; ++i)
        {
            t.traceA[i] = 0.8f * std::sin ((float) i * 0.1f);
            t.traceB[i] = std::numeric_limits<float>::quiet_NaN();   // damaged: drawn as 0, not a crash
        }
        for (int k = 0; k < EngineTelemetry::numLevels; ++k)
            t.levels[k] = 0.9f;
        t.clip = true;
        t.holdBlock();
        // Ten ticks let the meters and LEDs settle before the second picture.
        rig.tick (10);
        const auto lit = p.createComponentSnapshot (p.getLocalBounds());

        // The green channel at the LED must rise by more than 40.
        EXPECT_GT (lit.getPixelAt (led.x, led.y).getGreen(), dark.getPixelAt (led.x, led.y).getGreen() + 40);

        int changed = 0;
        // Every second pixel of the scope screen is compared, and more than 200 must differ from
        // the dark picture.
        for (int y = screen.getY(); y < screen.getBottom(); y += 2)
            for (int x = screen.getX(); x < screen.getRight(); x += 2)
                changed += lit.getPixelAt (x, y) != dark.getPixelAt (x, y) ? 1 : 0;
        EXPECT_GT (changed, 200);
    }
}

TEST (ProductPanelPaint, LayersKeptPerSizeFollowTheSizeAndTheValues)
{
    const auto fill = [] (EngineTelemetry& t, float frequency)
    {
        for (int i = 0; i < EngineTelemetry::scopeSize; ++i)
            t.scope[i] = std::sin ((float) i * frequency);
        for (int i = 0; i < EngineTelemetry::traceSize; ++i)
        {
            t.traceA[i] = 0.7f * std::sin ((float) i * frequency * 2.0f);
            t.traceB[i] = 0.4f * std::cos ((float) i * frequency);
        }
    };

    for (const auto* effect : { &wistrel, &zelvik, &gorvel })
    {
        SCOPED_TRACE (effect->layout->effectId);

        // Painted at one size with one picture, then resized and given another ...
        Rig reused (*effect);
        reused.show (1344);
        fill (reused.telemetry, 0.05f);
        reused.tick (3);
        (void) reused.panel->createComponentSnapshot (reused.panel->getLocalBounds());
        reused.panel->setSize (2016, juce::roundToInt (2016.0f * 1414.0f / 2688.0f));
        fill (reused.telemetry, 0.11f);
        // One tick after the resize with new data. With the three earlier ticks the total is four,
        // matching the fresh panel's four ticks, so the spiral phase and meters agree.
        reused.tick();
        const auto picture = reused.panel->createComponentSnapshot (reused.panel->getLocalBounds());

        // ... looks like a panel that has only ever shown the second picture at the second size.
        Rig fresh (*effect);
        fresh.show (2016);
        fill (fresh.telemetry, 0.11f);
        fresh.tick (4);
        const auto expected = fresh.panel->createComponentSnapshot (fresh.panel->getLocalBounds());

        ASSERT_EQ (picture.getBounds(), expected.getBounds());
        int differing = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                differing += picture.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        // Not one pixel may differ: nothing kept from the first size or the first data may show
        // through.
        EXPECT_EQ (differing, 0);
    }
}

//==============================================================================
TEST (SingleEditor, OpensAtHalfDesignSizeWithLimitsAndRatio)
{
    SingleProcessor<ZelvikEngine> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& single = dynamic_cast<SingleEditor<ZelvikEngine>&> (*editor);

    // The editor opens at half the design size and is resizable, limited to between a quarter of
    // the design size and the full design size at the design ratio.
    EXPECT_EQ (editor->getBounds(), rect (0, 0, 1344, 707));
    EXPECT_EQ (single.panel.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->getConstrainer(), nullptr);
    const auto& c = *editor->getConstrainer();
    EXPECT_EQ (c.getMinimumWidth(), 672);
    EXPECT_EQ (c.getMinimumHeight(), 353);
    EXPECT_EQ (c.getMaximumWidth(), 2688);
    EXPECT_EQ (c.getMaximumHeight(), 1414);
    EXPECT_DOUBLE_EQ (c.getFixedAspectRatio(), 2688.0 / 1414.0);

    editor->setSize (2688, 1414);
    EXPECT_EQ (single.panel.getBounds(), rect (0, 0, 2688, 1414));
    EXPECT_EQ (Access::presetBox (single.panel).getBounds(), zelvikPanelLayout.presetBoxRect);
    // At design size the preset box sits on its layout rectangle and shows the processor's current
    // program name in upper case.
    EXPECT_EQ (Access::presetBox (single.panel).getText(), "DEEP PLUM SQUASH");

    // A size the host forces past the ratio (what the VST3 wrapper's onSize does): the panel still covers
    // the window and centres the design in it at the smaller scale.
    editor->setSize (2688, 1600);
    EXPECT_EQ (single.panel.getBounds(), rect (0, 0, 2688, 1600));
    // At 2688 × 1600 the scale stays 1, since 2688 / 2688 is smaller than 1600 / 1414. The design
    // is centred vertically: (1600 − 1414) / 2 = 93.
    EXPECT_EQ (Access::presetBox (single.panel).getBounds(), zelvikPanelLayout.presetBoxRect.translated (0, 93));
}

TEST (SingleEditor, PanicResetsTheEngineAtItsNextProcessedBlock)
{
    SingleProcessor<GorvelEngine> processor;
    processor.prepareToPlay (48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& panel = dynamic_cast<SingleEditor<GorvelEngine>&> (*editor).panel;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // Panic sets the engine's reset request rather than resetting at once.
    Access::panicButton (panel).onClick();
    EXPECT_TRUE (processor.engine.resetRequested.load());

    // While "bypass" is on the engine does not run, so the request waits.
    processor.parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    buffer.clear();
    // With bypass on, a processed block leaves the request pending; the next block without bypass
    // clears it.
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (processor.engine.resetRequested.load());

    processor.parameters.getParameter ("bypass")->setValueNotifyingHost (0.0f);
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.engine.resetRequested.load());
}

TEST (SingleEditor, PresetBoxIsTheProgramListAndAReopenedEditorShowsTheSame)
{
    SingleProcessor<WistrelEngine> processor;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& box = Access::presetBox (dynamic_cast<SingleEditor<WistrelEngine>&> (*editor).panel);
        // One item per program. ID 2 is program 1, Init, which sets cutoff1 to its table default
        // of 1200.
        ASSERT_EQ (box.getNumItems(), processor.getNumPrograms());
        EXPECT_EQ (box.getItemText (1), "INIT");

        box.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (processor.getCurrentProgram(), 1);
        EXPECT_NEAR (processor.parameters.getRawParameterValue ("cutoff1")->load(), 1200.0f, 0.5f);   // Init: table default

        // A hand edit made after the pick, while the first editor is still open.
        processor.parameters.getParameter ("mix")->setValueNotifyingHost (0.3f);
    }

    // A new editor built from the same processor shows program 1's ID and the edited mix on knob
    // 18.
    std::unique_ptr<juce::AudioProcessorEditor> reopened (processor.createEditor());
    auto& panel = dynamic_cast<SingleEditor<WistrelEngine>&> (*reopened).panel;
    EXPECT_EQ (Access::presetBox (panel).getSelectedId(), 2);
    EXPECT_NEAR (Access::knobs (panel)[18]->getValue(), 0.3, 1.0e-6);   // "mix"
}

TEST (SingleEditor, APickedPresetLoadsAndKeepsLaterHandEditsWhenATickComesFirst)
{
    ignoreXErrors();
    SingleProcessor<GorvelEngine> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setTopLeftPosition (3000, 3000);   // off screen, away from the host tests' windows
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& panel = dynamic_cast<SingleEditor<GorvelEngine>&> (*editor).panel;
    auto& box = Access::presetBox (panel);
    auto* echodamp = processor.parameters.getParameter ("echodamp");

    // Several picks in a row, each followed by a tick before its async message, then a hand edit
    // and another tick. Each pick must load, and the later tick must neither reload it nor undo
    // the edit.
    for (const int pick : { 3, 5, 0, 8 })
    {
        SCOPED_TRACE (pick);
        box.setSelectedId (pick + 1, juce::sendNotificationAsync);
        panel.tick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_EQ (processor.getCurrentProgram(), pick);

        echodamp->setValueNotifyingHost (0.123f);
        panel.tick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_NEAR (echodamp->getValue(), 0.123f, 1.0e-6f);
        EXPECT_EQ (box.getSelectedId(), pick + 1);
    }
    // Taken off the desktop before the editor is destroyed at the end of the test.
    editor->removeFromDesktop();
}
