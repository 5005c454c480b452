// The chain header, its stage tabs and the chain editor on a real ChainProcessor: geometry at several
// sizes, what the tabs and boxes show and change, and what reaches the panels and engines.

#include "chain/ChainEditor.h"
#include "engines/FactoryPresets.h"

#include "ParameterStateProcessor.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>


// Reaches ProductPanel's presetBox, panicButton and snapshot, so tests can read a panel's preset,
// press its panic button and see whether it took a snapshot.
struct ProductPanelTestAccess
{
    static juce::ComboBox& presetBox (ProductPanel& p) { return p.presetBox; }
    static PanicButton& panicButton (ProductPanel& p) { return p.panicButton; }
    static const std::vector<float>& snapshot (ProductPanel& p) { return p.snapshot; }
};

using PanelAccess = ProductPanelTestAccess;

namespace
{
    // The header background and its accent-bar colour, compared exactly against rendered pixels.
    const juce::Colour cream (0xFFF3ECE0);
    const juce::Colour orange (0xFFF77F23);

    // Paints the component and its children at scale 1, so image pixels match component
    // coordinates; painting is also what gives a stage tab its LED rectangle.
    juce::Image render (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    // Images of different sizes are unequal; otherwise every pixel must match.
    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }


    // The value in the parameter's own units; the ID must exist among the processor's parameters.
    float rawValue (ChainProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

    // Sets a 0 to 1 value as a host would; the tests read the editor's controls straight after, so
    // attachments must follow within this call.
    void setNormalised (ChainProcessor& p, const juce::String& id, float value)
    {
        p.parameters.getParameter (id)->setValueNotifyingHost (value);
    }
}

//==============================================================================
TEST (ChainHeader, SpecklesLieAtFixedPlacesAndRepaintIdentically)
{
    ChainHeader header;
    // The header's size inside an editor at its default 1344 x 802, as the layout test shows.
    header.setSize (1344, 95);
    const auto first = render (header);

    // The first speckle covers (158.27, 0.06) to (159.47, 1.26); its neighbour to the left is bare.
    const auto speckled = first.getPixelAt (158, 0);
    // The speckle darkens red and blue more than 2 below the background, while its left neighbour
    // stays exactly background.
    EXPECT_LT (speckled.getRed(), cream.getRed() - 2);
    EXPECT_LT (speckled.getBlue(), cream.getBlue() - 2);
    EXPECT_EQ (first.getPixelAt (157, 0), cream);

    // A second paint gives the same image, so the speckles do not move between repaints.
    EXPECT_TRUE (sameImages (first, render (header)));
}

TEST (ChainHeader, AccentBarTakesTheBottomRowsWithAFloorOfTwoLimitedByTheHeight)
{
    struct Case { int height; int fullRows; };
    // 95 and 20 rows give a two-row bar; a one-row header has room for only one.
    for (const auto c : { Case { 95, 2 }, Case { 20, 2 }, Case { 1, 1 } })
    {
        SCOPED_TRACE (c.height);
        ChainHeader header;
        header.setSize (300, c.height);
        const auto picture = render (header);

        for (int row = c.height - c.fullRows; row < c.height; ++row)
            EXPECT_EQ (picture.getPixelAt (150, row), orange);
        if (c.height > c.fullRows)
        {
            // The row above the bar is not accent-coloured: its green stays above 0xA0, against
            // the accent's 0x7F.
            EXPECT_GT (picture.getPixelAt (150, c.height - c.fullRows - 1).getGreen(), 0xA0);
        }
    }
}

//==============================================================================
TEST (StageTab, BuildsAsAnInertToggle)
{
    ChainHeader::StageTab tab ("WISTREL FX", juce::Colour (0xFFD98B7A));
    // The tab draws its label itself, so the button text stays empty; until painted the LED
    // rectangle is empty, and clicks never toggle the state on their own.
    EXPECT_TRUE (tab.getButtonText().isEmpty());
    EXPECT_EQ (tab.label, "WISTREL FX");
    EXPECT_FALSE (tab.selected);
    EXPECT_TRUE (tab.ledBounds.isEmpty());
    EXPECT_FALSE (tab.onSelect);
    EXPECT_FALSE (tab.getClickingTogglesState());
    EXPECT_EQ (tab.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (StageTab, LedSquareComesFromTheShorterSide)
{
    struct Case { int w, h; juce::Rectangle<float> led; };
    const Case cases[] {
        { 225, 29, { 205.5f, 9.5f, 10.0f, 10.0f } },
        { 20, 40, { 12.8f, 12.8f, 0.0f, 14.4f } },   // narrower than high: the square's side is the width
        { 113, 15, { 103.3f, 5.3f, 4.4f, 4.4f } },
        { 3, 3, { 2.0f, 2.0f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        ChainHeader::StageTab tab ("GORVEL FX", juce::Colour (0xFFD9893A));
        tab.setSize (c.w, c.h);
        // ledBounds is worked out while painting, so the tab must be rendered before it is read.
        render (tab);
        EXPECT_NEAR (tab.ledBounds.getX(), c.led.getX(), 1.0e-4f);
        EXPECT_NEAR (tab.ledBounds.getY(), c.led.getY(), 1.0e-4f);
        EXPECT_NEAR (tab.ledBounds.getWidth(), c.led.getWidth(), 1.0e-4f);
        EXPECT_NEAR (tab.ledBounds.getHeight(), c.led.getHeight(), 1.0e-4f);
    }
}

TEST (StageTab, LedShowsTheBypassAndSelectionShowsInBodyAndLabel)
{
    const juce::Colour body (0xFFD98B7A);
    for (const bool selected : { false, true })
        for (const bool bypassed : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "selected " << selected << ", bypassed " << bypassed);
            ChainHeader::StageTab tab ("WISTREL FX", body);
            tab.setSize (225, 29);
            tab.selected = selected;
            tab.setToggleState (bypassed, juce::dontSendNotification);
            const auto picture = render (tab);

            // LED dot (207, 11, 7, 7); its glow reaches 9 from the centre (210.5, 14.5).
            EXPECT_EQ (picture.getPixelAt (210, 14), juce::Colour (bypassed ? 0xFF553333 : 0xFF6FE36A));
            // x 190 lies outside the glow and x 204 inside it, 6.5 from the LED centre.
            const auto bare = picture.getPixelAt (190, 14), nearLed = picture.getPixelAt (204, 14);
            // The body is opaque only when selected.
            EXPECT_EQ (bare.getAlpha(), selected ? 0xFF : 0x59);
            if (bypassed)
            {
                // A bypassed LED casts no glow, so the pixel near it equals the bare body.
                EXPECT_EQ (nearLed, bare);
            }
            else
            {
                EXPECT_GT (nearLed.getGreen(), bare.getGreen() + 10);
            }

            // The outline is the same either way (row 1 holds only outline); the label is white only when selected.
            const auto outline = picture.getPixelAt (112, 1);
            EXPECT_NEAR (outline.getRed(), 0x2D, 3);
            EXPECT_NEAR (outline.getGreen(), 0x25, 3);
            EXPECT_NEAR (outline.getBlue(), 0x22, 3);
            EXPECT_GT (outline.getAlpha(), 0x80);
            bool whiteText = false;
            // Searches the label area for a pure white pixel.
            for (int y = 2; y < 27; ++y)
                for (int x = 10; x < 90; ++x)
                    whiteText = whiteText || picture.getPixelAt (x, y) == juce::Colours::white;
            EXPECT_EQ (whiteText, selected);
        }
}

TEST (StageTab, ClickOnOrNearTheLedFlipsTheBypassAnywhereElseSelects)
{
    ChainHeader::StageTab tab ("ZELVIK FX", juce::Colour (0xFF7B3A5E));
    tab.setSize (225, 29);
    int selections = 0;
    tab.onSelect = [&] { ++selections; };

    struct Case { float x, y; bool flips; };
    // Checks that each click does exactly one thing: flips the bypass without selecting, or
    // selects without flipping.
    auto clickAt = [&] (const Case& c)
    {
        SCOPED_TRACE (testing::Message() << "(" << c.x << ", " << c.y << ")");
        const bool before = tab.getToggleState();
        const int selectionsBefore = selections;
        tab.clickAt ({ c.x, c.y });
        EXPECT_EQ (tab.getToggleState(), c.flips ? ! before : before);
        EXPECT_EQ (selections, selectionsBefore + (c.flips ? 0 : 1));
    };

    // Never painted: the LED is empty at the origin, so only the top-left 6 x 6 pixels flip.
    for (const auto c : { Case { 0, 0, true }, Case { 5, 5, true }, Case { 6, 5, false }, Case { 100, 14, false } })
        clickAt (c);

    render (tab);   // ledBounds (205.5, 9.5, 10, 10): hit area x 200..221, y 4..25
    // The hit area is the LED grown by 5.5 on each side, edges included: 205.5 - 5.5 = 200 and
    // 215.5 + 5.5 = 221; unpainted, the empty LED at the origin gives -5.5 to 5.5, so 5 flips and
    // 6 selects.
    for (const auto c : { Case { 200, 4, true }, Case { 221, 25, true }, Case { 210, 14, true },
                          Case { 199, 14, false }, Case { 222, 14, false }, Case { 210, 3, false },
                          Case { 210, 26, false }, Case { 20, 14, false } })
        clickAt (c);

    // The framework's click path takes the pointer position.
    tab.setBounds (-1000, -1000, 225, 29);
    // With the tab far off, the pointer cannot be on its LED, so this selects: 2 selections before
    // the paint, 5 after it and this one make 8.
    tab.clicked();
    EXPECT_EQ (selections, 8);
}

TEST (StageTab, ABypassSetFromElsewhereNeitherSelectsNorFlipsBack)
{
    ChainHeader::StageTab tab ("WISTREL FX", juce::Colour (0xFFD98B7A));
    tab.setSize (225, 29);
    render (tab);
    int selections = 0;
    tab.onSelect = [&] { ++selections; };

    // The button attachment sets the toggle with a synchronous click, wherever the pointer is.
    for (const bool bypass : { true, false, true })
    {
        // A synchronous notification runs the button's click path, which must neither select nor
        // flip the state back.
        tab.setToggleState (bypass, juce::sendNotificationSync);
        EXPECT_EQ (tab.getToggleState(), bypass);
        EXPECT_EQ (selections, 0);
    }

    // A user's click afterwards acts on the state shown.
    tab.clickAt ({ 210.0f, 14.0f });
    EXPECT_FALSE (tab.getToggleState());
    tab.clickAt ({ 20.0f, 14.0f });
    EXPECT_EQ (selections, 1);
}

//==============================================================================
namespace
{
    struct ChainEditorTest : ::testing::Test
    {
        // Each test starts with a fresh editor on the fixture's processor.
        void SetUp() override { open(); }

        void open()
        {
            // The old editor goes first, so two editors never exist at once on this processor.
            editor.reset();
            editor = std::make_unique<ChainEditor> (processor);
        }

        // Returns the visible panel's slot, or -1, checking on the way that each tab's selected
        // mark matches its panel and that no second panel is visible.
        int shownStage() const
        {
            int shown = -1;
            for (int s = 0; s < numChainSlots; ++s)
            {
                const bool visible = editor->panels[(size_t) s]->isVisible();
                EXPECT_EQ (editor->tabs[(size_t) s]->selected, visible) << "slot " << s;
                if (visible)
                {
                    EXPECT_EQ (shown, -1) << "two panels shown";
                    shown = s;
                }
            }
            return shown;
        }

        juce::ComboBox& presetBox (int slot) { return PanelAccess::presetBox (*editor->panels[(size_t) slot]); }

        // The program box as the user picks an item.
        void pickProgram (int index) { editor->programBox.setSelectedId (index + 1, juce::sendNotificationSync); }

        // Declared before editor, so the editor built on it is destroyed first.
        ChainProcessor processor;
        std::unique_ptr<ChainEditor> editor;
    };

}

TEST_F (ChainEditorTest, OpensAtItsDefaultSizeWithLimitsAndAFixedRatio)
{
    // Default 1344 x 802; the limits are half and twice that, and the ratio stays fixed.
    EXPECT_EQ (editor->getWidth(), 1344);
    EXPECT_EQ (editor->getHeight(), 802);
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 672);
    EXPECT_EQ (constrainer->getMinimumHeight(), 401);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2688);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1604);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1344.0 / 802.0);
    EXPECT_TRUE (editor->isTicking());
}

