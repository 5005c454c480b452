// The shell code both plug-in kinds share: reading stored numbers and indices the same way in every
// locale, and a restore that leaves every parameter exactly at its stored value.

#include "NumericLocale.h"
#include "ParameterStateProcessor.h"
#include "engines/EngineParameters.h"
#include "engines/ZelvikEngine.h"
#include "shell/PluginShell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Runs the checks once in the C locale and once in a decimal-comma one, where installed.
    template <typename Checks>
    void inEveryLocale (Checks&& checks)
    {
        {
            SCOPED_TRACE ("C locale");
            checks();
        }
        DecimalCommaLocale comma;
        if (! comma.isActive())
        {
            GTEST_SKIP() << DecimalCommaLocale::missingMessage;
        }
        SCOPED_TRACE ("decimal-comma locale");
        checks();
    }
}

TEST (PluginShell, NumbersReadTheSameInEveryLocale)
{
    struct Case { const char* text; bool valid; double value; };
    const Case cases[] {
        { "0.42", true, 0.42 },     { "-12.5", true, -12.5 },  { " 1000 ", true, 1000.0 }, { "1e3", true, 1000.0 },
        { "+0.5", true, 0.5 },      { "0,42", false, 0.0 },    { "", false, 0.0 },         { "nan", false, 0.0 },
        { "inf", false, 0.0 },      { "-inf", false, 0.0 },    { "1e400", false, 0.0 },    { "0.5abc", false, 0.0 },
        { "0x10", false, 0.0 },     { "+-1", false, 0.0 },     { ".", false, 0.0 },        { "1 2", false, 0.0 },
    };

    inEveryLocale ([&]
    {
        for (const auto& c : cases)
        {
            double value = -1.0;
            EXPECT_EQ (PluginShell::parseFiniteNumber (c.text, value), c.valid) << c.text;
            if (c.valid)
            {
                EXPECT_DOUBLE_EQ (value, c.value) << c.text;
            }
        }
    });
}

TEST (PluginShell, StoredIndicesAreWholeNumbersOrZero)
{
    struct Case { juce::var stored; int index; };
    const Case cases[] {
        { 3, 3 },       { -2, -2 },     { "7", 7 },          { " 5 ", 5 },         { "-1", -1 },
        { "abc", 0 },   { "2x", 0 },    { "2.5", 0 },        { 2.5, 0 },           { juce::var(), 0 },
        { "99999999999", 0 },           { (juce::int64) 1 << 40, 0 },              { "+4", 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PluginShell::restoredIndex (c.stored), c.index) << c.stored.toString();

    EXPECT_EQ (PluginShell::restoredProgramIndex ("7", 8), 7);
    EXPECT_EQ (PluginShell::restoredProgramIndex ("8", 8), 0);
    EXPECT_EQ (PluginShell::restoredProgramIndex (-1, 8), 0);
}

TEST (PluginShell, SanitisedValuesReadTheSameInEveryLocale)
{
    const auto& table = ZelvikEngine::getParamSpecs();

    inEveryLocale ([&]
    {
        juce::ValueTree state ("STATE");
        auto add = [&] (const char* id, const juce::var& value)
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", id, nullptr).setProperty ("value", value, nullptr);
            state.appendChild (param, nullptr);
        };
        add ("mix", "0.42");
        add ("cutoff", "1234.5");
        add ("ceiling", "-0.3");
        add ("squash", "0,42");

        PluginShell::sanitiseStoredValues (state, table);
        EXPECT_DOUBLE_EQ ((double) state.getChild (0).getProperty ("value"), 0.42);
        EXPECT_DOUBLE_EQ ((double) state.getChild (1).getProperty ("value"), 1234.5);
        EXPECT_DOUBLE_EQ ((double) state.getChild (2).getProperty ("value"), -0.3);
        ASSERT_STREQ (table[0].id, "squash");
        EXPECT_DOUBLE_EQ ((double) state.getChild (3).getProperty ("value"), (double) table[0].defaultValue);
    });
}
