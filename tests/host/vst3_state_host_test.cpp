// State through the raw VST3 interfaces, as a DAW that writes back every value the plug-in reports:
// a program picked before a session's state is restored, values that come back bit for bit, and
// component states whose trailer is damaged.

#include "Vst3DirectHost.h"

#include "NumericLocale.h"
#include "chain/ChainTables.h"
#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vst3host;

namespace
{
    struct BundleCase
    {
        const char* name;
        const char* module;
        int numPrograms;
        std::vector<juce::String> edited;   // plug-in IDs a user changes after picking a program
    };

    std::vector<juce::String> someRows (const ParamSpecTable& table, const juce::String& prefix = {})
    {
        std::vector<juce::String> ids;
        for (size_t row : { 0u, 3u, 7u, 11u, 14u, 20u, 24u, 26u })
            ids.push_back (prefix + table[row].id);
        return ids;
    }

    const std::vector<BundleCase>& bundleCases()
    {
        static const std::vector<BundleCase> cases {
            { "WistrelFX", HV_MODULE_WISTRELFX, 10, someRows (WistrelEngine::getParamSpecs()) },
            { "ZelvikFX", HV_MODULE_ZELVIKFX, 8, someRows (ZelvikEngine::getParamSpecs()) },
            { "GorvelFX", HV_MODULE_GORVELFX, 9, someRows (GorvelEngine::getParamSpecs()) },
            { "HollvaneChain", HV_MODULE_HOLLVANECHAIN, (int) chainPrograms.size(),
              [] { auto ids = someRows (ZelvikEngine::getParamSpecs(), "z_");
                   ids.push_back ("order");
                   ids.push_back ("w_bypass");
                   return ids; }() },
        };
        return cases;
    }

    // The values a state stores, by parameter ID, as text: equal text is an equal value.
    std::map<juce::String, juce::String> storedValues (const std::vector<char>& state)
    {
        std::map<juce::String, juce::String> values;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size()))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
        return values;
    }

    void expectSameValues (const std::map<juce::String, juce::String>& actual, const std::map<juce::String, juce::String>& expected)
    {
        ASSERT_FALSE (expected.empty());
        ASSERT_EQ (actual.size(), expected.size());
        for (const auto& [id, text] : expected)
            EXPECT_EQ (actual.at (id), text) << id;
    }

    class Vst3State : public ::testing::TestWithParam<BundleCase>
    {
    protected:
        const BundleCase& c = GetParam();
    };

    void PrintTo (const BundleCase& c, std::ostream* os) { *os << c.name; }
    std::string caseName (const ::testing::TestParamInfo<BundleCase>& info) { return info.param.name; }
}

// A DAW reopening a session first selects the program it remembers, from a thread of its own, then
// restores the state: the edits made after that program was picked must survive.
TEST_P (Vst3State, EditsAfterAProgramSurviveAReopenThatSelectsTheProgramFirst)
{
    constexpr int program = 2;
    std::vector<char> saved;
    {
        Plugin source (c.module);
        source.activate (48000.0, 256);
        source.selectProgramFromAnotherThread (program, c.numPrograms);
        source.runFor (5);
        for (size_t i = 0; i < c.edited.size(); ++i)
            source.setValue (paramIdOf (c.edited[i]), 0.1 + 0.8 * (double) i / (double) c.edited.size());
        source.runFor (5);
        saved = source.getState();
    }
    const auto expected = storedValues (saved);

    // The state restored at once, or once the host has heard of the program's values (and queued
    // them to send back).
    for (int settleMs : { 0, 100 })
    {
        SCOPED_TRACE ("restore after " + std::to_string (settleMs) + " ms");
        Plugin reopened (c.module);
        reopened.activate (48000.0, 256);
        reopened.selectProgramFromAnotherThread (program, c.numPrograms);
        std::this_thread::sleep_for (std::chrono::milliseconds (settleMs));
        ASSERT_EQ (reopened.setState (saved), kResultOk);
        reopened.runFor (10);
        // What the plug-in tells the host from its message thread may reach the host after those
        // blocks; a DAW keeps processing, so give it the time and the blocks to arrive.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        reopened.runFor (10);

        expectSameValues (storedValues (reopened.getState()), expected);
    }
}

