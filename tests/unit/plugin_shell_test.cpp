// The shell code both plug-in kinds share: reading stored numbers and indices the same way in every
// locale, and a restore that leaves every parameter exactly at its stored value.

#include "NumericLocale.h"
#include "SkipOutsideCI.h"
#include "ParameterStateProcessor.h"
#include "engines/EngineParameters.h"
#include "engines/ZelvikEngine.h"
#include "fuzz/HostileStates.h"
#include "shell/PluginShell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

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

namespace
{
    juce::MemoryBlock blobOf (const std::string& text, juce::uint32 storedLength)
    {
        juce::MemoryBlock blob;
        const juce::uint32 header[] { 0x21324356, storedLength };
        blob.append (header, sizeof (header));
        blob.append (text.data(), text.size());
        return blob;
    }

    // As copyXmlToBinary frames it: the text's length, the text and a NUL.
    juce::MemoryBlock blobOf (const std::string& text) { return blobOf (text + '\0', (juce::uint32) text.size()); }
}

// Only one whole, well-formed element of the state's own type within the limits is read; the rest
// is refused whole, whatever JUCE's own reader would make of it.
TEST (PluginShell, StateIsReadOnlyWhenWholeAndOurs)
{
    ParameterStateProcessor p (zelvikLayout());
    auto read = [&] (const juce::MemoryBlock& b) { return PluginShell::readState (b.getData(), (int) b.getSize(), p.state); };

    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
    const std::string refused[] {
        declaration + "<STATE program=\"3\">",
        declaration + "<STATE program=\"3\"",
        "<STATE><PARAM id=\"mix\" value=\"0.5\"/>",
        "<STATE><PARAM id=\"mix\" value=\"0.5\"></STATE>",
        "<STATE></STATX>",
        "<STATE/><STATE/>",
        "junk<STATE/>",
        "<STATE/>junk",
        "<CHAIN/>",
        "<STATE><PARAM id=\"cutoff1\" value=\"1\"/></STATE>",   // another effect's parameter
        "<STATE><!-- note --></STATE>",
        "<?xml version=\"1.0\"?><!DOCTYPE STATE><STATE/>",
        "<STATE><![CDATA[x]]></STATE>",
        "<STATE><PARAM id=\"mix\"/><?ARAM id=\"neck\"/></STATE>",
        "<?xml version=\"1.0\"<STATE/>",
        "<STATE program=3/>",
        "<STATE program=\"3/>",
        "<STATE program/>",
        "<STATE program=\"&foo;\"/>",
        "<STATE program=\"&amp\"/>",
        "<STATE program=\"&#0;\"/>",
        "<STATE program=\"&#xd800;\"/>",
        "<STATE program=\"&#x110000;\"/>",
        "<STATE program=\"\xc3\"/>",   // a lead byte without its follower
        "< STATE/>",
        "<STATE><PARAM id=\"mix\" value=\"0.5\"\0/></STATE>",
        "<STATE>JUCEPrivateData</STATE>",
        hostile::nested ("STATE", PluginShell::maxStateDepth + 1),
        hostile::withAttributes ("STATE", PluginShell::maxStateAttributes + 1),
    };
    for (const auto& text : refused)
        EXPECT_FALSE (read (blobOf (text)).isValid()) << text;

    EXPECT_TRUE (read (blobOf (hostile::nested ("STATE", PluginShell::maxStateDepth))).isValid());
    EXPECT_TRUE (read (blobOf (hostile::withAttributes ("STATE", PluginShell::maxStateAttributes))).isValid());

    // The first of repeated attributes and PARAMs counts, as with JUCE's value trees; other
    // elements, PARAMs without an ID and text between elements are passed over.
    const auto state = read (blobOf (declaration + "<STATE program = '2' program=\"5\" slot0=\"&lt;&#65;&#x42;&gt;\">\n"
                                     "  <PARAM id=\"mix\" value=\"0.5\"/><PARAM id=\"mix\" value=\"0.7\"/>\n"
                                     "  <PARAM value=\"1\"/><OTHER id=\"nosuch\"><PARAM id=\"nosuch\"/></OTHER>text"
                                     "  <PARAM id=\"squash\" value=\"&quot;0.25&apos;&amp;\" extra=\"x\"></PARAM>\n"
                                     "</STATE >\n"));
    ASSERT_TRUE (state.isValid());
    EXPECT_EQ (state.getType().toString(), "STATE");
    EXPECT_EQ (state.getNumProperties(), 2);
    EXPECT_EQ (state["program"].toString(), "2");
    EXPECT_EQ (state["slot0"].toString(), "<AB>");
    ASSERT_EQ (state.getNumChildren(), 2);
    EXPECT_EQ (state.getChild (0)["id"].toString(), "mix");
    EXPECT_EQ (state.getChild (0)["value"].toString(), "0.5");
    EXPECT_EQ (state.getChild (1)["value"].toString(), "\"0.25'&");
    EXPECT_EQ (state.getChild (1).getNumProperties(), 2);

    // The header: magic, a stored length the blob holds whole and within the limit.
    const auto whole = blobOf ("<STATE/>");
    EXPECT_TRUE (read (whole).isValid());
    EXPECT_TRUE (read (blobOf ("<state/>")).isValid());
    EXPECT_FALSE (read (juce::MemoryBlock (whole.getData(), whole.getSize() - 1)).isValid());
    EXPECT_FALSE (read (blobOf (std::string ("<STATE/>") + '\0' + "  ", 10)).isValid());
    EXPECT_FALSE (read (blobOf ("<STATE/>  ", 8)).isValid());
    EXPECT_FALSE (read (blobOf ("<STATE/>", PluginShell::maxStateTextBytes + 1)).isValid());
    auto otherMagic = whole;
    static_cast<char*> (otherMagic.getData())[0] = 'X';
    EXPECT_FALSE (read (otherMagic).isValid());
    EXPECT_FALSE (PluginShell::readState (nullptr, 100, p.state).isValid());
}

// JUCE 7's VST3 wrapper may hand a size beyond the host's chunk, which then ends with the mark of
// its trailer: nothing from the mark on is read, though the stored length and the size reach further.
TEST (PluginShell, StateIsNeverReadPastTheWrapperMark)
{
    ParameterStateProcessor p (zelvikLayout());
    const std::string text = "<STATE program=\"1\">";
    const std::string beyond = "</STATE>";
    auto buffer = blobOf (text + "JUCEPrivateData" + beyond);
    const int chunkSize = (int) (8 + text.size() + 15);
    EXPECT_FALSE (PluginShell::readState (buffer.getData(), (int) buffer.getSize(), p.state).isValid());

    // The chunk alone, in a buffer of its exact size, with the size the wrapper hands on.
    juce::HeapBlock<char> chunk ((size_t) chunkSize);
    std::memcpy (chunk.get(), buffer.getData(), (size_t) chunkSize);
    EXPECT_FALSE (PluginShell::readState (chunk.get(), (int) buffer.getSize() + 4096, p.state).isValid());
}
