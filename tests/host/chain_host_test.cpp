// The chain bundle as a VST3 host sees it: parameters, chain programs, state, its sound against
// the three single bundles in series, and robustness.

#include "HostHarness.h"

#include "EngineHarness.h"
#include "NumericLocale.h"
#include "SkipOutsideCI.h"
#include "chain/ChainTables.h"
#include "engines/FactoryPresets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace hosttest;

namespace
{
    // Resolved once when the test binary starts; every test below loads a fresh chain instance
    // from this bundle.
    const juce::String chainBundle = bundleOfModule (HV_MODULE_HOLLVANECHAIN);

    // The single plug-in that carries the engine of each chain slot.
    const juce::String singleBundles[numChainSlots] {
        // Indexed by chain slot, so singleBundles[slot] must carry the same engine as that slot of
        // the chain; renderSingles relies on it to rebuild a chain order from single plug-ins.
        bundleOfModule (HV_MODULE_WISTRELFX), bundleOfModule (HV_MODULE_ZELVIKFX), bundleOfModule (HV_MODULE_GORVELFX),
    };

    // Joins the slot's parameter prefix to a row id; the tests also spell such ids out directly,
    // as "w_mix" or "z_bypass", so both spellings must name the same parameter.
    juce::String slotId (int slot, const char* rowId)
    {
        // The cast only indexes the prefix table; slot must lie in 0..numChainSlots-1, since
        // nothing here checks it.
        return juce::String (slotParamPrefixes[(size_t) slot]) + rowId;
    }

    // Values a slot holds after a factory preset: its pairs over the table defaults.
    void addSlotPresetValues (std::map<juce::String, double>& values, int slot, int presetIndex)
    {
        // Bypass is left out so the caller decides what to expect for it, from a program's active
        // flags or an edited value; a slot with no bypass entry then goes unchecked by
        // expectValues.
        for (const auto& spec : getSlotParamSpecs (slot))
            if (juce::String (spec.id) != "bypass")
                values[slotId (slot, spec.id)] = spec.defaultValue;
        // The preset's pairs overwrite the table defaults just written; presetIndex is not
        // range-checked, and a row the preset does not name keeps its default.
        for (const auto& pair : getSlotFactoryPresets (slot)[(size_t) presetIndex].values)
            values[slotId (slot, pair.id)] = pair.value;
    }

    // Compares relative to each row's range, since real units travel through 0..1 parameters.
    void expectValues (const StoredState& state, const std::map<juce::String, double>& expected)
    {
        // Only ids present in the expected map are checked, so a test can leave rows out on
        // purpose.
        for (int slot = 0; slot < numChainSlots; ++slot)
            for (const auto& spec : getSlotParamSpecs (slot))
            {
                if (const auto it = expected.find (slotId (slot, spec.id)); it != expected.end())
                {
                    // Tolerance is a ten-thousandth of the row's range: a row from -60 to 0 allows
                    // 0.006, which absorbs rounding through the 0..1 parameter.
                    EXPECT_NEAR (state[it->first], it->second, 1e-4 * (spec.max - spec.min)) << it->first;
                }
            }
        // "order" is a stepped index and must match exactly.
        if (const auto it = expected.find ("order"); it != expected.end())
        {
            EXPECT_EQ (state["order"], it->second);
        }
    }

    // Reads the per-slot preset indices stored as attributes "slot0", "slot1", "slot2" on the
    // state's root element.
    std::array<int, numChainSlots> storedSlotPresets (juce::AudioPluginInstance& plugin)
    {
        auto xml = pluginStateXml (plugin);
        // Stays -1 for every slot when there is no XML, and per slot when its attribute is
        // missing.
        std::array<int, numChainSlots> result { -1, -1, -1 };
        if (xml != nullptr)
            for (int slot = 0; slot < numChainSlots; ++slot)
                result[(size_t) slot] = xml->getIntAttribute ("slot" + juce::String (slot), -1);
        return result;
    }

