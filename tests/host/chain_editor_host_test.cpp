// The chain's editor as a VST3 host opens it: default size, host resizing within the limits at the
// chain's ratio, a drawn header and stage panel, stages switched and a slot bypassed by real pointer
// clicks, and closing, also while audio runs. Set HV_SNAPSHOT_DIR to keep the grabbed pictures as PNGs.

#include "HostHarness.h"
#include "EditorHostSupport.h"

#include "EngineHarness.h"
#include "hosting/PointerClick.h"
#include "hosting/ScreenGrab.h"
#include "panel/PanelImages.h"
#include "panel/PanelLayout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace hosttest;

namespace
{
    const PanelLayout* const stageLayouts[] { &wistrelPanelLayout, &zelvikPanelLayout, &gorvelPanelLayout };

    // At the default size 1344 x 802: the header's height and the stage tabs' rectangles.
    constexpr int headerHeight = 95;
    juce::Rectangle<int> tabBounds (int stage) { return { 460 + 240 * stage, 21, 225, 29 }; }

    // Mean absolute difference per colour channel between the picture below the header and a stage's
    // background stretched to that size: small when that stage's panel is drawn.
    float differenceFromStage (const juce::Image& picture, int stage)
    {
        const int height = picture.getHeight() - headerHeight;
        if (height <= 0)
            return 255.0f;
        const auto background = loadPanelImage (stageLayouts[stage]->backgroundImage)
                                    .rescaled (picture.getWidth(), height, juce::Graphics::mediumResamplingQuality);
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < height; y += 3)
            for (int x = 0; x < picture.getWidth(); x += 3)
            {
                const auto a = picture.getPixelAt (x, y + headerHeight), b = background.getPixelAt (x, y);
                sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                     + std::abs (a.getBlue() - b.getBlue());
                count += 3;
            }
        return count > 0 ? (float) (sum / count) : 255.0f;
    }

    // The stage whose panel the picture shows, or -1 when it shows none of them.
    int shownStage (const juce::Image& picture)
    {
        int best = -1;
        float bestDifference = 40.0f;
        for (int stage = 0; stage < 3; ++stage)
            if (const float d = differenceFromStage (picture, stage); d < bestDifference)
            {
                best = stage;
                bestDifference = d;
            }
        return best;
    }

    // How far the header strip above the tabs is from its cream colour, per channel.
    float headerDifferenceFromCream (const juce::Image& picture)
    {
        const juce::Colour cream (0xFFF3ECE0);
        double sum = 0.0;
        int count = 0;
        for (int y = 2; y < 18; y += 2)
            for (int x = 450; x < 1180; x += 3)
            {
                const auto p = picture.getPixelAt (x, y);
                sum += std::abs (p.getRed() - cream.getRed()) + std::abs (p.getGreen() - cream.getGreen())
                     + std::abs (p.getBlue() - cream.getBlue());
                count += 3;
            }
        return count > 0 ? (float) (sum / count) : 255.0f;
    }

    // Waits until the plug-in has painted the expected stage into the window; returns the last picture.
    juce::Image waitForStage (OpenEditor& open, int stage, const juce::String& snapshotName)
    {
        juce::Image picture;
        for (int attempt = 0; attempt < 30; ++attempt)
        {
            pumpMessages (100);
            picture = open.grab();
            if (picture.isValid() && shownStage (picture) == stage)
                break;
        }

        keepSnapshotIfAsked (picture, snapshotName);
        return picture;
    }


    class ChainEditorHost : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! displayCanBeOpened())
                HV_SKIP_OUTSIDE_CI (noDisplayMessage);
            plugin = loadBundle (bundleOfModule (HV_MODULE_HOLLVANECHAIN));
            ASSERT_TRUE (prepare (*plugin, 48000.0, 512));
        }

        void TearDown() override { plugin.reset(); }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };
}

TEST_F (ChainEditorHost, OpensAtDefaultSizeShowingTheHeaderAndTheFirstStage)
{
    ASSERT_TRUE (plugin->hasEditor());
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    EXPECT_EQ (open.editor->getWidth(), 1344);
    EXPECT_EQ (open.editor->getHeight(), 802);

    const auto picture = waitForStage (open, 0, "Hollvane Chain idle");
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (shownStage (picture), 0);
    EXPECT_LT (differenceFromStage (picture, 0), 40.0f);
    EXPECT_LT (headerDifferenceFromCream (picture), 12.0f);

    // An empty window of the same size shows no stage and no header.
    juce::Image blank (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);
    EXPECT_EQ (shownStage (blank), -1);
    EXPECT_GT (headerDifferenceFromCream (blank), 100.0f);
}

