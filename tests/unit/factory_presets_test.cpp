/*
 * Checks the engines' factory preset lists, and checks applyFactoryPreset against parameter states
 * built from the same tables. expectedValues derives the state a preset must leave: each row's
 * default, overwritten by the preset's pairs whose ids the table knows, with toggles rounded to 0
 * or 1. Tests compare against it within expectValue's tolerance. The apply tests cover presets
 * applied one after another, a prefixed slot inside a three-engine state, ids the state or the
 * table lacks, and values outside a row's range.
 */
#include "engines/EngineParameters.h"
#include "engines/FactoryPresets.h"
#include "engines/GorvelEngine.h"
#include "engines/PresetApplier.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

#include "ParameterStateProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace
{
    // One row per engine: its table and preset list by reference, the expected preset count, and
    // the name the first preset must carry.
    struct EngineLists
    {
        const char* engine;
        const ParamSpecTable& table;
        const FactoryPresetList& presets;
        size_t count;
        const char* signature;
    };

    const std::vector<EngineLists>& engines()
    {
        // Built once on first call. The references bind to whatever the engines' getters return,
        // and the slot test checks that those addresses stay the same between calls.
        static const std::vector<EngineLists> list {
            { "Wistrel", WistrelEngine::getParamSpecs(), WistrelEngine::getFactoryPresets(), 10, "Squealing Skin" },
            { "Zelvik", ZelvikEngine::getParamSpecs(), ZelvikEngine::getFactoryPresets(), 8, "Deep Plum Squash" },
            { "Gorvel", GorvelEngine::getParamSpecs(), GorvelEngine::getFactoryPresets(), 9, "Empty Jug Howl" },
        };
        return list;
    }

    float toggleOrValue (const ParamSpec& spec, float value)
    {
        // Toggle values round as the builder does: above 0.5 is on, so exactly 0.5 is off.
        return spec.kind == ParamKind::toggle ? (value > 0.5f ? 1.0f : 0.0f) : value;
    }

    // What each row of the table must hold after the preset: its last named value, else its default.
    std::map<std::string, float> expectedValues (const ParamSpecTable& table, const FactoryPreset& preset)
    {
        // Pairs whose id the table lacks (row -1) are ignored, so only table rows appear in the
        // map; values are not clamped here.
        std::map<std::string, float> expected;
        for (const auto& spec : table)
            expected[spec.id] = toggleOrValue (spec, spec.defaultValue);
        for (const auto& pair : preset.values)
        {
            const int row = findParamRow (table, pair.id);
            if (row >= 0)
                expected[pair.id] = toggleOrValue (table[(size_t) row], pair.value);
        }
        return expected;
    }

    // Log ranges do not map every value back bit for bit.
    void expectValue (float actual, float expected, const std::string& what)
    {
        // The tolerance is relative with a floor at 1: an expected 400 allows 0.008, and an
        // expected 0.3 allows 2e-5.
        EXPECT_NEAR (actual, expected, 2e-5f * std::max (1.0f, std::abs (expected))) << what;
    }

    juce::AudioProcessorValueTreeState::ParameterLayout singleLayout (const ParamSpecTable& table)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        addEngineParameters (layout, table, {}, {});
        return layout;
    }

    juce::AudioProcessorValueTreeState::ParameterLayout chainLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // A parameter that belongs to no engine table, so the prefix test also sees a parameter
        // outside every slot stay untouched.
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "order", 1 }, "Order",
                                                                  juce::StringArray { "A", "B", "C", "D", "E", "F" }, 0));
        addEngineParameters (layout, WistrelEngine::getParamSpecs(), "w_", "Wistrel ");
        addEngineParameters (layout, ZelvikEngine::getParamSpecs(), "z_", "Zelvik ");
        addEngineParameters (layout, GorvelEngine::getParamSpecs(), "g_", "Gorvel ");
        return layout;
    }

    void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float normalised)
    {
        auto* param = state.getParameter (id);
        // A fatal assertion here returns only from this helper; the calling test goes on.
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (normalised);
    }
}