    // The chain's own blob with its indices and some values replaced.
    juce::MemoryBlock craftedBlob (juce::AudioPluginInstance& plugin, const juce::String& rootTag,
                                   const std::map<juce::String, juce::String>& attributes,
                                   const std::map<juce::String, juce::String>& values)
    {
        // Starts from the plug-in's present state, so every value not replaced below round-trips
        // unchanged.
        auto xml = pluginStateXml (plugin);
        // Renaming the root exercises the restore's tag check: "chain" in lower case must still
        // load, "STATE" must be ignored.
        xml->setTagName (rootTag);
        for (const auto& [name, text] : attributes)
            xml->setAttribute (name, text);
        // Only PARAM children whose id appears in values change; an id in values with no matching
        // child is silently skipped.
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (auto it = values.find (param->getStringAttribute ("id")); it != values.end())
                param->setAttribute ("value", it->second);
        // Re-encoded as binary XML, the form hostStateWithBlob wraps for the host's restore.
        return binaryXmlBlob (*xml);
    }

    struct ChainHost : ::testing::Test
    {
        // Held for the whole test, so each test runs with its own host runtime around every
        // instance it loads.
        HostRuntime runtime;
    };
}

TEST_F (ChainHost, DescribesItselfAndListsOrderThenTheThreeSlots)
{
    auto description = describeBundle (chainBundle);
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "Hollvane Chain");
    EXPECT_EQ (description->manufacturerName, "Velloran Audio Productions");
    EXPECT_EQ (description->category, "Fx|Filter|Distortion");
    EXPECT_EQ (description->version, "1.0.0");

    auto plugin = loadBundle (chainBundle);
    EXPECT_EQ (plugin->getName(), "Hollvane Chain");
    ASSERT_TRUE (prepare (*plugin, 48000.0, 512));
    // Two seconds of tail are reported, matching the longest tail the chain's engines are expected
    // to ring for.
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 2.0, 1e-3);
    EXPECT_FALSE (plugin->acceptsMidi());

    // "order", 3 x 28 slot rows, the chain's own bypass (the host's), then the wrapper's program parameter.
    const auto& params = plugin->getParameters();
    // One "order", every slot's engine rows, then the chain bypass and the wrapper's program
    // parameter.
    ASSERT_EQ (params.size(), 1 + numChainSlots * numEngineParams + 2);

    // Built in host order: "order" first, then slot 0's rows, slot 1's, slot 2's, each name
    // prefixed with its engine.
    std::vector<std::pair<juce::String, juce::String>> expected { { "order", "Order" } };
    const char* namePrefixes[] { "Wistrel ", "Zelvik ", "Gorvel " };
    for (int slot = 0; slot < numChainSlots; ++slot)
        for (const auto& spec : getSlotParamSpecs (slot))
            expected.emplace_back (slotId (slot, spec.id), juce::String (namePrefixes[slot]) + spec.name);
    // Guards the prefix and spec tables themselves before they are used to check the host's view.
    ASSERT_EQ (expected[1].second, "Wistrel Cutoff 1");

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[(int) i]);
        ASSERT_NE (hosted, nullptr);
        // Compared through hostParameterID, which maps a plain id to the id the host sees.
        EXPECT_EQ (hosted->getParameterID(), hostParameterID (expected[i].first)) << expected[i].first;
        EXPECT_EQ (hosted->getName (128), expected[i].second);
    }

    auto* order = findParameter (*plugin, "order");
    // Order steps map to normalized values k / (numChainOrders - 1); with six orders, step 2 is
    // 0.4.
    for (int k = 0; k < numChainOrders; ++k)
        EXPECT_EQ (order->getText ((float) k / (numChainOrders - 1), 128), chainOrderNames[(size_t) k]);
    EXPECT_EQ (plugin->getBypassParameter(), findParameter (*plugin, chainBypassId));
    // The bypass sits right after the last slot row, and is the one the host reports as the
    // plug-in's bypass.
    EXPECT_EQ (plugin->getBypassParameter(), params[(int) expected.size()]);
    EXPECT_EQ (plugin->getBypassParameter()->getName (128), "Bypass");
}