// Every parameter at a random value: saved and reopened any number of times, each value reads back
// as the same text and the host reads back the very normalised value it set, whatever the locale.
TEST_P (Vst3State, RandomValuesComeBackBitForBitInEveryLocale)
{
    for (bool decimalComma : { false, true })
    {
        std::unique_ptr<DecimalCommaLocale> locale;
        if (decimalComma)
        {
            locale = std::make_unique<DecimalCommaLocale>();
            if (! locale->isActive())
                GTEST_SKIP() << DecimalCommaLocale::missingMessage;
        }

        for (std::uint32_t seed : { 1u, 2u, 3u })
        {
            SCOPED_TRACE ("seed " + std::to_string (seed) + (decimalComma ? ", decimal comma" : ""));
            std::mt19937 random (seed);
            std::uniform_real_distribution<double> anyValue (0.0, 1.0);

            Plugin source (c.module);
            source.activate (48000.0, 256);
            std::map<Vst::ParamID, double> hostValues;
            for (int i = 0; i < source.controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                source.controller->getParameterInfo (i, info);
                if (info.id == source.programParam)
                    continue;
                // A toggle or choice takes its steps only, as a host's controls give them; the
                // plug-in keeps 32-bit values, as a host does.
                double value = anyValue (random);
                if (info.stepCount > 0)
                    value = std::round (value * info.stepCount) / info.stepCount;
                value = (float) value;
                hostValues[info.id] = value;
                source.setValue (info.id, value);
            }
            source.runFor (2);
            auto state = source.getState();
            const auto expected = storedValues (state);

            for (int cycle = 0; cycle < 3; ++cycle)
            {
                Plugin reopened (c.module);
                reopened.activate (48000.0, 256);
                ASSERT_EQ (reopened.setState (state), kResultOk);
                reopened.runFor (2);
                state = reopened.getState();
                expectSameValues (storedValues (state), expected);
                for (const auto& [id, value] : hostValues)
                    EXPECT_EQ (reopened.controller->getParamNormalized (id), value) << "parameter " << id;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, Vst3State, ::testing::ValuesIn (bundleCases()), caseName);

namespace
{
    // What JUCE's wrapper appends to a component state: 8 zero bytes, a size as little-endian 64 bits, a magic text.
    std::vector<char> withTrailer (std::vector<char> state, juce::uint64 size)
    {
        state.insert (state.end(), 8, '\0');
        for (int i = 0; i < 8; ++i)
            state.push_back ((char) ((size >> (8 * i)) & 0xff));
        for (const char* c = "JUCEPrivateData"; *c != 0; ++c)
            state.push_back (*c);
        return state;
    }

    // The chain's own blob within a component state, without the wrapper's trailer.
    std::vector<char> chainBlob (const std::vector<char>& component)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (component.data(), (int) component.size());
        juce::MemoryBlock blob;
        if (xml != nullptr)
            juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        return { static_cast<const char*> (blob.getData()), static_cast<const char*> (blob.getData()) + blob.getSize() };
    }
}

// A trailer whose size reaches before the start of the data, alone or after a real state: the chain
// neither crashes nor loses what it holds.
TEST (Vst3ChainState, DamagedWrapperTrailerKeepsTheState)
{
    Plugin chain (HV_MODULE_HOLLVANECHAIN);
    chain.activate (48000.0, 256);
    chain.selectProgramFromAnotherThread (4, (int) chainPrograms.size());
    chain.setValue (paramIdOf ("g_mix"), 0.21);
    chain.runFor (3);
    const auto state = chain.getState();
    const auto before = storedValues (state);

    for (juce::uint64 size : { (juce::uint64) 0x7fff0000, (juce::uint64) 0xffffffff })
        for (const auto& body : { std::vector<char>(), chainBlob (state) })
        {
            SCOPED_TRACE (juce::String::toHexString ((juce::int64) size) + (body.empty() ? ", alone" : ", after a state"));
            chain.setState (withTrailer (body, size));
            chain.runFor (1);
            expectSameValues (storedValues (chain.getState()), before);
        }
}
