/*
 * Checks how the engines' parameter tables become host parameters: the value-to-text functions
 * with their rounding edges, the logarithmic ranges built by makeParamRange, the layout that
 * addEngineParameters builds and bindEngineParameters reads back, and the typed-text round trip
 * under two locales. Each test builds a layout from one or more tables, hands it to a
 * ParameterStateProcessor, and reads values back through its state by parameter id. The helpers at
 * the top keep the prefixes and table lookups in one place.
 */
#include "engines/EngineParameters.h"
#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

#include "NumericLocale.h"
#include "SkipOutsideCI.h"
#include "ParameterStateProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace
{
    // Empty prefixes by default, so the ids in the state are the table's own ids, as in the plain
    // cutoff1 lookup further down.
    juce::AudioProcessorValueTreeState::ParameterLayout layoutOf (const ParamSpecTable& table,
                                                                  const juce::String& idPrefix = {},
                                                                  const juce::String& namePrefix = {})
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        addEngineParameters (layout, table, idPrefix, namePrefix);
        return layout;
    }

    // All three engines in one state, kept apart by the w_, z_ and g_ prefixes on ids and by the
    // engine name on display names.
    juce::AudioProcessorValueTreeState::ParameterLayout chainLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        addEngineParameters (layout, WistrelEngine::getParamSpecs(), "w_", "Wistrel ");
        addEngineParameters (layout, ZelvikEngine::getParamSpecs(), "z_", "Zelvik ");
        addEngineParameters (layout, GorvelEngine::getParamSpecs(), "g_", "Gorvel ");
        return layout;
    }

    const ParamSpecTable* const allTables[] { &WistrelEngine::getParamSpecs(), &ZelvikEngine::getParamSpecs(),
                                              &GorvelEngine::getParamSpecs() };

    // Linear search by id; an id missing from the table throws out_of_range carrying that id, so a
    // misspelt id in a test fails loudly instead of reading another row.
    const ParamSpec& specOf (const ParamSpecTable& table, const char* id)
    {
        for (const auto& spec : table)
            if (std::string (spec.id) == id)
                return spec;
        throw std::out_of_range (id);
    }

    // What the host's full turn of a row gives the engine and the display.
    float topOfRange (const ParamSpecTable& table, const char* id)
    {
        // Normalised 1 goes through the row's own range, so the result is the end as
        // makeParamRange computes it, not the table's max retyped.
        return makeParamRange (specOf (table, id)).convertFrom0to1 (1.0f);
    }
}

TEST (ValueText, EveryKindAndBoundary)
{
    using TextFunction = juce::String (*) (float, int);
    struct Case { TextFunction text; float value; const char* expected; };
    // The cases pin the rounding edges: 9.999 Hz rounds to 10.00 and keeps two decimals while
    // exactly 10 shows none, and 9.96 ms likewise becomes 10.0 ms. Shape values 0.04 from a whole
    // number take its name, while 1.5 shows as a number, and 0.125 shows as 12 %.
    const Case cases[] {
        { frequencyText, 9.999f, "10.00 Hz" },   { frequencyText, 10.0f, "10 Hz" },
        { frequencyText, 123.4567f, "123.457 Hz" }, { frequencyText, 999.9f, "999.9 Hz" },
        { frequencyText, 1000.0f, "1.00 kHz" },  { frequencyText, 20000.0f, "20.00 kHz" },
        { frequencyText, 0.02f, "0.02 Hz" },
        { frequencyText, topOfRange (GorvelEngine::getParamSpecs(), "deepres"), "1.00 kHz" },
        { timeText, 0.2f, "0.2 ms" },  { timeText, 8.0f, "8.0 ms" },  { timeText, 9.96f, "10.0 ms" },
        { timeText, 10.0f, "10 ms" },  { timeText, 250.0f, "250 ms" },
        { percentText, 0.7f, "70 %" },  { percentText, 0.125f, "12 %" },  { percentText, 0.025f, "2 %" },
        { percentText, 1.0f, "100 %" },
        { decibelText, -0.3f, "-0.3 dB" },  { decibelText, 0.0f, "0.0 dB" },  { decibelText, -36.0f, "-36.0 dB" },
        { lfoShapeText, 0.0f, "Sine" },  { lfoShapeText, 4.0f, "S&H" },  { lfoShapeText, 0.96f, "Triangle" },
        { lfoShapeText, 1.5f, "1.50" },  { lfoShapeText, 2.0f, "Saw" },  { lfoShapeText, 3.04f, "Square" },
        { filterModeText, 0.0f, "LP" },  { filterModeText, 0.1f, "LP/BP" },  { filterModeText, 0.25f, "LP/BP" },
        { filterModeText, 0.4f, "BP" },  { filterModeText, 0.6f, "BP/HP" },  { filterModeText, 0.9f, "HP" },
        { pulseText, 0.0f, "Smooth" },  { pulseText, 0.05f, "5 % Pulse" },  { pulseText, 0.95f, "95 % Pulse" },
        { pulseText, 1.0f, "Hard Pulse" },
        { octaveText, 0.5f, "3.0 oct" },  { octaveText, 0.0f, "0.0 oct" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.text (c.value, 1024), juce::String (c.expected)) << c.value;
        // A short limit from the host never cuts the text.
        EXPECT_EQ (c.text (c.value, 2), juce::String (c.expected)) << c.value;
    }
}

