#pragma once

// Test support: a processor fed stereo blocks the way a host feeds it.

#include "EngineHarness.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

// Runs numBlocks stereo blocks of noise, or of silence, and returns the peak of the output.
inline float peakOfStereoBlocks (juce::AudioProcessor& processor, int numBlocks, int blockSize, bool silent)
{
    const auto noise = testNoise (blockSize, 0.8f, 5);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, noise.data(), blockSize, silent ? 0.0f : 1.0f);
        processor.processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, blockSize));
    }
    return peak;
}