TEST_F (ChainEditorTest, LayoutAtTheWorkedSizes)
{
    using RF = juce::Rectangle<float>;
    using RI = juce::Rectangle<int>;
    struct Case
    {
        int w, h, headerHeight;
        RF title, subtitle, logo;
        RI tabs[3], order, program;
    };
    // At 672 x 401 every length is halved and at 2688 x 1604 doubled: tab 0 moves from x 460 to
    // 230 or 920, the header from 95 rows to 48 or 190.
    const Case cases[] {
        { 1344, 802, 95, { 14.25f, 11.4f, 415.02f, 44.764f }, { 14.25f, 56.164f, 415.02f, 27.436f },
          { 1193.3136f, 19.0f, 139.2864f, 57.0f },
          { { 460, 21, 225, 29 }, { 700, 21, 225, 29 }, { 940, 21, 225, 29 } }, { 460, 53, 345, 21 }, { 820, 53, 345, 21 } },
        // 47.5 rounds to the even 48.
        { 672, 401, 48, { 7.2f, 5.76f, 207.36f, 22.6176f }, { 7.2f, 28.3776f, 207.36f, 13.8624f },
          { 596.7168f, 9.6f, 69.5232f, 28.8f },
          { { 230, 11, 113, 15 }, { 350, 11, 113, 15 }, { 470, 11, 113, 15 } }, { 230, 27, 173, 11 }, { 410, 27, 173, 11 } },
        { 2688, 1604, 190, { 28.5f, 22.8f, 830.04f, 89.528f }, { 28.5f, 112.328f, 830.04f, 54.872f },
          { 2386.6272f, 38.0f, 278.5728f, 114.0f },
          { { 920, 42, 451, 59 }, { 1400, 42, 451, 59 }, { 1880, 42, 451, 59 } }, { 920, 106, 691, 42 }, { 1640, 106, 691, 42 } },
    };

    auto expectNear = [] (RF actual, RF expected)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 2.0e-3f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 2.0e-3f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 2.0e-3f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 2.0e-3f);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        editor->setSize (c.w, c.h);
        EXPECT_EQ (editor->header.getBounds(), RI (0, 0, c.w, c.headerHeight));
        // Every panel, shown or not, fills the area under the header.
        for (auto& panel : editor->panels)
            EXPECT_EQ (panel->getBounds(), RI (0, c.headerHeight, c.w, c.h - c.headerHeight));

        expectNear (editor->header.titleArea, c.title);
        expectNear (editor->header.subtitleArea, c.subtitle);
        expectNear (editor->header.logoArea, c.logo);
        for (int s = 0; s < 3; ++s)
        {
            EXPECT_EQ (editor->tabs[(size_t) s]->getBounds(), c.tabs[s]);
            // The tabs and both boxes are the header's children, so they move with it.
            EXPECT_EQ (editor->tabs[(size_t) s]->getParentComponent(), &editor->header);
        }
        EXPECT_EQ (editor->orderBox.getBounds(), c.order);
        EXPECT_EQ (editor->programBox.getBounds(), c.program);
        EXPECT_EQ (editor->orderBox.getParentComponent(), &editor->header);
        EXPECT_EQ (editor->programBox.getParentComponent(), &editor->header);
    }

}