TEST_F (ChainHost, ProgramsSetPresetsBypassesAndOrder)
{
    auto plugin = loadBundle (chainBundle);
    ASSERT_EQ (plugin->getNumPrograms(), (int) chainPrograms.size());
    EXPECT_EQ (plugin->getCurrentProgram(), 0);

    // Hand edits first, so every program has something to overwrite; program 0 is checked last.
    for (int index : { 2, 1, 3, 4, 5, 6, 2, 0 })
    {
        SCOPED_TRACE (index);
        const auto& program = chainPrograms[(size_t) index];
        EXPECT_EQ (plugin->getProgramName (index), program.name);
        // These hand edits are reset by every program, so each program proves it overwrites mix
        // and bypass.
        setParameter (*plugin, "w_mix", 0.11f);
        setParameter (*plugin, "g_bypass", 1.0f);
        // Lets the edits reach the plug-in before the program change, or they could land after it.
        pumpMessages (10);

        plugin->setCurrentProgram (index);
        const auto state = readStoredState (*plugin);
        EXPECT_EQ (state.program, index);
        EXPECT_EQ (plugin->getCurrentProgram(), index);
        // The state must carry the slot preset indices of the program, not just their values.
        EXPECT_EQ (storedSlotPresets (*plugin), program.slotPreset);

        std::map<juce::String, double> expected { { "order", program.orderIndex } };
        for (int slot = 0; slot < numChainSlots; ++slot)
        {
            addSlotPresetValues (expected, slot, program.slotPreset[(size_t) slot]);
            // An active slot stores bypass 0, an inactive one 1.
            expected[slotId (slot, "bypass")] = program.active[(size_t) slot] ? 0.0 : 1.0;
        }
        expectValues (state, expected);
    }
    // An index past the list and a negative one both yield an empty name.
    EXPECT_EQ (plugin->getProgramName (7), "");
    EXPECT_EQ (plugin->getProgramName (-1), "");
}

TEST_F (ChainHost, StateRoundTripKeepsIndicesAndEdits)
{
    auto source = loadBundle (chainBundle);
    // Program 5 stores slot presets {3, 1, 0}; the edits that follow must survive next to those
    // indices.
    source->setCurrentProgram (5);
    setParameter (*source, "z_squash", 0.3f);
    setParameter (*source, "g_mix", 0.2f);
    setParameter (*source, "w_bypass", 1.0f);
    // 1.0 is the last order step, stored as index 5.
    setParameter (*source, "order", 1.0f);
    pumpMessages (10);

    auto xml = pluginStateXml (*source);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "CHAIN");
    EXPECT_EQ (xml->getIntAttribute ("program"), 5);
    EXPECT_EQ (storedSlotPresets (*source), (std::array<int, 3> { 3, 1, 0 }));
    const auto expected = readStoredState (*source);
    EXPECT_EQ (expected["order"], 5.0);

    for (const char* root : { "CHAIN", "chain" })
    {
        SCOPED_TRACE (root);
        auto restored = loadBundle (chainBundle);
        // Only the root tag changes, so the upper- and lower-case tags must restore the same
        // state.
        restoreState (*restored, hostStateWithBlob (craftedBlob (*source, root, {}, {})));
        pumpMessages();

        const auto state = readStoredState (*restored);
        EXPECT_EQ (state.program, 5);
        EXPECT_EQ (restored->getCurrentProgram(), 5);
        EXPECT_EQ (storedSlotPresets (*restored), (std::array<int, 3> { 3, 1, 0 }));
        // Includes the edits, so restore must not reapply program 5's presets over them.
        expectValues (state, expected.values);
        EXPECT_EQ (state["w_bypass"], 1.0);
    }
}

