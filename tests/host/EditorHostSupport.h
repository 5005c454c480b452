#pragma once

// Shared by the editor host tests: audio running while an editor is open, and snapshots kept on request.

#include "HostHarness.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>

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

// Keeps a grabbed picture as HV_SNAPSHOT_DIR/<name>.png when that variable is set, for looking at by hand.
inline void keepSnapshotIfAsked (const juce::Image& picture, const juce::String& name)
{
    if (const char* dir = std::getenv ("HV_SNAPSHOT_DIR"); dir != nullptr && picture.isValid())
    {
        const auto file = juce::File (dir).getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (picture, stream);
    }
}