TEST (FactoryPresets, CountsSignatureAndInit)
{
    for (const auto& e : engines())
    {
        SCOPED_TRACE (e.engine);
        ASSERT_EQ (e.presets.size(), e.count);
        // Index 0 is the engine's signature preset and index 1 is an Init with no pairs. By
        // expectedValues, Init means every row goes back to its default.
        EXPECT_STREQ (e.presets[0].name, e.signature);
        EXPECT_STREQ (e.presets[1].name, "Init");
        EXPECT_TRUE (e.presets[1].values.empty());
    }
    EXPECT_STREQ (WistrelEngine::getFactoryPresets()[9].name, "Twisted Tease");
    EXPECT_STREQ (ZelvikEngine::getFactoryPresets()[7].name, "Overripe");
    EXPECT_STREQ (GorvelEngine::getFactoryPresets()[8].name, "Pressure Blowout");
}

TEST (FactoryPresets, EveryPairNamesARowOfItsTableWithinRange)
{
    for (const auto& e : engines())
        for (const auto& preset : e.presets)
            for (const auto& pair : preset.values)
            {
                SCOPED_TRACE (std::string (e.engine) + " / " + preset.name + " / " + pair.id);
                const int row = findParamRow (e.table, pair.id);
                ASSERT_GE (row, 0);
                const auto& spec = e.table[(size_t) row];
                EXPECT_GE (pair.value, spec.min);
                EXPECT_LE (pair.value, spec.max);
                // Presets never set bypass, input or output; the ParamRow constants are compared
                // with the row index.
                EXPECT_TRUE (row != ParamRow::bypass && row != ParamRow::input && row != ParamRow::output);
            }
}