TEST_F (ChainEditorTest, AnySizeKeepsHeaderAndPanelsAtOneScaleCentred)
{
    // Sizes off the editor's ratio, as hosts that ignore it give them: the header and the panels
    // keep their proportions at the smaller scale, centred; the margins are the editor's own.
    using RI = juce::Rectangle<int>;
    struct Case { int w, h; RI header, panels; };
    // At 672 x 354 the scale is min (672/1344, 354/802), about 0.441: a 593-wide layout centred at
    // x 39 with a 42-row header; at 1344 x 1000 the 802-high layout is centred at y 99.
    const Case cases[] {
        { 672, 354, { 39, 0, 593, 42 }, { 39, 42, 593, 312 } },       // too wide
        { 1344, 1000, { 0, 99, 1344, 95 }, { 0, 194, 1344, 707 } },   // too high
        { 1344, 300, { 420, 0, 503, 36 }, { 420, 36, 503, 264 } },     // far too wide
    };

    // Installed before the editor goes onto the bare X server as a real window.
    ignoreXErrors();
    editor->setTopLeftPosition (3000, 3000);   // off screen, away from the host tests' windows
    editor->addToDesktop (0);
    editor->setVisible (true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        editor->setSize (c.w, c.h);
        EXPECT_EQ (editor->header.getBounds(), c.header);
        for (auto& panel : editor->panels)
            EXPECT_EQ (panel->getBounds(), c.panels);

        // The tabs sit in the header as at the ratio-kept size of the same width.
        const float s = (float) c.header.getWidth() / 1344.0f;
        EXPECT_NEAR ((float) editor->tabs[1]->getX(), 700.0f * s, 1.0f);
        EXPECT_NEAR ((float) editor->programBox.getBottom(), 74.0f * s, 1.0f);

        const auto picture = render (*editor);
        // The margins outside the scaled layout are painted in the editor's dark colour, sampled
        // halfway across each margin.
        EXPECT_EQ (picture.getPixelAt (c.header.getX() + 1, c.header.getY() + 1), cream);
        if (c.header.getX() > 0)
        {
            EXPECT_EQ (picture.getPixelAt (c.header.getX() / 2, c.h / 2), juce::Colour (0xFF2D2522));
        }
        if (c.header.getY() > 0)
        {
            EXPECT_EQ (picture.getPixelAt (c.w / 2, c.header.getY() / 2), juce::Colour (0xFF2D2522));
        }
    }
    // Taken off the desktop so no window outlives the test.
    editor->removeFromDesktop();
}

