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
    // round trip of each value and misses values a ProgramWriter set off the message thread.
    juce::ValueTree stateToSave (juce::AudioProcessorValueTreeState& parameters);

    // Writes the parameter changes of a program or preset. JUCE's VST3 wrapper queues a change made
    // off the message thread and hands it to the host with a later block, even when a state restore
    // has replaced the value meanwhile, and hosts then write the stale value back. So off the message
    // thread a value is set quietly (the engines see it at once), and the host and the editor hear of
    // it on the message thread, with the value current then. Hosts may write what they hear back
    // late, over a newer value: a parameter found holding the value it was last told of, though a
    // newer one was written since, gets the newer one again.
    // JUCE's own hosting keeps what it hears from a thread other than its main one and writes it
    // back later, on a timer or just before it asks for the state, so the put-back must not wait
    // for the message thread when a state is saved: call settle() first.
    class ProgramWriter : private juce::AsyncUpdater
    {
    public:
        explicit ProgramWriter (juce::AudioProcessorValueTreeState& parameters);
        ~ProgramWriter() override;

        // Until then every write notifies at once: while the processor is built no host listens yet.
        void startDeferring() noexcept { deferring = true; }

        void set (juce::AudioProcessorParameter& param, float normalised);

        // Puts back, at once, every newer value a host's late write-back has replaced and the host
        // has not heard of yet. Call before reading the parameters for a state to save.
        void settle();

        // Call after a state restore, whose changes JUCE's VST3 wrapper does not pass on. If the host
        // heard of values from here since the last restore, it hears every restored value again.
        void restored();

    private:
        void handleAsyncUpdate() override;
        void written (int index, float normalised);
        bool isStaleEcho (int index, float value) const;

        const juce::Array<juce::AudioProcessorParameter*>& params;
        std::vector<std::atomic<float>*> rawValues;                  // by parameter index
        std::unique_ptr<std::atomic<bool>[]> pending;                 // by parameter index
        std::unique_ptr<std::atomic<float>[]> writtenValues, toldValues;
        std::atomic<bool> toldSinceRestore { false };
        bool deferring = false;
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