TEST_F (ChainEditorHost, ClicksOnTheTabsSwitchStagesAndOnAnLedTheSlotsBypass)
{
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    ASSERT_EQ (shownStage (waitForStage (open, 0, "Hollvane Chain stage 0")), 0);

    for (const int stage : { 2, 1, 0 })
    {
        SCOPED_TRACE (stage);
        if (! open.click (tabBounds (stage).getPosition() + juce::Point<int> (60, 14)))
            HV_SKIP_OUTSIDE_CI ("no XTest pointer on this display");
        EXPECT_EQ (shownStage (waitForStage (open, stage, "Hollvane Chain stage " + juce::String (stage))), stage);
    }

    // Selecting stages changes no parameter.
    for (const auto* id : { "w_bypass", "z_bypass", "g_bypass" })
        EXPECT_EQ (readStoredState (*plugin)[id], 0.0) << id;

    // The LED of the squash tab (its rectangle (205.5, 9.5, 10, 10) in the tab) switches that slot alone,
    // and the stage shown stays.
    const auto led = tabBounds (1).getPosition() + juce::Point<int> (210, 14);
    ASSERT_TRUE (open.click (led));
    pumpUntil ([&] { return readStoredState (*plugin)["z_bypass"] == 1.0; }, 10000);
    auto stored = readStoredState (*plugin);
    EXPECT_EQ (stored["z_bypass"], 1.0);
    EXPECT_EQ (stored["w_bypass"], 0.0);
    EXPECT_EQ (stored["g_bypass"], 0.0);
    EXPECT_EQ (shownStage (waitForStage (open, 0, "Hollvane Chain zelvik bypassed")), 0);

    ASSERT_TRUE (open.click (led));
    pumpUntil ([&] { return readStoredState (*plugin)["z_bypass"] == 0.0; }, 10000);
    EXPECT_EQ (readStoredState (*plugin)["z_bypass"], 0.0);
}

TEST_F (ChainEditorHost, ProgramsPickedWithThePointerLoadWhatWasPickedAndKeysThenChangeNothing)
{
    // The 100 ms program-box timer runs while the menu is open and the change message is on its way:
    // each pick must load what was picked, never the program shown before it.
    EditorAudioRunner audio (*plugin, 13);
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    waitForStage (open, 0, "Hollvane Chain programs");

    // At 1344 x 802 the program box is (820, 53, 345, 21).
    for (const int pick : { 4, 2, 6, 0, 5, 3, 1 })
    {
        SCOPED_TRACE (pick);
        if (! pickFromBox (*plugin, open, { 820, 53, 345, 21 }, pick))
            HV_SKIP_OUTSIDE_CI ("no XTest pointer on this display");
        EXPECT_EQ (readStoredState (*plugin).program, pick);
    }

    // Then a click on a tab, and keys: no box or tab has kept the keyboard.
    ASSERT_TRUE (open.click (tabBounds (1).getPosition() + juce::Point<int> (60, 14)));
    expectKeysChangeNothing (*plugin, open);
}

TEST_F (ChainEditorHost, HostResizingStaysWithinTheLimitsAtTheChainRatio)
{
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);

    expectResizingKeepsTheLimits (open, 2688, 1604);
    EXPECT_EQ (shownStage (waitForStage (open, 0, "Hollvane Chain resized")), 0);
}

TEST_F (ChainEditorHost, OpensSwitchesResizesAndClosesWhileAudioRuns)
{
    EditorAudioRunner audio (*plugin, 9);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        OpenEditor open (*plugin);
        ASSERT_NE (open.editor, nullptr);
        EXPECT_EQ (open.editor->getWidth(), 1344);

        if (round < 2)
        {
            // Every new editor starts at the first stage, whatever the last one showed.
            EXPECT_EQ (shownStage (waitForStage (open, 0, "Hollvane Chain running " + juce::String (round))), 0);
            if (open.click (tabBounds (2).getPosition() + juce::Point<int> (60, 14)))
            {
                EXPECT_EQ (shownStage (waitForStage (open, 2, "Hollvane Chain running gorvel")), 2);
            }
        }

        open.resizeTo (2016, 1203);
        open.resizeTo (800, 477);
    }

    const int blocksWithEditors = audio.blocks.load();
    pumpMessages (100);
    audio.finish();

    EXPECT_GT (blocksWithEditors, 20);
    EXPECT_GT (audio.blocks.load(), blocksWithEditors);   // still processing after the last close
    EXPECT_EQ (audio.nonFinite.load(), 0);
}