// A program index outside the list restores as 0: the wrapper would otherwise apply its nearest
// program over the values. Slot indices come back as stored (their boxes then show no selection).
TEST_F (ChainHost, DamagedStateIsMendedAndForeignBlobsIgnored)
{
    auto plugin = loadBundle (chainBundle);
    // Text values as a damaged blob might carry them, three of them not finite.
    const std::map<juce::String, juce::String> edits {
        { "w_mix", "0.3" }, { "g_ceiling", "-12" }, { "z_bypass", "1" }, { "order", "3" },
        { "w_cutoff1", "nan" }, { "z_mix", "inf" }, { "g_bypass", "-inf" },
    };
    // Expected afterwards: each slot's preset 0 under the edits; "nan" and "inf" fall back to the
    // row default, "-inf" for a bypass reads as off.
    auto expected = std::map<juce::String, double> { { "order", 3.0 } };
    for (int slot = 0; slot < numChainSlots; ++slot)
        addSlotPresetValues (expected, slot, 0);
    expected["w_mix"] = 0.3;
    expected["g_ceiling"] = -12.0;
    expected["z_bypass"] = 1.0;
    expected["w_cutoff1"] = getSlotParamSpecs (0)[0].defaultValue;
    expected["z_mix"] = getSlotParamSpecs (1)[(size_t) ParamRow::mix].defaultValue;
    expected["g_bypass"] = 0.0;

    // Indices written into the blob, and the slot indices storedSlotPresets must read back.
    struct Indices
    {
        std::map<juce::String, juce::String> stored;
        std::array<int, numChainSlots> slots;
    };
    // "abc" reads back as 0 through getIntAttribute; other slot indices return unchanged, even
    // 99999 or -1, while programs 12 and -1 both become 0.
    for (const auto& indices : { Indices { { { "program", "12" }, { "slot0", "10" }, { "slot1", "-1" }, { "slot2", "abc" } }, { 10, -1, 0 } },
                                 Indices { { { "program", "-1" }, { "slot0", "99999" }, { "slot1", "8" }, { "slot2", "9" } }, { 99999, 8, 9 } } })
    {
        SCOPED_TRACE (indices.stored.at ("program"));
        const auto blob = craftedBlob (*plugin, "CHAIN", indices.stored, edits);
        // Program 1 beforehand makes a mended 0 differ from whatever was current.
        plugin->setCurrentProgram (1);
        restoreState (*plugin, hostStateWithBlob (blob));
        pumpMessages();

        const auto state = readStoredState (*plugin);
        EXPECT_EQ (state.program, 0);
        EXPECT_EQ (plugin->getCurrentProgram(), 0);
        EXPECT_EQ (storedSlotPresets (*plugin), indices.slots);
        expectValues (state, expected);
    }

    // A stored order that is not a number takes the first order and the audio stays finite.
    restoreState (*plugin, hostStateWithBlob (craftedBlob (*plugin, "CHAIN", {}, { { "order", "nan" } })));
    // Restore work queued on the message thread must finish before reading.
    pumpMessages();
    EXPECT_EQ (readStoredState (*plugin)["order"], 0.0);
    // Re-preparing after a restore with "nan" order must still give finite audio.
    ASSERT_TRUE (prepare (*plugin, 48000.0, 256));
    std::vector<std::vector<float>> audio { testNoise (4096, 0.5f, 3), testNoise (4096, 0.5f, 4) };
    // Two channels of 4096 noise samples with fixed seeds, in 256-sample blocks.
    runBlocks (*plugin, audio, 256);
    for (const auto& channel : audio)
        for (float x : channel)
            ASSERT_TRUE (std::isfinite (x));

    // Foreign and damaged blobs leave everything as it was.
    plugin->setCurrentProgram (4);
    // An edit over program 4 so "unchanged" means both indices and hand values.
    setParameter (*plugin, "z_mix", 0.4f);
    pumpMessages (10);
    const auto before = readStoredState (*plugin);
    // 3000 bytes with embedded zeros; no valid state header.
    juce::MemoryBlock garbage;
    for (int i = 0; i < 300; ++i)
        garbage.append ("\x13\xff\x00garbage", 10);

    // A wrong root tag, garbage, an empty block and a four-byte block must each leave the state
    // untouched.
    for (const auto& blob : { craftedBlob (*plugin, "STATE", { { "program", "2" } }, { { "z_mix", "0.9" } }),
                              garbage, juce::MemoryBlock(), juce::MemoryBlock ("VC2!", 4) })
    {
        restoreState (*plugin, hostStateWithBlob (blob));
        pumpMessages();
        const auto after = readStoredState (*plugin);
        EXPECT_EQ (after.program, 4);
        // Program 4's slot indices stay as they were before the blobs.
        EXPECT_EQ (storedSlotPresets (*plugin), (std::array<int, 3> { 2, 5, 4 }));
        expectValues (after, before.values);
    }
}

