#pragma once

// Host-level test support: load a built VST3 bundle through JUCE's hosting the way a DAW does,
// run blocks, save and restore state, and read parameters by their plug-in IDs.

#include "EngineHarness.h"
#include "hosting/VstHosting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hosttest
{
    // The test's message thread; the bundles bring their own JUCE and X connection.
    // A gtest environment ends JUCE before main returns: left to static destruction it would
    // outlive parts of the runtime its shutdown still needs.
    class HostRuntime
    {
    public:
        HostRuntime() { Environment::get().start(); }

    private:
        struct Environment : ::testing::Environment
        {
            static Environment& get()
            {
                static Environment* environment = static_cast<Environment*> (
                    ::testing::AddGlobalTestEnvironment (new Environment()));
                return *environment;
            }

            void start()
            {
                if (runtime != nullptr)
                    return;
                prepareXlibForHosting();
                runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            }

            void TearDown() override { runtime.reset(); }

            std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
        };
    };

    inline std::unique_ptr<juce::PluginDescription> describeBundle (const juce::String& bundlePath)
    {
        HostRuntime runtime;
        return findBundleDescription (bundlePath);
    }

    inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::String& bundlePath,
                                                                  double sampleRate = 48000.0,
                                                                  int blockSize = 512)
    {
        HostRuntime runtime;
        return instantiateBundle (bundlePath, sampleRate, blockSize);
    }

    // Processes the channels in place in consecutive blocks of blockSize samples.
    inline void runBlocks (juce::AudioPluginInstance& plugin, std::vector<std::vector<float>>& channels, int blockSize)
    {
        const int total = (int) channels[0].size();
        std::vector<float*> pointers (channels.size());

        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            for (size_t ch = 0; ch < channels.size(); ++ch)
                pointers[ch] = channels[ch].data() + start;
            juce::AudioBuffer<float> buffer (pointers.data(), (int) channels.size(), n);
            runBlock (plugin, buffer);
        }
    }


    inline juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    inline void restoreState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    }

    // JUCE's plug-in wrapper appends its own private data to the processor's blob; this strips it.
    inline juce::MemoryBlock withoutWrapperData (const juce::MemoryBlock& component)
    {
        static constexpr char magic[] = "JUCEPrivateData";
        const size_t magicSize = sizeof (magic) - 1;
        auto size = component.getSize();
        const auto* bytes = static_cast<const char*> (component.getData());

        if (size >= magicSize + 2 * sizeof (juce::uint64)
            && std::memcmp (bytes + size - magicSize, magic, magicSize) == 0)
        {
            juce::uint64 privateSize = 0;
            std::memcpy (&privateSize, bytes + size - magicSize - sizeof (juce::uint64), sizeof (privateSize));
            size -= (size_t) privateSize + magicSize + 2 * sizeof (juce::uint64);
        }
        return { bytes, size };
    }

    // The plug-in's own state blob inside a host state (the audio component's part).
    inline juce::MemoryBlock pluginBlob (const juce::MemoryBlock& hostState)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};

        juce::MemoryBlock component;
        component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
        return withoutWrapperData (component);
    }

    // A host state that hands the plug-in the given blob as its component state.
    inline juce::MemoryBlock hostStateWithBlob (const juce::MemoryBlock& blob)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (state, result);
        return result;
    }

    inline juce::MemoryBlock binaryXmlBlob (const juce::XmlElement& xml)
    {
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (xml, result);
        return result;
    }

    // What the plug-in itself stores: its root element, or null.
    inline std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& plugin)
    {
        const auto blob = pluginBlob (saveState (plugin));
        return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }

    // The plug-in's parameter values in real units by ID, read from a fresh state save
    // (the host's parameter cache can lag behind changes the plug-in makes itself).
    struct StoredState
    {
        std::map<juce::String, double> values;
        std::optional<int> program;

        double operator[] (const juce::String& id) const
        {
            const auto it = values.find (id);
            if (it == values.end())
                throw std::out_of_range (("no stored parameter " + id).toStdString());
            return it->second;
        }
    };

    inline StoredState readStoredState (juce::AudioPluginInstance& plugin)
    {
        StoredState result;
        if (auto xml = pluginStateXml (plugin))
        {
            if (xml->hasAttribute ("program"))
                result.program = xml->getIntAttribute ("program");
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                result.values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
        }
        return result;
    }

    // The ID under which JUCE's VST3 wrapper shows a parameter to the host.
    inline juce::String hostParameterID (const juce::String& pluginID)
    {
        return juce::String ((juce::uint32) pluginID.hashCode() & 0x7fffffffu);
    }

    inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& pluginID)
    {
        const auto hostID = hostParameterID (pluginID);
        for (auto* param : plugin.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                if (hosted->getParameterID() == hostID)
                    return param;
        return nullptr;
    }

    // Sets a parameter's normalised value as host automation would; it reaches the plug-in with the next block.
    inline void setParameter (juce::AudioPluginInstance& plugin, const juce::String& pluginID, float normalised)
    {
        auto* param = findParameter (plugin, pluginID);
        if (param == nullptr)
            throw std::out_of_range (("no host parameter for " + pluginID).toStdString());
        param->setValueNotifyingHost (normalised);
    }

    // Block sizes and sample positions for the robustness runs, the same on every machine.
    struct Xorshift
    {
        std::uint32_t s;
        std::uint32_t next()
        {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            return s;
        }
        int upTo (int maximum) { return (int) (next() % (std::uint32_t) (maximum + 1)); }
    };

    // A host parameter by plug-in ID and the number of values it takes: 2 for a toggle, n for a
    // choice of n, 0 for a continuous one.
    struct SteppedParameter
    {
        juce::String id;
        int numSteps;
    };

    // Any normalised value for a continuous parameter; for a stepped one a value strictly between two steps.
    inline float inBetweenValue (Xorshift& random, int numSteps)
    {
        const float fraction = 0.05f + 0.9f * (float) random.upTo (1000) / 1000.0f;
        if (numSteps < 2)
            return fraction;
        return ((float) random.upTo (numSteps - 2) + fraction) / (float) (numSteps - 1);
    }

    inline void setEveryParameter (juce::AudioPluginInstance& plugin, const std::vector<SteppedParameter>& params, Xorshift& random)
    {
        for (const auto& p : params)
            setParameter (plugin, p.id, inBetweenValue (random, p.numSteps));
        pumpMessages (10);
    }

    // A host sets random values, saves, sets other random values and restores: every parameter must
    // then report exactly what was stored, a stepped one the normalised value of its stored step.
    inline void expectExactRestore (juce::AudioPluginInstance& plugin, const std::vector<SteppedParameter>& params, std::uint32_t seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        Xorshift random { seed };
        setEveryParameter (plugin, params, random);

        const auto saved = saveState (plugin);
        const auto stored = readStoredState (plugin);
        std::map<juce::String, float> expected;
        for (const auto& p : params)
            expected[p.id] = p.numSteps >= 2 ? (float) (stored[p.id] / (p.numSteps - 1))
                                             : findParameter (plugin, p.id)->getValue();

        setEveryParameter (plugin, params, random);
        restoreState (plugin, saved);
        pumpMessages();

        for (const auto& p : params)
            EXPECT_NEAR (findParameter (plugin, p.id)->getValue(), expected[p.id], 1e-5f) << p.id;
    }

    // Peak of the plug-in's output for silence, as a host feeds it after a pause.
    inline float peakOfSilence (juce::AudioPluginInstance& plugin, int numSamples, int blockSize)
    {
        std::vector<std::vector<float>> silence (2, std::vector<float> ((size_t) numSamples, 0.0f));
        runBlocks (plugin, silence, blockSize);
        float peak = 0.0f;
        for (const auto& channel : silence)
            for (float x : channel)
                peak = std::max (peak, std::abs (x));
        return peak;
    }

    // With the host's bypass on, mono and stereo sound passes bit for bit and the plug-in stores it as on.
    inline void expectHostBypassPassesSound (const juce::String& bundle, const juce::String& bypassId)
    {
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (channels);
            auto plugin = loadBundle (bundle);
            ASSERT_TRUE (prepare (*plugin, 48000.0, 512, channels));
            auto* hostBypass = plugin->getBypassParameter();
            ASSERT_NE (hostBypass, nullptr);
            hostBypass->setValueNotifyingHost (1.0f);

            std::vector<std::vector<float>> audio;
            for (int ch = 0; ch < channels; ++ch)
                audio.push_back (testNoise (48000, 0.8f, (std::uint32_t) (11 + ch)));
            const auto input = audio;
            runBlocks (*plugin, audio, 512);

            for (int ch = 0; ch < channels; ++ch)
                EXPECT_EQ (std::memcmp (audio[(size_t) ch].data(), input[(size_t) ch].data(), input[0].size() * sizeof (float)), 0);
            EXPECT_EQ (readStoredState (*plugin)[bypassId], 1.0);
        }
    }

    // Loud sound, more of it under the host's bypass, then back on: the silence that follows may be
    // no louder than silence before any sound, since the engines must not play what they held.
    inline void expectNoTailAfterHostBypass (juce::AudioPluginInstance& plugin, int block)
    {
        ASSERT_TRUE (prepare (plugin, 48000.0, block));
        const float quiet = peakOfSilence (plugin, 24000, block);

        std::vector<std::vector<float>> loud { testNoise (48000, 0.8f, 31), testNoise (48000, 0.8f, 32) };
        runBlocks (plugin, loud, block);
        plugin.getBypassParameter()->setValueNotifyingHost (1.0f);
        runBlocks (plugin, loud, block);
        plugin.getBypassParameter()->setValueNotifyingHost (0.0f);

        EXPECT_LE (peakOfSilence (plugin, 24000, block), std::max (1.0e-3f, 2.0f * quiet));
    }

    // Blocks of every size from 0 to maxBlock, with NaN and infinite samples now and then;
    // returns the number of non-finite output samples.
    inline int runRoughBlocks (juce::AudioPluginInstance& plugin, int numChannels, int maxBlock, int totalSamples, std::uint32_t seed)
    {
        Xorshift random { seed };
        auto noise = testNoise (maxBlock, 0.7f, seed);
        juce::AudioBuffer<float> buffer (numChannels, maxBlock);
        int nonFinite = 0;

        for (int done = 0, count = 0; done < totalSamples; ++count)
        {
            const int n = count % 7 == 0 ? 0 : count % 7 == 1 ? maxBlock : random.upTo (maxBlock);
            buffer.setSize (numChannels, n, false, false, true);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, noise[(size_t) ((i + ch * 17 + done) % maxBlock)]);

            if (n > 0 && count % 5 == 3)
            {
                buffer.setSample (0, random.upTo (n - 1), std::numeric_limits<float>::quiet_NaN());
                buffer.setSample (numChannels - 1, random.upTo (n - 1), std::numeric_limits<float>::infinity());
                buffer.setSample (0, random.upTo (n - 1), -std::numeric_limits<float>::infinity());
            }

            runBlock (plugin, buffer);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
            done += n;
        }
        return nonFinite;
    }
}
