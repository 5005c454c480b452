// The single plug-ins' editors as a VST3 host opens them: default size, host resizing within the
// limits at the design's ratio, a drawn panel, and closing, also while audio runs.
// Set HV_SNAPSHOT_DIR to keep each grabbed editor picture as a PNG.

#include "HostHarness.h"
#include "EditorHostSupport.h"
#include "ScreenGrab.h"

#include "EngineHarness.h"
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
    struct EditorCase
    {
        const char* product;
        const char* module;
        const PanelLayout* layout;
    };

    const EditorCase editorCases[] {
        { "Gorvel FX", HV_MODULE_GORVELFX, &gorvelPanelLayout },
        { "Wistrel FX", HV_MODULE_WISTRELFX, &wistrelPanelLayout },
        { "Zelvik FX", HV_MODULE_ZELVIKFX, &zelvikPanelLayout },
    };

    void PrintTo (const EditorCase& c, std::ostream* os) { *os << c.product; }


    // Mean absolute difference per colour channel between the picture and the effect's background
    // stretched to the same size: small when the panel is drawn, large for an empty window.
    float differenceFromBackground (const juce::Image& picture, const PanelLayout& layout)
    {
        const auto background = loadPanelImage (layout.backgroundImage)
                                    .rescaled (picture.getWidth(), picture.getHeight(), juce::Graphics::mediumResamplingQuality);
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < picture.getHeight(); y += 3)
            for (int x = 0; x < picture.getWidth(); x += 3)
            {
                const auto a = picture.getPixelAt (x, y), b = background.getPixelAt (x, y);
                sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                     + std::abs (a.getBlue() - b.getBlue());
                count += 3;
            }
        return count > 0 ? (float) (sum / count) : 255.0f;
    }

    // Waits until the plug-in has painted its panel into the window; returns the last picture.
    juce::Image grabDrawnEditor (OpenEditor& open, const PanelLayout& layout, const juce::String& snapshotName)
    {
        juce::Image picture;
        for (int attempt = 0; attempt < 30; ++attempt)
        {
            pumpMessages (100);
            picture = open.grab();
            if (picture.isValid() && differenceFromBackground (picture, layout) < 40.0f)
                break;
        }

        keepSnapshotIfAsked (picture, snapshotName);
        return picture;
    }


    class EditorHost : public ::testing::TestWithParam<EditorCase>
    {
    protected:
        void SetUp() override
        {
            if (! displayCanBeOpened())
                GTEST_SKIP() << noDisplayMessage;
            plugin = loadBundle (bundleOfModule (GetParam().module));
            ASSERT_TRUE (prepare (*plugin, 48000.0, 512));
        }

        void TearDown() override { plugin.reset(); }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };
}

TEST_P (EditorHost, OpensAtDefaultSizeAndShowsItsPanel)
{
    ASSERT_TRUE (plugin->hasEditor());
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    EXPECT_EQ (open.editor->getWidth(), 1344);
    EXPECT_EQ (open.editor->getHeight(), 707);

    const auto picture = grabDrawnEditor (open, *GetParam().layout, juce::String (GetParam().product) + " idle");
    ASSERT_TRUE (picture.isValid());
    EXPECT_LT (differenceFromBackground (picture, *GetParam().layout), 40.0f);

    // An empty window of the same size is far from the panel's picture.
    juce::Image blank (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);
    EXPECT_GT (differenceFromBackground (blank, *GetParam().layout), 40.0f);
}

TEST_P (EditorHost, HostResizingStaysWithinTheLimitsAtTheDesignRatio)
{
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);

    expectResizingKeepsTheLimits (open, 2688, 1414);
    const auto picture = grabDrawnEditor (open, *GetParam().layout, juce::String (GetParam().product) + " resized");
    EXPECT_LT (differenceFromBackground (picture, *GetParam().layout), 40.0f);
}

TEST_P (EditorHost, OpensResizesAndClosesWhileAudioRuns)
{
    EditorAudioRunner audio (*plugin, 5);

    for (int round = 0; round < 3; ++round)
    {
        OpenEditor open (*plugin);
        ASSERT_NE (open.editor, nullptr);
        EXPECT_EQ (open.editor->getWidth(), 1344);

        if (round == 0)
        {
            // The meters, LEDs and screens of a running engine.
            const auto picture = grabDrawnEditor (open, *GetParam().layout, juce::String (GetParam().product) + " running");
            EXPECT_LT (differenceFromBackground (picture, *GetParam().layout), 40.0f);
        }

        open.resizeTo (2016, 1061);
        open.resizeTo (800, 421);
    }

    const int blocksWithEditors = audio.blocks.load();
    pumpMessages (100);
    audio.finish();

    EXPECT_GT (blocksWithEditors, 20);
    EXPECT_GT (audio.blocks.load(), blocksWithEditors);   // still processing after the last close
    EXPECT_EQ (audio.nonFinite.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (SinglePlugins, EditorHost, ::testing::ValuesIn (editorCases),
                          [] (const auto& info) { return juce::String (info.param.product).removeCharacters (" ").toStdString(); });