TEST (FactoryPresets, SlotDispatchAndStableObjects)
{
    struct Case { int slot; const FactoryPresetList* list; size_t count; };
    // Slots 0 to 2 give the three engines in order, and 7 and -1 both fall to the Gorvel list.
    // Repeated calls return the same object.
    const Case cases[] {
        { 0, &WistrelEngine::getFactoryPresets(), 10 },
        { 1, &ZelvikEngine::getFactoryPresets(), 8 },
        { 2, &GorvelEngine::getFactoryPresets(), 9 },
        { 7, &GorvelEngine::getFactoryPresets(), 9 },
        { -1, &GorvelEngine::getFactoryPresets(), 9 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (&getSlotFactoryPresets (c.slot), c.list) << c.slot;
        EXPECT_EQ (getSlotFactoryPresets (c.slot).size(), c.count) << c.slot;
    }
    EXPECT_EQ (&getSlotFactoryPresets (0), &getSlotFactoryPresets (0));
    EXPECT_EQ (&ZelvikEngine::getFactoryPresets(), &ZelvikEngine::getFactoryPresets());
}

// Every preset of every engine, applied in a row over a state with bypass on and every value moved:
// what the preset names holds its value, the rest is back at its default, bypass stays on.
TEST (ApplyFactoryPreset, SetsNamedValuesResetsTheRestKeepsBypass)
{
    for (const auto& e : engines())
    {
        ParameterStateProcessor processor (singleLayout (e.table));
        auto& state = processor.state;
        // Moves every row to 0.83 of its range, which turns bypass on; the assert confirms this
        // before any preset runs.
        for (const auto& spec : e.table)
            setParameter (state, spec.id, 0.83f);
        ASSERT_EQ (processor.value ("bypass"), 1.0f);

        // Presets run back to back without a reset, so each must undo every value the one before
        // it set.
        for (const auto& preset : e.presets)
        {
            applyFactoryPreset (state, e.table, {}, preset);
            for (const auto& [id, expected] : expectedValues (e.table, preset))
            {
                // Bypass is left out of the comparison because apply keeps it, while
                // expectedValues holds its default.
                if (id == "bypass")
                    continue;
                expectValue (processor.value (id), expected, std::string (e.engine) + " / " + preset.name + " / " + id);
            }
            EXPECT_EQ (processor.value ("bypass"), 1.0f) << e.engine << " / " << preset.name;
        }

        // Bypass off stays off as well.
        setParameter (state, "bypass", 0.0f);
        // Applying with bypass off must leave it off, so bypass is kept in both states rather than
        // set to a fixed value.
        applyFactoryPreset (state, e.table, {}, e.presets[0]);
        EXPECT_EQ (processor.value ("bypass"), 0.0f) << e.engine;
    }
}

TEST (ApplyFactoryPreset, SquealingSkinAfterFeedbackHowlResetsCeilingAndDamp)
{
    const auto& table = WistrelEngine::getParamSpecs();
    const auto& presets = WistrelEngine::getFactoryPresets();
    ParameterStateProcessor processor (singleLayout (table));
    // Preset 4 leaves ceiling at -6 dB and damp at 0.3. Applying preset 0 after it must bring both
    // back, along with a 4 ms fbtime.
    applyFactoryPreset (processor.state, table, {}, presets[4]);
    expectValue (processor.value ("ceiling"), -6.0f, "ceiling");
    expectValue (processor.value ("damp"), 0.3f, "damp");
    applyFactoryPreset (processor.state, table, {}, presets[0]);
    expectValue (processor.value ("ceiling"), -0.3f, "ceiling");
    expectValue (processor.value ("damp"), 0.4f, "damp");
    expectValue (processor.value ("fbtime"), 4.0f, "fbtime");
}

TEST (ApplyFactoryPreset, PrefixChangesOnlyItsSlot)
{
    ParameterStateProcessor processor (chainLayout());
    auto& state = processor.state;
    for (auto* param : processor.getParameters())
        param->setValueNotifyingHost (0.83f);

    std::map<juce::String, float> before;
    // Only parameters with an id are recorded; the snapshot covers order and all three slots.
    for (auto* param : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
            before[withId->paramID] = processor.value (withId->paramID);

    const auto& gorvel = GorvelEngine::getParamSpecs();
    const auto& preset = GorvelEngine::getFactoryPresets()[8];
    // The unprefixed Gorvel table is given with the g_ prefix, which selects the g_ parameters in
    // the three-engine state.
    applyFactoryPreset (state, gorvel, "g_", preset);

    // Every parameter outside the g_ slot, order included, must keep exactly its value.
    for (const auto& [id, value] : before)
    {
        if (id.startsWith ("g_"))
            continue;
        EXPECT_EQ (processor.value (id), value) << id;
    }
    for (const auto& [id, expected] : expectedValues (gorvel, preset))
        if (id != "bypass")
            expectValue (processor.value ("g_" + juce::String (id)), expected, "g_" + id);
    EXPECT_EQ (processor.value ("g_bypass"), before["g_bypass"]);
}

TEST (ApplyFactoryPreset, UnknownIdsAreSkippedAndTheRestStillApplies)
{
    // A state that lacks the table's last rows but one: missing table rows are skipped too.
    auto table = WistrelEngine::getParamSpecs();
    // The state holds only the table's first 20 rows while the full table goes to apply. So
    // fbtime, a later row, has no parameter.
    ParamSpecTable shortTable (table.begin(), table.begin() + 20);
    ParameterStateProcessor processor (singleLayout (shortTable));

    // cutof2 is a misspelt id and is skipped, so cutoff2, which is not named, returns to its 3500
    // Hz default. The valid pairs still apply.
    const FactoryPreset preset { "Typo", { { "cutoff1", 500.0f }, { "cutof2", 900.0f }, { "fbtime", 3.0f },
                                          { "resonance", 0.9f } } };
    applyFactoryPreset (processor.state, table, {}, preset);
    expectValue (processor.value ("cutoff1"), 500.0f, "cutoff1");
    expectValue (processor.value ("cutoff2"), 3500.0f, "cutoff2");
    expectValue (processor.value ("resonance"), 0.9f, "resonance");
    EXPECT_EQ (processor.state.getParameter ("fbtime"), nullptr);
}

TEST (ApplyFactoryPreset, ValuesBeyondTheRangeLandOnItsEnds)
{
    struct Case { const char* id; float value; float expected; };
    // Each value lands on the nearer end: echotime 5000 and 1 become 400 and 10 ms, and deepres
    // -50 becomes 30. Blow 3 becomes 1, and ceiling 12 and -90 become 0 and -24 dB.
    const Case cases[] {
        { "echotime", 5000.0f, 400.0f },
        { "echotime", 1.0f, 10.0f },
        { "deepres", -50.0f, 30.0f },
        { "blow", 3.0f, 1.0f },
        { "ceiling", 12.0f, 0.0f },
        { "ceiling", -90.0f, -24.0f },
    };
    const auto& table = GorvelEngine::getParamSpecs();
    ParameterStateProcessor processor (singleLayout (table));
    for (const auto& c : cases)
    {
        // Each case is a one-pair preset. Apply resets the other rows, so earlier cases do not
        // affect later ones.
        applyFactoryPreset (processor.state, table, {}, FactoryPreset { "Out of range", { { c.id, c.value } } });
        expectValue (processor.value (c.id), c.expected, std::string (c.id) + " " + std::to_string (c.value));
    }
}