TEST (LogRange, HalfwayRoundTripAndSnap)
{
    // Row 0 of the Wistrel table is the 20 Hz to 20 kHz cutoff. Halfway on a logarithmic range is
    // the geometric mean, sqrt (20 × 20000) ≈ 632.46 Hz, and snapping clamps out-of-range values
    // to the ends.
    const auto& cutoff = WistrelEngine::getParamSpecs()[0];
    const auto range = makeParamRange (cutoff);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 632.46f, 0.01f);
    EXPECT_NEAR (range.convertTo0to1 (632.46f), 0.5f, 1e-5f);
    EXPECT_EQ (range.snapToLegalValue (5.0f), 20.0f);
    EXPECT_EQ (range.snapToLegalValue (30000.0f), 20000.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 20000.0f);

    // Every logarithmic row reaches exactly its ends; a typed value at or below the start (zero,
    // negative, not a number) is the start, never a NaN proportion.
    for (const auto* table : allTables)
        for (const auto& spec : *table)
        {
            // Only frequency and time rows are checked here as the logarithmic ones.
            if (spec.kind != ParamKind::frequency && spec.kind != ParamKind::time)
                continue;
            SCOPED_TRACE (spec.id);
            const auto log = makeParamRange (spec);
            EXPECT_EQ (log.convertFrom0to1 (0.0f), spec.min);
            EXPECT_EQ (log.convertFrom0to1 (1.0f), spec.max);
            EXPECT_EQ (log.convertTo0to1 (spec.min), 0.0f);
            EXPECT_EQ (log.convertTo0to1 (spec.max), 1.0f);
            for (const float below : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() })
                EXPECT_EQ (log.convertTo0to1 (below), 0.0f) << below;
        }

    // The same mapping through a real parameter: layoutOf has no prefix, so the id is plain
    // cutoff1. 5 Hz lies below the start and maps to 0, and setting 0.5 reads back as 632.46 Hz.
    ParameterStateProcessor processor (layoutOf (WistrelEngine::getParamSpecs()));
    auto* param = processor.state.getParameter ("cutoff1");
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->convertTo0to1 (5.0f), 0.0f);
    param->setValueNotifyingHost (0.5f);
    EXPECT_NEAR (processor.value ("cutoff1"), 632.46f, 0.01f);
}

TEST (Builder, IdsNamesTypesRangesAndDefaultsInTableOrder)
{
    const auto& table = ZelvikEngine::getParamSpecs();
    ParameterStateProcessor processor (layoutOf (table, "z_", "Zelvik "));
    const auto& params = processor.getParameters();
    // One host parameter per table row, in the same order, so row r is checked against parameter
    // r.
    ASSERT_EQ (params.size(), (int) table.size());

    for (size_t r = 0; r < table.size(); ++r)
    {
        const auto& spec = table[r];
        SCOPED_TRACE (spec.id);
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[(int) r]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->paramID, "z_" + juce::String (spec.id));
        EXPECT_EQ (param->getName (256), "Zelvik " + juce::String (spec.name));
        EXPECT_EQ (param->getVersionHint(), 1);

        // Toggle rows become bool parameters and have no range to compare.
        if (spec.kind == ParamKind::toggle)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
            continue;
        }
        auto* floatParam = dynamic_cast<EngineFloatParameter*> (param);
        ASSERT_NE (floatParam, nullptr);
        EXPECT_EQ (floatParam->getNormalisableRange().start, spec.min);
        EXPECT_EQ (floatParam->getNormalisableRange().end, spec.max);
        // The tolerance grows with the row's top: a 20000 top allows 2, and a top at or below 1
        // allows 1e-4.
        EXPECT_NEAR (processor.value (param->paramID), spec.defaultValue, 1e-4f * std::max (1.0f, spec.max));
    }
}

TEST (Builder, ToggleStartsOnOnlyAboveHalf)
{
    for (const auto* table : allTables)
        for (const auto& spec : *table)
        {
            if (spec.kind != ParamKind::toggle)
                continue;
            // Across all three tables, only the row named limiter starts on.
            EXPECT_EQ (spec.defaultValue > 0.5f, std::string (spec.id) == "limiter") << spec.id;
        }

    ParameterStateProcessor zelvik (layoutOf (ZelvikEngine::getParamSpecs()));
    EXPECT_EQ (zelvik.value ("limiter"), 1.0f);
    EXPECT_EQ (zelvik.value ("scream"), 0.0f);
    EXPECT_EQ (zelvik.value ("bypass"), 0.0f);

    // Rows are id, name, min, max, default, kind. A default of exactly 0.5 starts off and 1.0
    // starts on, so the threshold is strictly above half.
    const ParamSpecTable toggles { { "half", "Half", 0.0f, 1.0f, 0.5f, ParamKind::toggle },
                                   { "one", "One", 0.0f, 1.0f, 1.0f, ParamKind::toggle } };
    ParameterStateProcessor custom (layoutOf (toggles));
    EXPECT_EQ (custom.value ("half"), 0.0f);
    EXPECT_EQ (custom.value ("one"), 1.0f);
}

