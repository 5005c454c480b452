// The shell code both plug-in kinds share: reading stored numbers and indices the same way in every
// locale, and a restore that leaves every parameter exactly at its stored value.

#include "NumericLocale.h"
#include "SkipOutsideCI.h"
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
            HV_SKIP_OUTSIDE_CI (DecimalCommaLocale::missingMessage);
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

namespace
{
    juce::ValueTree storedTree (std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        juce::ValueTree state ("STATE");
        for (const auto& [id, value] : values)
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", id, nullptr);
            if (! value.isVoid())
                param.setProperty ("value", value, nullptr);
            state.appendChild (param, nullptr);
        }
        return state;
    }

    juce::AudioProcessorValueTreeState::ParameterLayout zelvikLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        addEngineParameters (layout, ZelvikEngine::getParamSpecs(), {}, {});
        return layout;
    }
}

// Stored numbers read the same in every locale; damaged or missing ones take the default, others
// their range's nearest legal value; the value tree state then holds one clean child per parameter.
TEST (PluginShell, RestoredValuesAreCleanInEveryLocale)
{
    const auto& table = ZelvikEngine::getParamSpecs();
    ASSERT_STREQ (table[0].id, "squash");

    inEveryLocale ([&]
    {
        ParameterStateProcessor p (zelvikLayout());
        const auto stored = storedTree ({ { "mix", "0.42" }, { "cutoff", "1234.5" }, { "ceiling", "-0.3" },
                                          { "squash", "0,42" }, { "resonance", "nan" }, { "input", juce::var() },
                                          { "output", "1e30" }, { "limiter", "0.3" }, { "mix", "0.9" },
                                          { "nosuch", "1" }, { "cutoff", juce::MemoryBlock ("ab", 2) } });
        PluginShell::restoreParameters (p.state, stored);

        EXPECT_FLOAT_EQ (p.value ("mix"), 0.42f);
        EXPECT_FLOAT_EQ (p.value ("cutoff"), 1234.5f);
        EXPECT_NEAR (p.value ("ceiling"), -0.3f, 1e-5f);
        EXPECT_FLOAT_EQ (p.value ("squash"), table[0].defaultValue);
        EXPECT_FLOAT_EQ (p.value ("resonance"), table[2].defaultValue);
        EXPECT_FLOAT_EQ (p.value ("input"), table[(size_t) ParamRow::input].defaultValue);
        EXPECT_FLOAT_EQ (p.value ("output"), table[(size_t) ParamRow::output].max);
        EXPECT_FLOAT_EQ (p.value ("limiter"), 0.0f);

        const auto saved = p.state.copyState();
        EXPECT_EQ (saved.getNumChildren(), (int) table.size());
        EXPECT_FALSE (saved.getChildWithProperty ("id", "nosuch").isValid());
    });
}

// A host left a toggle between its steps; the restore puts it exactly on the stored step.
TEST (PluginShell, RestoredToggleReportsExactlyItsStep)
{
    ParameterStateProcessor p (zelvikLayout());
    auto* limiter = p.state.getParameter ("limiter");
    auto* mix = p.state.getParameter ("mix");

    limiter->setValueNotifyingHost (0.866f);
    mix->setValueNotifyingHost (0.25f);
    PluginShell::restoreParameters (p.state, storedTree ({ { "limiter", "1" }, { "mix", "0.25" } }));

    EXPECT_EQ (limiter->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (mix->getValue(), 0.25f);
}

TEST (PluginShell, StateBlobsAreReadOnlyWhenWhole)
{
    juce::XmlElement xml ("STATE");
    xml.setAttribute ("program", 3);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);

    auto read = [] (const juce::MemoryBlock& b) { return PluginShell::readStateXml (b.getData(), (int) b.getSize()); };
    ASSERT_NE (read (blob), nullptr);
    EXPECT_EQ (read (blob)->getIntAttribute ("program"), 3);

    // Cut short anywhere: read as far as it goes and never beyond (the sanitizer build watches).
    for (size_t size = 0; size < blob.getSize(); ++size)
        read (juce::MemoryBlock (blob.getData(), size));

    auto broken = blob;
    static_cast<char*> (broken.getData())[12] = (char) 0xc3;   // a lead byte without its follower
    EXPECT_EQ (read (broken), nullptr);

    // JUCE's reader never returns from an unterminated processing instruction inside an element.
    juce::MemoryBlock hanging;
    const char text[] = "<STATE program=\"2\"><PARAM id=\"mix\" value=\"0.5\"/><?ARAM id=\"neck\"/></STATE>";
    const juce::uint32 header[] { 0x21324356, (juce::uint32) sizeof (text) };
    hanging.append (header, sizeof (header));
    hanging.append (text, sizeof (text));
    EXPECT_EQ (read (hanging), nullptr);

    auto otherMagic = blob;
    static_cast<char*> (otherMagic.getData())[0] = 'X';
    EXPECT_EQ (read (otherMagic), nullptr);
    EXPECT_EQ (PluginShell::readStateXml (nullptr, 100), nullptr);
}
