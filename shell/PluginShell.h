#pragma once

// What the single-effect plug-ins and the chain share around their engines: layouts, mono
// operation, bypass, and restoring state that may come from another machine or be damaged.

#include "engines/EngineBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

namespace PluginShell
{
    // Mono or stereo out, with the same set in.
    bool isSupportedLayout (const juce::AudioProcessor::BusesLayout& layouts);

    // A decimal number read the same way in every locale (hosts run in the user's), with blanks
    // around it allowed; false for anything else, NaN and infinity included.
    bool parseFiniteNumber (std::string_view text, double& result);

    // A stored index: a whole number, or 0 when absent or not one.
    int restoredIndex (const juce::var& stored);

    // The stored "program" attribute as an index into numPrograms, or 0 when absent, not a number or out of range.
    int restoredProgramIndex (const juce::var& stored, int numPrograms);

    // Limits far above any real state (a few KB, two levels deep, four attributes at most).
    constexpr juce::uint32 maxStateTextBytes = 1u << 20;
    constexpr int maxStateDepth = 16;
    constexpr int maxStateAttributes = 64;

    // The state a blob written by copyXmlToBinary holds for these parameters: the root element's
    // attributes and, of its PARAM children, the first "id", "value" and "normalised" of each. Invalid (refused
    // whole) unless the blob holds one complete, well-formed element of the state's type within
    // the limits above, and every PARAM names one of these parameters: another plug-in's state
    // names some of its own. Reads in one pass without recursion, nothing of the text but that.
    juce::ValueTree readState (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters);

    // Sets every parameter from the stored tree's child with its ID: a finite stored number clamped
    // into the parameter's range, otherwise (missing, damaged, NaN, infinite) its default. The value
    // tree state gets a clean tree, one PARAM child per parameter, whatever the stored one held.
    // Afterwards every parameter reports exactly its restored value: the state's adapters skip a
    // parameter whose real value did not change, which would keep an in-between normalised value a
    // host set on a toggle or choice.
    // A continuous parameter comes back holding exactly the value, and reporting exactly the
    // normalised value, it had when saved (a plain round trip through the normalised form can move
    // either by a float step or two).
    void restoreParameters (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& stored);

    // The value a parameter holds, in its own units: what a state stores for it.
    float heldValue (const juce::RangedAudioParameter& param);

    // A normalised value that gives the parameter exactly this value, where one exists.
    float normalisedFor (const juce::RangedAudioParameter& param, float value);

    // The value tree to save: the state's own copy, every value as its parameter holds it, and for a
    // continuous parameter also the normalised value it reports. The state's copy holds a normalised
    // round trip of each value.
    juce::ValueTree stateToSave (juce::AudioProcessorValueTreeState& parameters);

    // JUCE's VST3 wrapper holds a parameter change made off its message thread and hands it to the
    // host with the next processed block; a state restored meanwhile reaches the host only through
    // its own calls, so the held value, now stale, goes out after it and hosts write it back. A
    // restore over values a program change left held has the next block tell the host the restored
    // values, which replace the held ones.
    class ProgramValuesForHost
    {
    public:
        explicit ProgramValuesForHost (juce::AudioProcessor& processor) : params (processor.getParameters()) {}

        // After a program's values are written, from whatever thread.
        void programWritten() noexcept
        {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                held.store (true);
        }

        // At the end of a state restore.
        void restored() noexcept
        {
            if (held.load())
                retell.store (true);
        }

        // First thing in every block: the wrapper hands the host what it holds when the block ends.
        void beforeBlock()
        {
            held.store (false);
            if (! retell.exchange (false))
                return;
            for (auto* param : params)
                param->sendValueChangedMessageToListeners (param->getValue());
        }

    private:
        const juce::Array<juce::AudioProcessorParameter*>& params;
        std::atomic<bool> held { false }, retell { false };
    };

    // Runs a mono block as a pair whose right side is a copy of it, then folds the pair back to its
    // average. Goes through in scratch-sized chunks, so a block longer than prepared allocates nothing.
    template <typename ProcessPair>
    void processMonoInChunks (float* mono, int numSamples, std::vector<float>& scratch, ProcessPair&& processPair)
    {
        const int chunkSize = (int) scratch.size();
        if (chunkSize == 0)
            return;

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int count = std::min (chunkSize, numSamples - start);
            float* left = mono + start;
            float* right = scratch.data();

            std::copy (left, left + count, right);
            processPair (left, right, count);

            for (int i = 0; i < count; ++i)
                left[i] = (left[i] + right[i]) * 0.5f;
        }
    }

    // Follows one engine's bypass from block to block. A bypassed engine is not called, so its delay
    // lines and resonators keep what they held: it is asked to reset when it comes back on.
    class BypassFollower
    {
    public:
        // True while bypassed; call once per block, on the audio thread.
        template <typename... Engines>
        bool skip (bool bypassed, Engines&... engines) noexcept
        {
            if (bypassed)
            {
                wasBypassed = true;
                return true;
            }

            if (wasBypassed)
            {
                wasBypassed = false;
                (engines.resetRequested.store (true), ...);
            }
            return false;
        }

    private:
        bool wasBypassed = false;
    };
}