TEST_F (ChainEditorTest, ExactlyOneStageIsShownAndANewEditorStartsAtTheFirst)
{
    // A new editor shows the first stage.
    EXPECT_EQ (shownStage(), 0);
    for (const int s : { 2, 1, 0, 2 })
    {
        editor->selectStage (s);
        EXPECT_EQ (shownStage(), s);
    }

    // A tab's own selection path, as a click outside its LED takes it.
    editor->tabs[1]->onSelect();
    EXPECT_EQ (shownStage(), 1);

    // A reopened editor starts at the first stage again, whatever the last one showed.
    open();
    EXPECT_EQ (shownStage(), 0);
}

TEST_F (ChainEditorTest, OpensNormallyWhileSlotsAreBypassed)
{
    for (const int bypassedSlot : { 0, 1, 2 })
    {
        SCOPED_TRACE (bypassedSlot);
        for (int s = 0; s < 3; ++s)
            setNormalised (processor, juce::String (slotParamPrefixes[(size_t) s]) + "bypass", s == bypassedSlot ? 1.0f : 0.0f);
        open();
        // The tabs take the bypass states at construction without another stage being selected.
        EXPECT_EQ (shownStage(), 0);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ (editor->tabs[(size_t) s]->getToggleState(), s == bypassedSlot);
    }
}

