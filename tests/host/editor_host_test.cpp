// The single plug-ins' editors as a VST3 host opens them: default size, host resizing within the
// limits at the design's ratio, a drawn panel, preset picks, fader presses and keys by the real
// pointer and keyboard, and closing, also while audio runs.
// Set HV_SNAPSHOT_DIR to keep each grabbed editor picture as a PNG.

#include "HostHarness.h"
#include "EditorHostSupport.h"

#include "EngineHarness.h"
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
                HV_SKIP_OUTSIDE_CI (noDisplayMessage);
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

TEST_P (EditorHost, PresetsPickedWithThePointerLoadWhatWasPickedAndArrowKeysThenChangeNothing)
{
    // The 33 ms panel timer runs while the menu is open and while its change message is on its way:
    // every pick must load what was picked, and the box must not keep the keyboard afterwards.
    EditorAudioRunner audio (*plugin, 11);
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    grabDrawnEditor (open, *GetParam().layout, juce::String (GetParam().product) + " presets");

    // At 1344 x 707 the box is its layout rectangle halved.
    const auto r = GetParam().layout->presetBoxRect;
    const juce::Rectangle<int> box (r.getX() / 2, r.getY() / 2, r.getWidth() / 2, r.getHeight() / 2);

    for (const int pick : { 3, 1, 5, 0, 7, 2, 6, 4 })
    {
        const int index = pick % plugin->getNumPrograms();
        SCOPED_TRACE (index);
        if (! pickFromBox (*plugin, open, box, index))
            HV_SKIP_OUTSIDE_CI ("no XTest pointer on this display");
        EXPECT_EQ (readStoredState (*plugin).program, index);
    }

    expectKeysChangeNothing (*plugin, open);
}

TEST_P (EditorHost, APressOnAFaderThumbKeepsItsValueAndADragMovesTheThumbWithThePointer)
{
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    grabDrawnEditor (open, *GetParam().layout, juce::String (GetParam().product) + " faders");

    // Output at 0 dB of -36..+12, ceiling at -0.3 dB of -24..0, at half size.
    const auto& layout = *GetParam().layout;
    const auto thumbSize = [] (const char* image) { return loadPanelImage (image).getBounds().toFloat() * 0.5f; };
    struct Fader { const char* id; juce::Rectangle<float> area; juce::Rectangle<float> thumb; bool vertical; double minimum, maximum; };
    const Fader faders[] {
        { "output", layout.outputFaderRect.toFloat() * 0.5f, thumbSize (layout.outputThumbImage), false, -36.0, 12.0 },
        { "ceiling", layout.ceilingFaderRect.toFloat() * 0.5f, thumbSize (layout.ceilingThumbImage), true, -24.0, 0.0 },
    };

    for (const auto& f : faders)
    {
        SCOPED_TRACE (f.id);
        const double value = readStoredState (*plugin)[f.id];
        const double p = (value - f.minimum) / (f.maximum - f.minimum);
        const float travel = f.vertical ? f.area.getHeight() - f.thumb.getHeight() : f.area.getWidth() - f.thumb.getWidth();
        const auto centre = f.vertical
            ? juce::Point<float> (f.area.getCentreX(), f.area.getBottom() - f.thumb.getHeight() / 2.0f - travel * (float) p)
            : juce::Point<float> (f.area.getX() + f.thumb.getWidth() / 2.0f + travel * (float) p, f.area.getCentreY());

        auto* parameter = findParameter (*plugin, f.id);
        ASSERT_NE (parameter, nullptr);
        GestureWatch gestures (*parameter);

        if (! open.click (centre.roundToInt()))
            HV_SKIP_OUTSIDE_CI ("no XTest pointer on this display");
        ASSERT_TRUE (pumpUntil ([&] { return gestures.ended.load() >= 1; }, 10000));
        EXPECT_NEAR (readStoredState (*plugin)[f.id], value, 1.0e-4);

        // 20 pixels towards the minimum: the thumb follows the pointer.
        ASSERT_TRUE (open.drag (centre.roundToInt(), f.vertical ? juce::Point<int> (0, 20) : juce::Point<int> (-20, 0)));
        ASSERT_TRUE (pumpUntil ([&] { return gestures.ended.load() >= 2; }, 10000));
        const double moved = (value - readStoredState (*plugin)[f.id]) / (f.maximum - f.minimum);
        EXPECT_NEAR (moved, 20.0 / travel, 0.01);
    }
}

TEST_P (EditorHost, ATooltipShowsWhileThePointerRestsOnAKnobAndGoesWhenItLeaves)
{
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    grabDrawnEditor (open, *GetParam().layout, juce::String (GetParam().product) + " tooltip");

    // The first knob at half size. A tip opens right of the pointer in the panel's left half, below it
    // in the upper half and above it in the lower half.
    const auto& knob = GetParam().layout->knobs[0];
    const juce::Point<int> at (juce::roundToInt (knob.x / 2.0f), juce::roundToInt (knob.y / 2.0f));
    ASSERT_LT (at.x, open.editor->getWidth() / 2);
    const juce::Rectangle<int> tipArea (at.x + 28, at.y > open.editor->getHeight() / 2 ? at.y - 16 : at.y + 9, 30, 8);
    const juce::Point<int> outside (-30, -30);
    auto difference = [&] (const juce::Image& a, const juce::Image& b)
    {
        double sum = 0.0;
        for (int y = tipArea.getY(); y < tipArea.getBottom(); ++y)
            for (int x = tipArea.getX(); x < tipArea.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                     + std::abs (p.getBlue() - q.getBlue());
            }
        return sum / (3.0 * tipArea.getWidth() * tipArea.getHeight());
    };

    // JUCE shows tips only once its window has had the focus, as after a click into the editor; this
    // one lands on the bare panel left of the controls.
    if (! open.click ({ 12, 300 }))
        HV_SKIP_OUTSIDE_CI ("no XTest pointer on this display");
    open.hover (outside);
    pumpMessages (500);
    const auto without = open.grab();

    // A loaded machine can hold the plug-in's message thread back: the tip gets a few seconds to come and go.
    const auto grabOnce = [&] (auto&& shows, int maximumMs)
    {
        juce::Image picture;
        for (int waited = 0; waited < maximumMs; waited += 100)
        {
            pumpMessages (100);
            picture = open.grab();
            if (picture.isValid() && shows (picture))
                break;
        }
        return picture;
    };

    open.hover (at);
    const auto shown = grabOnce ([&] (const juce::Image& p) { return difference (p, without) > 20.0; }, 6000);
    keepSnapshotIfAsked (shown, juce::String (GetParam().product) + " tooltip shown");

    open.hover (outside);
    const auto gone = grabOnce ([&] (const juce::Image& p) { return difference (p, without) < 4.0; }, 4000);

    ASSERT_TRUE (without.isValid() && shown.isValid() && gone.isValid());
    EXPECT_GT (difference (shown, without), 20.0);
    EXPECT_LT (difference (gone, without), 4.0);
}

INSTANTIATE_TEST_SUITE_P (SinglePlugins, EditorHost, ::testing::ValuesIn (editorCases),
                          [] (const auto& info) { return juce::String (info.param.product).removeCharacters (" ").toStdString(); });
