#pragma once

// Shared by the editor host tests: audio running while an editor is open, and snapshots kept on request.

#include "HostHarness.h"
#include "SkipOutsideCI.h"
#include "hosting/EditorWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>

extern "C"
{
    void* XOpenDisplay (const char*);
    int XCloseDisplay (void*);
}

// Without an X server JUCE ends the process inside its window code; the editor tests skip (or fail in CI).
// A busy server may refuse one connection, so a set DISPLAY gets a few tries.
inline bool displayCanBeOpened()
{
    static const bool available = []
    {
        const int tries = std::getenv ("DISPLAY") != nullptr ? 5 : 1;
        for (int attempt = 0; attempt < tries; ++attempt)
        {
            if (auto* display = XOpenDisplay (nullptr))
            {
                XCloseDisplay (display);
                return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        }
        return false;
    }();
    return available;
}

inline constexpr const char* noDisplayMessage =
    "no X display can be opened: run the editor tests under xvfb-run (tools/test.sh does)";

// Feeds the plug-in blocks of noise on a thread of its own, as a host's audio thread does.
struct EditorAudioRunner
{
    EditorAudioRunner (juce::AudioPluginInstance& pluginToRun, std::uint32_t seed)
        : plugin (pluginToRun),
          thread ([this, seed]
                  {
                      const auto noise = testNoise (512, 0.6f, seed);
                      juce::AudioBuffer<float> buffer (2, 512);
                      while (! stop.load())
                      {
                          for (int ch = 0; ch < 2; ++ch)
                              buffer.copyFrom (ch, 0, noise.data(), 512);
                          hosttest::runBlock (plugin, buffer);
                          for (int ch = 0; ch < 2; ++ch)
                              for (int i = 0; i < 512; ++i)
                                  nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
                          ++blocks;
                          std::this_thread::sleep_for (std::chrono::milliseconds (2));
                      }
                  })
    {
    }

    ~EditorAudioRunner() { finish(); }

    void finish()
    {
        stop.store (true);
        if (thread.joinable())
            thread.join();
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFinite { 0 };
    std::thread thread;
};

// Picks item `index` of a combo box (its bounds in editor coordinates) with two real clicks: the box,
// then the item in the menu that opens right under it, its items as high as the box inside a 2-pixel
// border. Each click is followed by what it brings, however late the plug-in answers: the menu over
// the editor, then the menu gone and the pick in the stored state. False when there is no XTest pointer.
inline bool pickFromBox (juce::AudioPluginInstance& plugin, OpenEditor& open, juce::Rectangle<int> box, int index)
{
    const juce::Point<int> item { box.getCentreX(), box.getBottom() + 2 + index * box.getHeight() + box.getHeight() / 2 };
    EXPECT_TRUE (hosttest::pumpUntil ([&] { return ! open.coveredAt (item); }, 10000)) << "the last menu stays open";
    if (! open.click (box.getCentre()))
        return false;
    if (! hosttest::pumpUntil ([&] { return open.coveredAt (item); }, 10000))
    {
        ADD_FAILURE() << "no menu opened under the box";
        return true;
    }

    // JUCE's menu ignores a release in its first 250 ms, taking it for the end of the opening click;
    // those count from before the menu showed.
    hosttest::pumpMessages (300);
    const bool picked = open.click (item);
    hosttest::pumpUntil ([&] { return ! open.coveredAt (item) && hosttest::readStoredState (plugin).program == index; }, 10000);
    return picked;
}

// Counts the edit gestures a parameter reports to the host as ended: a control pressed and released
// with the real pointer ends one once the plug-in has handled the release.
struct GestureWatch : juce::AudioProcessorParameter::Listener
{
    explicit GestureWatch (juce::AudioProcessorParameter& watched) : parameter (watched) { parameter.addListener (this); }
    ~GestureWatch() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override {}
    // Called on the plug-in's message thread.
    void parameterGestureChanged (int, bool starting) override
    {
        if (! starting)
            ++ended;
    }

    juce::AudioProcessorParameter& parameter;
    std::atomic<int> ended { 0 };
};

// Presses keys over the editor and expects neither the program nor any parameter to change: no
// mouse-operated control has kept the keyboard.
inline void expectKeysChangeNothing (juce::AudioPluginInstance& plugin, OpenEditor& open)
{
    const auto before = hosttest::readStoredState (plugin);
    for (const auto* key : { "Down", "Down", "Up", "Return", "space" })
        ASSERT_TRUE (open.key (key));
    hosttest::pumpMessages (300);
    const auto after = hosttest::readStoredState (plugin);
    EXPECT_EQ (after.program, before.program);
    EXPECT_EQ (after.values, before.values);
}

// Asks for sizes a host's frame might offer, from tiny to huge and at odd ratios, and checks that the
// editor keeps between a quarter and full design size at the design ratio; ends at half size.
inline void expectResizingKeepsTheLimits (OpenEditor& open, int designWidth, int designHeight)
{
    struct Case { int width, height; };
    const int halfWidth = designWidth / 2, halfHeight = designHeight / 2;
    for (const auto& c : { Case { designWidth, designHeight }, Case { designWidth / 4, designHeight / 4 },
                           Case { 4000, 3000 }, Case { 100, 100 }, Case { 2000, 600 }, Case { 1000, 1000 },
                           Case { halfWidth, halfHeight } })
    {
        const auto bounds = open.resizeTo (c.width, c.height);
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height << " -> " << bounds.getWidth() << " x " << bounds.getHeight());

        EXPECT_GE (bounds.getWidth(), designWidth / 4);
        EXPECT_GE (bounds.getHeight(), designHeight / 4);
        EXPECT_LE (bounds.getWidth(), designWidth);
        EXPECT_LE (bounds.getHeight(), designHeight);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), (double) designWidth / designHeight, 0.01);
        if (c.width == designWidth && c.height == designHeight)
        {
            EXPECT_EQ (bounds, juce::Rectangle<int> (designWidth, designHeight));
        }
    }

    EXPECT_EQ (open.editor->getWidth(), halfWidth);
}