TEST_F (ChainEditorTest, TabsFollowTheSlotBypassesWithoutChangingTheShownStage)
{
    editor->selectStage (2);
    for (int s = 0; s < 3; ++s)
    {
        const auto id = juce::String (slotParamPrefixes[(size_t) s]) + "bypass";
        // Each bypass reaches only its own tab, and the shown stage stays 2 throughout.
        setNormalised (processor, id, 1.0f);
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (editor->tabs[(size_t) t]->getToggleState(), t == s);
        setNormalised (processor, id, 0.0f);
        EXPECT_FALSE (editor->tabs[(size_t) s]->getToggleState());
    }

    // "Hollow Skin" switches the squash slot off.
    pickProgram (5);
    // Program index 5 bypasses slot 1 only, and loading it leaves the shown stage alone.
    EXPECT_FALSE (editor->tabs[0]->getToggleState());
    EXPECT_TRUE (editor->tabs[1]->getToggleState());
    EXPECT_FALSE (editor->tabs[2]->getToggleState());
    EXPECT_EQ (shownStage(), 2);
}

TEST_F (ChainEditorTest, HeaderControlsKeepNoKeyboardFocus)
{
    // Return on a focused tab would act at the pointer's position, arrows on a focused box load programs.
    for (auto& tab : editor->tabs)
        EXPECT_FALSE (tab->getWantsKeyboardFocus());
    for (auto* box : { &editor->orderBox, &editor->programBox })
    {
        // Neither box takes focus by itself or through a click.
        EXPECT_FALSE (box->getWantsKeyboardFocus());
        EXPECT_FALSE (box->getMouseClickGrabsKeyboardFocus());
    }
}