TEST (Binder, PointersInTableOrderAndNullForMissingIds)
{
    ParameterStateProcessor processor (chainLayout());
    const auto& table = GorvelEngine::getParamSpecs();

    // Starts with two stale null entries; after binding, the vector has exactly one entry per
    // table row, whatever it held before.
    std::vector<std::atomic<float>*> params { nullptr, nullptr };
    bindEngineParameters (params, processor.state, table, "g_");
    ASSERT_EQ (params.size(), table.size());
    for (size_t r = 0; r < table.size(); ++r)
    {
        ASSERT_NE (params[r], nullptr) << table[r].id;
        EXPECT_EQ (params[r], processor.state.getRawParameterValue ("g_" + juce::String (table[r].id))) << table[r].id;
    }

    auto withMissing = table;
    // Row 5 is renamed so it names no parameter. Its pointer is null, the vector keeps its length,
    // and row 6 still binds to g_pulserate, so one missing id does not shift the rows after it.
    withMissing[5].id = "nosuch";
    bindEngineParameters (params, processor.state, withMissing, "g_");
    ASSERT_EQ (params.size(), table.size());
    EXPECT_EQ (params[5], nullptr);
    EXPECT_EQ (params[6], processor.state.getRawParameterValue ("g_pulserate"));
}

// What the host shows can be typed back in and shows the same again; plain numbers are real units.
// Hosts run in the user's locale: a decimal-comma one changes nothing.
class TypedValues : public ::testing::TestWithParam<bool> {};

TEST_P (TypedValues, ShownTextsRoundTripAndPlainNumbersAreRealUnits)
{
    // Kept in an optional so the decimal-comma locale is set only for the true parameter and lives
    // until the test ends.
    std::optional<DecimalCommaLocale> locale;
    if (GetParam())
    {
        locale.emplace();
        if (! locale->isActive())
            HV_SKIP_OUTSIDE_CI (DecimalCommaLocale::missingMessage);
    }

    ParameterStateProcessor processor (chainLayout());
    // Parses the typed text to a normalised value and formats that back at a 1024-character limit.
    // An unknown id gives "missing", which then fails the comparison instead of dereferencing
    // null.
    auto text = [&] (const char* id, const juce::String& typed)
    {
        auto* param = processor.state.getParameter (id);
        return param != nullptr ? param->getText (param->getValueForText (typed), 1024) : juce::String ("missing");
    };

    struct RoundTrip { const char* id; const char* shown; };
    // Each shown text must survive parse and format unchanged, including the named shapes, the
    // mixed filter modes and the pulse names.
    const RoundTrip roundTrips[] {
        { "w_mix", "70 %" },       { "w_cutoff1", "1.50 kHz" }, { "w_cutoff1", "632 Hz" },
        { "w_fbtime", "8.0 ms" },  { "w_ceiling", "-0.3 dB" },  { "w_shape", "Triangle" },
        { "w_shape", "1.50" },     { "w_bandpass", "LP/BP" },   { "w_bandpass", "BP/HP" },
        { "w_sweep", "3.0 oct" },  { "z_pulse", "Smooth" },     { "z_pulse", "Hard Pulse" },
        { "z_pulse", "5 % Pulse" }, { "g_echotime", "220 ms" }, { "z_lowcut", "10 Hz" },
        { "w_shape", "S&H" },      { "w_bandpass", "HP" },
    };
    for (const auto& c : roundTrips)
        EXPECT_EQ (text (c.id, c.shown), juce::String (c.shown)) << c.id;

    struct Plain { const char* id; const char* typed; const char* shown; };
    // Plain numbers are read in the row's real unit: 1500 on a cutoff is Hz and shows 1.50 kHz,
    // and 0.7 on mix shows 70 %. 1 on g_deepres lies below its range and shows its 30 Hz start.
    const Plain plainNumbers[] {
        { "w_cutoff1", "1500", "1.50 kHz" }, { "w_mix", "0.7", "70 %" },     { "w_fbtime", "8", "8.0 ms" },
        { "w_ceiling", "-6", "-6.0 dB" },    { "w_shape", "2", "Saw" },      { "w_sweep", "0.5", "3.0 oct" },
        { "z_pulse", "0.5", "50 % Pulse" },  { "w_bandpass", "0.5", "BP" }, { "g_deepres", "1", "30 Hz" },
    };
    for (const auto& c : plainNumbers)
        EXPECT_EQ (text (c.id, c.typed), juce::String (c.shown)) << c.id << " " << c.typed;
}

// Runs the suite once per locale; the name function gives the instances the readable names C and
// DecimalComma.
INSTANTIATE_TEST_SUITE_P (Locales, TypedValues, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "DecimalComma" : "C"; });
