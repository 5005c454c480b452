#pragma once

// A saved state travels with a project between users: untrusted input. Each input is restored into
// a prepared processor, which then runs blocks of noise in stereo and mono; nothing may crash or
// trip a sanitizer, every output sample must be finite, and saving what was restored and restoring
// that again must give the same state.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace statefuzz
{
    // Short blocks: the restore is under test; the engines only have to show they run on what it gives them.
    constexpr int blockSize = 64;

    inline void check (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "fuzz check failed: %s\n", what);
            std::abort();
        }
    }

    inline void runBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, std::uint32_t& seed)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                buffer.setSample (ch, i, (float) (seed >> 8) / (float) (1u << 24) - 0.5f);
            }

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                check (std::isfinite (buffer.getSample (ch, i)), "every output sample is finite");
    }

    inline juce::MemoryBlock save (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Two saved states hold the same attributes and the same parameters in the same order, with
    // the same values, bit for bit.
    inline bool sameState (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        const auto x = juce::AudioProcessor::getXmlFromBinary (a.getData(), (int) a.getSize());
        const auto y = juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
        if (x == nullptr || y == nullptr || x->getTagName() != y->getTagName()
            || x->getNumAttributes() != y->getNumAttributes() || x->getNumChildElements() != y->getNumChildElements())
            return x == y;

        for (int i = 0; i < x->getNumAttributes(); ++i)
            if (x->getAttributeName (i) != y->getAttributeName (i) || x->getAttributeValue (i) != y->getAttributeValue (i))
                return false;

        for (int i = 0; i < x->getNumChildElements(); ++i)
        {
            const auto* p = x->getChildElement (i);
            const auto* q = y->getChildElement (i);
            if (p->getStringAttribute ("id") != q->getStringAttribute ("id")
                || p->getStringAttribute ("value") != q->getStringAttribute ("value"))
                return false;
        }
        return true;
    }

    inline juce::String xmlText (const juce::MemoryBlock& block)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? xml->toString() : juce::String ("(none)");
    }

    // One processor for the whole run. A state it accepts sets every parameter and index, and the
    // engines are reset before each input; only a refused input leaves the previous values.
    template <typename Processor>
    struct Fixture
    {
        // The first restore brings the value tree into the order every later save keeps.
        Fixture()
        {
            processor.prepareToPlay (48000.0, blockSize);
            const auto first = save (processor);
            processor.setStateInformation (first.getData(), (int) first.getSize());
        }

        void run (const std::uint8_t* data, size_t size)
        {
            processor.reset();
            processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

            std::uint32_t seed = 1;
            juce::AudioBuffer<float> stereo (2, blockSize), mono (1, blockSize / 4);
            runBlock (processor, stereo, seed);
            runBlock (processor, mono, seed);
            runBlock (processor, stereo, seed);

            const auto restored = save (processor);
            processor.setStateInformation (restored.getData(), (int) restored.getSize());
            const auto again = save (processor);
            const bool same = sameState (restored, again);
            if (! same)
                std::fprintf (stderr, "saved:\n%s\nrestored and saved again:\n%s\n",
                              xmlText (restored).toRawUTF8(), xmlText (again).toRawUTF8());
            check (same, "a restored state saves and restores unchanged");
        }

        Processor processor;
    };

    // JUCE's message manager, which the value tree state's timer wants; kept for the whole run.
    inline void startJuce()
    {
        static auto* runtime = new juce::ScopedJuceInitialiser_GUI();
        (void) runtime;
    }
}

#define HV_STATE_FUZZER(ProcessorType)                                                      \
    extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)          \
    {                                                                                       \
        statefuzz::startJuce();                                                             \
        static auto* fixture = new statefuzz::Fixture<ProcessorType>();                     \
        fixture->run (data, size);                                                          \
        return 0;                                                                           \
    }