TEST_F (ChainEditorTest, ClickOnATabsLedSwitchesItsSlotAndElsewhereShowsItsStage)
{
    render (*editor);   // the tabs learn their LED rectangles
    // At 1344 wide the tabs are 225 x 29, so the LED lies at the same tab-local place as in the
    // StageTab tests.
    auto& tab = *editor->tabs[1];

    tab.clickAt ({ 210.0f, 14.0f });
    // Slot 1's LED switches z_bypass alone, while the shown stage stays 0.
    EXPECT_EQ (rawValue (processor, "z_bypass"), 1.0f);
    EXPECT_EQ (rawValue (processor, "w_bypass"), 0.0f);
    EXPECT_EQ (shownStage(), 0);

    tab.clickAt ({ 210.0f, 14.0f });
    EXPECT_EQ (rawValue (processor, "z_bypass"), 0.0f);

    // A click away from the LED shows the stage and leaves the bypass as it was.
    tab.clickAt ({ 60.0f, 14.0f });
    EXPECT_EQ (shownStage(), 1);
    EXPECT_EQ (rawValue (processor, "z_bypass"), 0.0f);
}

TEST_F (ChainEditorTest, BoxesListOrdersAndProgramsAndFollowTheirSources)
{
    ASSERT_EQ (editor->orderBox.getNumItems(), 6);
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ (editor->orderBox.getItemText (k), chainOrderNames[(size_t) k]);
        EXPECT_EQ (editor->orderBox.getItemId (k), k + 1);
    }

    ASSERT_EQ (editor->programBox.getNumItems(), 7);
    for (int j = 0; j < 7; ++j)
    {
        EXPECT_EQ (editor->programBox.getItemText (j), juce::String (chainPrograms[(size_t) j].name).toUpperCase());
        EXPECT_EQ (editor->programBox.getItemId (j), j + 1);
    }
    EXPECT_EQ (editor->programBox.getItemText (2), "PLUM IN A BOTTLE");
    // The first program is selected on opening.
    EXPECT_EQ (editor->programBox.getSelectedId(), 1);

    // The order box is attached both ways.
    setNormalised (processor, "order", 3.0f / 5.0f);
    // Six orders map indices 0 to 5 onto 0 to 1, so 3/5 is index 3, item ID 4; item ID 6 sets
    // index 5.
    EXPECT_EQ (editor->orderBox.getSelectedId(), 4);
    editor->orderBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (processor, "order"), 5.0f);

    const auto tip = juce::String::fromUTF8 ("Klick: Effekt anzeigen  \xc2\xb7  LED: an/aus");
    // length counts characters, so the two-byte escape must be read as one UTF-8 character.
    EXPECT_EQ (tip.length(), 38);
    for (auto& tab : editor->tabs)
        EXPECT_EQ (tab->getTooltip(), tip);
    EXPECT_EQ (editor->orderBox.getTooltip(), "Reihenfolge der Effekte");
    EXPECT_EQ (editor->programBox.getTooltip(), "Chain-Preset");

    // The boxes draw with the editor's look; the header and tabs keep the default one.
    EXPECT_EQ (&editor->orderBox.getLookAndFeel(), editor->lookAndFeel.get());
    EXPECT_EQ (&editor->programBox.getLookAndFeel(), editor->lookAndFeel.get());
    EXPECT_NE (&editor->tabs[0]->getLookAndFeel(), editor->lookAndFeel.get());
}