// Qt and GTK hosts run in the user's locale: "Plum in a Bottle" reopened there keeps Wistrel off,
// its order and every edited value.
TEST_F (ChainHost, StateRoundTripInADecimalCommaLocale)
{
    DecimalCommaLocale locale;
    // Without a decimal-comma locale on this machine the check is meaningless.
    if (! locale.isActive())
        HV_SKIP_OUTSIDE_CI (DecimalCommaLocale::missingMessage);

    auto source = loadBundle (chainBundle);
    source->setCurrentProgram (2);
    setParameter (*source, "z_squash", 0.42f);
    setParameter (*source, "g_mix", 0.37f);
    setParameter (*source, "w_cutoff1", 0.61f);
    pumpMessages (10);
    // The full host state, as a host stores it, not just the plug-in's blob.
    const auto saved = saveState (*source);
    const auto expected = readStoredState (*source);
    // Program 2 switches Wistrel off and picks order 2; asserting it keeps the later checks
    // meaningful.
    ASSERT_EQ (expected["w_bypass"], 1.0);
    ASSERT_EQ (expected["order"], 2.0);

    auto restored = loadBundle (chainBundle);
    restoreState (*restored, saved);
    pumpMessages();

    const auto state = readStoredState (*restored);
    EXPECT_EQ (state.program, 2);
    EXPECT_EQ (storedSlotPresets (*restored), (std::array<int, 3> { 1, 5, 6 }));
    expectValues (state, expected.values);
    EXPECT_EQ (state["w_bypass"], 1.0);
    EXPECT_EQ (state["order"], 2.0);
}

TEST_F (ChainHost, RestoreGivesEveryParameterExactlyItsStoredValue)
{
    // Each entry gives a parameter and its step count: orders for "order", 2 for toggles, 0 for
    // the rest.
    std::vector<SteppedParameter> params { { "order", numChainOrders } };
    for (int slot = 0; slot < numChainSlots; ++slot)
        for (const auto& spec : getSlotParamSpecs (slot))
            params.push_back ({ slotId (slot, spec.id), spec.kind == ParamKind::toggle ? 2 : 0 });

    auto plugin = loadBundle (chainBundle);
    // Four seeds give four different sets of stored values.
    for (std::uint32_t seed : { 1u, 2u, 3u, 4u })
        expectExactRestore (*plugin, params, seed);
}

// A slot switched back on plays nothing of what it held before its bypass.
TEST_F (ChainHost, SlotBackFromBypassHasNoOldTail)
{
    constexpr int block = 512;
    for (int slot = 0; slot < numChainSlots; ++slot)
    {
        SCOPED_TRACE (slot);
        // A fresh instance per slot, so no tail from a previous slot carries over.
        auto plugin = loadBundle (chainBundle, 48000.0, block);
        ASSERT_TRUE (prepare (*plugin, 48000.0, block));
        // "Plum in a Bottle": Gorvel's echo in "Message in a Bottle". The program reaches the plug-in
        // with the next block, after which the slot's neighbours go off.
        plugin->setCurrentProgram (2);
        // One silent block delivers the program before the bypasses are set.
        peakOfSilence (*plugin, block, block);
        for (int other = 0; other < numChainSlots; ++other)
            setParameter (*plugin, slotId (other, "bypass"), other == slot ? 0.0f : 1.0f);
        // Half a second of silence with only this slot on gives the baseline level the slot makes
        // by itself.
        const float quiet = peakOfSilence (*plugin, 24000, block);

        std::vector<std::vector<float>> loud { testNoise (48000, 0.8f, 31), testNoise (48000, 0.8f, 32) };
        runBlocks (*plugin, loud, block);
        setParameter (*plugin, slotId (slot, "bypass"), 1.0f);
        // A second of loud noise arrives while the slot is bypassed, so the slot must not keep or
        // replay it.
        runBlocks (*plugin, loud, block);
        setParameter (*plugin, slotId (slot, "bypass"), 0.0f);

        // Allows twice the baseline, but at least 0.001: a baseline of 0.002 allows 0.004.
        EXPECT_LE (peakOfSilence (*plugin, 24000, block), std::max (1.0e-3f, 2.0f * quiet));
    }
}