TEST_F (ChainEditorTest, ProgramBoxFollowsTheProcessorWithoutLoadingAgain)
{
    processor.setCurrentProgram (4);
    // The box catches up with the processor only on a tick.
    EXPECT_EQ (editor->programBox.getSelectedId(), 1);   // until the next tick

    // A hand edit after the program change survives the tick: nothing is loaded again.
    setNormalised (processor, "w_cutoff1", 0.123f);
    editor->tick();
    // The tick shows program 4 as item 5 without loading it again, so the edit to w_cutoff1 stays.
    EXPECT_EQ (editor->programBox.getSelectedId(), 5);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_NEAR (processor.parameters.getParameter ("w_cutoff1")->getValue(), 0.123f, 1.0e-6f);

    // Picking the program already shown loads nothing either.
    pickProgram (4);
    // Item 5 is already selected, so picking it again brings no change and nothing reloads.
    EXPECT_NEAR (processor.parameters.getParameter ("w_cutoff1")->getValue(), 0.123f, 1.0e-6f);

    // A slot preset chosen in a panel leaves the box naming the last chain program.
    editor->slotPresets[1].setCurrentPreset (0);
    editor->tick();
    // A slot preset is not a chain program, so the box keeps naming program 4.
    EXPECT_EQ (editor->programBox.getSelectedId(), 5);
}

TEST_F (ChainEditorTest, APickedProgramLoadsEvenWhenATickComesFirst)
{
    // A pick sets the box's ID at once and sends the change message later; the 100 ms tick in between
    // must not put the box back, or the message would load the old program over everything again.
    processor.setCurrentProgram (2);
    // The box now shows program 2 as item 3.
    editor->tick();

    for (const int pick : { 4, 0, 6 })
    {
        SCOPED_TRACE (pick);
        editor->programBox.setSelectedId (pick + 1, juce::sendNotificationAsync);
        editor->tick();
        // The tick ran before the pending change message, and the box still holds the pick.
        EXPECT_EQ (editor->programBox.getSelectedId(), pick + 1);
        // Gives the message loop 30 ms to deliver the change, which loads the program.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_EQ (processor.getCurrentProgram(), pick);

        // A hand edit after the load survives the following ticks.
        setNormalised (processor, "g_mix", 0.321f);
        editor->tick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        // Later ticks and messages must not reload the program over the edit to g_mix.
        EXPECT_NEAR (processor.parameters.getParameter ("g_mix")->getValue(), 0.321f, 1.0e-6f);
    }
    // After the last pick, 6, the order parameter holds that program's order.
    EXPECT_EQ (rawValue (processor, "order"), (float) chainPrograms[6].orderIndex);
}

TEST_F (ChainEditorTest, PickingAProgramLoadsItAndRefreshesEveryPanelsPresetBox)
{
    // "Deep Pressure": slot presets 2, 5, 4, order 3.
    pickProgram (4);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_EQ (rawValue (processor, "order"), 3.0f);

    const int expected[] { 2, 5, 4 };
    for (int s = 0; s < 3; ++s)
    {
        SCOPED_TRACE (s);
        // Each panel's preset box shows the slot preset's index + 1 and its upper-cased name.
        EXPECT_EQ (presetBox (s).getSelectedId(), expected[s] + 1);
        EXPECT_EQ (presetBox (s).getText(),
                   juce::String (getSlotFactoryPresets (s)[(size_t) expected[s]].name).toUpperCase());
    }
    EXPECT_EQ (presetBox (1).getText(), "DAMSON DUB");
}

TEST_F (ChainEditorTest, EachPanelsPanicResetsOnlyItsOwnSlot)
{
    for (int s = 0; s < 3; ++s)
    {
        SCOPED_TRACE (s);
        for (int e = 0; e < 3; ++e)
            processor.engineForSlot (e).resetRequested.store (false);

        // Requests were cleared first, so each round sees only its own panel's click.
        auto& panic = PanelAccess::panicButton (*editor->panels[(size_t) s]);
        ASSERT_TRUE (panic.onClick);
        // Only this slot's engine may be flagged for reset.
        panic.onClick();

        for (int e = 0; e < 3; ++e)
            EXPECT_EQ (processor.engineForSlot (e).resetRequested.load(), e == s);
    }
}