// The host's bypass button is the chain's own: on, the sound passes bit for bit.
TEST_F (ChainHost, HostBypassIsBitIdenticalInMonoAndStereo)
{
    expectHostBypassPassesSound (chainBundle, chainBypassId);
}

// Switched back on after the host's bypass, no engine plays what it held before.
TEST_F (ChainHost, BackFromHostBypassThereIsNoOldTail)
{
    constexpr int block = 512;
    // Program 2 has Gorvel's echo; 0 and 6 cover other slot mixes.
    for (int program : { 0, 2, 6 })
    {
        SCOPED_TRACE (chainPrograms[(size_t) program].name);
        auto plugin = loadBundle (chainBundle, 48000.0, block);
        plugin->setCurrentProgram (program);
        expectNoTailAfterHostBypass (*plugin, block);
    }
}

// States saved before the chain had a bypass of its own restore as not bypassed.
TEST_F (ChainHost, StateWithoutTheChainBypassRestoresNotBypassed)
{
    auto plugin = loadBundle (chainBundle);
    setParameter (*plugin, "z_mix", 0.4f);
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    pumpMessages (10);
    ASSERT_EQ (readStoredState (*plugin)[chainBypassId], 1.0);

    auto xml = pluginStateXml (*plugin);
    // Removes the chain bypass's PARAM, as a state saved before it existed would lack it.
    xml->removeChildElement (xml->getChildByAttribute ("id", chainBypassId), true);
    const auto expected = readStoredState (*plugin);
    restoreState (*plugin, hostStateWithBlob (binaryXmlBlob (*xml)));
    pumpMessages();

    const auto state = readStoredState (*plugin);
    // Though the live value was 1, a missing entry must restore as off rather than keep the old
    // one.
    EXPECT_EQ (state[chainBypassId], 0.0);
    EXPECT_EQ (state["z_mix"], expected["z_mix"]);
}

namespace
{
    constexpr double soundRate = 48000.0;
    constexpr int soundBlock = 256;

    std::vector<std::vector<float>> soundInput (int channels)
    {
        // Fixed seeds, so chain and single renders get identical input; 24000 samples is half a
        // second at 48 kHz.
        std::vector<std::vector<float>> audio { testNoise (24000, 0.5f, 21) };
        if (channels == 2)
            audio.push_back (testNoise (24000, 0.5f, 22));
        return audio;
    }

    // Runs the input through the chain with the given order and active slots (program 0's presets).
    std::vector<std::vector<float>> renderChain (int order, std::array<bool, numChainSlots> active, int channels)
    {
        auto chain = loadBundle (chainBundle, soundRate, soundBlock);
        // Same normalized mapping as the order parameter's steps.
        setParameter (*chain, "order", (float) order / (numChainOrders - 1));
        for (int slot = 0; slot < numChainSlots; ++slot)
            setParameter (*chain, slotId (slot, "bypass"), active[(size_t) slot] ? 0.0f : 1.0f);
        pumpMessages (10);
        // Prepared after the parameters are set, so the first block already plays with them.
        if (! prepare (*chain, soundRate, soundBlock, channels))
            throw std::runtime_error ("chain refused the layout");

        auto audio = soundInput (channels);
        runBlocks (*chain, audio, soundBlock);
        return audio;
    }

    // Runs the input through the single bundles of the given slots in turn (each on its program 0).
    std::vector<std::vector<float>> renderSingles (const std::vector<int>& slots, int channels)
    {
        auto audio = soundInput (channels);
        for (int slot : slots)
        {
            // Each single starts fresh on its program 0, and its output feeds the next in the
            // list.
            auto single = loadBundle (singleBundles[slot], soundRate, soundBlock);
            if (! prepare (*single, soundRate, soundBlock, channels))
                throw std::runtime_error ("single refused the layout");
            runBlocks (*single, audio, soundBlock);
        }
        return audio;
    }