TEST_F (ChainEditorTest, OnlyTheShownPanelPolls)
{
    ignoreXErrors();
    editor->setTopLeftPosition (3000, 3000);   // off screen, away from the host tests' windows
    editor->addToDesktop (0);
    editor->setVisible (true);
    // The polling checks below need an editor that is showing.
    ASSERT_TRUE (editor->isShowing());

    auto tickAll = [&]
    {
        for (auto& panel : editor->panels)
            panel->tick();
    };

    // Every slot moves to preset 3; only a panel that polls will show item 4.
    for (int s = 0; s < 3; ++s)
        editor->slotPresets[(size_t) s].setCurrentPreset (3);
    tickAll();
    EXPECT_EQ (presetBox (0).getSelectedId(), 4);
    EXPECT_EQ (presetBox (1).getSelectedId(), 1);
    EXPECT_EQ (presetBox (2).getSelectedId(), 1);
    // Only the shown panel takes its 1024-value snapshot; the hidden ones stay empty.
    EXPECT_EQ (PanelAccess::snapshot (*editor->panels[0]).size(), 1024u);
    EXPECT_TRUE (PanelAccess::snapshot (*editor->panels[1]).empty());
    EXPECT_TRUE (PanelAccess::snapshot (*editor->panels[2]).empty());

    // A hidden panel does not tick and keeps no tooltip window; the pointer is elsewhere, so the
    // shown one keeps none either.
    auto awake = [&] (int s)
    {
        const auto& panel = *editor->panels[(size_t) s];
        EXPECT_FALSE (panel.hasTooltipWindow()) << "stage " << s;
        return panel.isTicking();
    };
    EXPECT_TRUE (awake (0));
    EXPECT_FALSE (awake (1));
    EXPECT_FALSE (awake (2));

    // Switching stage moves the polling to panel 2, while panel 1 keeps its old item 1.
    editor->selectStage (2);
    tickAll();
    EXPECT_EQ (presetBox (1).getSelectedId(), 1);
    EXPECT_EQ (presetBox (2).getSelectedId(), 4);
    EXPECT_FALSE (awake (0));
    EXPECT_TRUE (awake (2));

    // The pointer over the header: the shown panel's tooltip window serves the header's tips too.
    auto pointerAt = [&] (juce::Point<int> at)
    {
        // A mouse move with no buttons at an editor point, through the editor's peer, as the
        // window system would send it.
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), {},
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    // Over the program box, which lives in the header and in no panel.
    pointerAt (editor->getLocalPoint (&editor->programBox, editor->programBox.getLocalBounds().getCentre()));
    EXPECT_TRUE (editor->panels[2]->hasTooltipWindow());
    editor->selectStage (1);
    // The tooltip window moves to the newly shown panel at once.
    EXPECT_TRUE (editor->panels[1]->hasTooltipWindow());
    EXPECT_FALSE (editor->panels[2]->hasTooltipWindow());
    // Outside the window; after the next ticks the shown panel keeps no tooltip window.
    pointerAt ({ -40, -40 });
    tickAll();
    EXPECT_FALSE (editor->panels[1]->hasTooltipWindow());

    editor->removeFromDesktop();
}

TEST_F (ChainEditorTest, EveryStageDraws)
{
    // Each stage shows its own panel under the same header.
    std::vector<juce::Image> pictures;
    for (int s = 0; s < 3; ++s)
    {
        editor->selectStage (s);
        pictures.push_back (render (*editor));
    }
    // Neighbouring stages must differ, so each shows its own panel.
    EXPECT_FALSE (sameImages (pictures[0], pictures[1]));
    EXPECT_FALSE (sameImages (pictures[1], pictures[2]));
    // Row 94 is the last of the 95-row header, inside the accent bar.
    EXPECT_EQ (pictures[0].getPixelAt (5, 94), orange);   // the header's accent bar
    // The panel area is painted, not left transparent black.
    EXPECT_NE (pictures[0].getPixelAt (600, 400), juce::Colour());
}