    void expectSameSound (const std::vector<std::vector<float>>& chain, const std::vector<std::vector<float>>& singles)
    {
        ASSERT_EQ (chain.size(), singles.size());
        double energy = 0.0;
        for (size_t ch = 0; ch < chain.size(); ++ch)
            for (size_t i = 0; i < chain[ch].size(); ++i)
            {
                // Sample-by-sample tolerance of 1e-6.
                ASSERT_NEAR (chain[ch][i], singles[ch][i], 1e-6f) << "channel " << ch << ", sample " << i;
                energy += chain[ch][i] * chain[ch][i];
            }
        // Total energy above 1 rejects two renders that match only because both are silent.
        EXPECT_GT (energy, 1.0);
    }
}

TEST_F (ChainHost, EveryOrderSoundsLikeTheThreeSinglesInSeries)
{
    for (int order = 0; order < numChainOrders; ++order)
    {
        SCOPED_TRACE (chainOrderNames[(size_t) order]);
        // The slots in the order this order runs them, fed to the singles in that sequence.
        const auto& slots = chainOrders[(size_t) order];
        expectSameSound (renderChain (order, { true, true, true }, 2),
                         renderSingles ({ slots[0], slots[1], slots[2] }, 2));
    }
}

TEST_F (ChainHost, OneActiveSlotSoundsLikeItsSinglePlugIn)
{
    // Mono too: the chain folds the final pair back to one channel, as the single does after one engine.
    for (int channels : { 2, 1 })
        for (int slot = 0; slot < numChainSlots; ++slot)
        {
            SCOPED_TRACE (juce::String (channels) + " ch, slot " + juce::String (slot));
            std::array<bool, numChainSlots> active {};
            active[(size_t) slot] = true;
            // Order 5 with one slot on: the order must not matter when only one slot plays.
            expectSameSound (renderChain (5, active, channels), renderSingles ({ slot }, channels));
        }

    // All slots off: both layouts come out bit for bit.
    for (int channels : { 2, 1 })
        EXPECT_EQ (renderChain (3, {}, channels), soundInput (channels));
}

TEST_F (ChainHost, SurvivesRatesBlockSizesAndBadSamples)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " ch");
            auto plugin = loadBundle (chainBundle, rate, 512);
            ASSERT_TRUE (prepare (*plugin, rate, 512, channels));
            // Half a second of samples at each rate with seed 7; the returned count must be zero,
            // as in the automation test below.
            EXPECT_EQ (runRoughBlocks (*plugin, channels, 512, (int) rate / 2, 7), 0);
        }
}

TEST_F (ChainHost, SurvivesAutomationOfOrderAndSlotsFromAnotherThread)
{
    auto plugin = loadBundle (chainBundle);
    ASSERT_TRUE (prepare (*plugin, 44100.0, 1024));

    // Slot rows but the bypasses, whose passing through of bad samples is by design; "order" often.
    std::vector<juce::AudioProcessorParameter*> automated { findParameter (*plugin, "order") };
    for (int slot = 0; slot < numChainSlots; ++slot)
        for (int row = 0; row < ParamRow::bypass; ++row)
            automated.push_back (findParameter (*plugin, slotId (slot, getSlotParamSpecs (slot)[(size_t) row].id)));

    std::atomic<bool> running { true };
    std::thread automation ([&]
    {
        Xorshift random { 99 };
        while (running.load())
        {
            // A zero from the first draw picks "order", so it moves far more often than any single
            // slot row.
            const int pick = random.upTo (3) == 0 ? 0 : random.upTo ((int) automated.size() - 1);
            // Values in thousandths across 0..0.999.
            automated[(size_t) pick]->setValueNotifyingHost ((float) random.upTo (1000) / 1000.0f);
        }
    });

    int nonFinite = runRoughBlocks (*plugin, 2, 1024, 44100, 5);

    // A new rate and layout mid-sound, as a host does when the project changes.
    ASSERT_TRUE (prepare (*plugin, 96000.0, 300));
    nonFinite += runRoughBlocks (*plugin, 2, 300, 96000, 6);
    // Mono with tiny blocks.
    ASSERT_TRUE (prepare (*plugin, 48000.0, 64, 1));
    nonFinite += runRoughBlocks (*plugin, 1, 64, 24000, 8);

    // The thread must stop and join before the fixture and plug-in go away.
    running.store (false);
    automation.join();
    EXPECT_EQ (nonFinite, 0);
}
