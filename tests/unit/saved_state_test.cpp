// States saved by the released plug-ins, kept under tests/data: each must load back exactly into
// the plug-in that wrote it, and every other plug-in must refuse it and keep what it holds.
// Regenerating them is a deliberate act (HV_REGENERATE_STATES=1), done only with a released build.

#include "ParameterStateProcessor.h"
#include "chain/ChainProcessor.h"
#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"
#include "single/SingleProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace
{
    // One saved-state case: the file it lives in, a factory for a fresh processor, the program
    // index selected before saving, and real-valued parameter edits. The same table drives both
    // regeneration and every check, so what is written and what is expected cannot drift apart.
    struct SavedStateCase
    {
        const char* file;
        // Each call builds a new, unprepared processor, so every test starts from construction
        // defaults rather than from another case's leftovers.
        std::function<std::unique_ptr<juce::AudioProcessor>()> create;
        int program;
        std::map<juce::String, float> edits;   // real values set after the program
    };

    // Turns a processor type into a factory that fits the case table's std::function member.
    template <typename Processor>
    std::unique_ptr<juce::AudioProcessor> make() { return std::make_unique<Processor>(); }

    // Built once on first call and returned by reference. The refusal test compares element
    // addresses to skip a case against itself, so callers must iterate this one vector and never a
    // copy.
    const std::vector<SavedStateCase>& savedStates()
    {
        static const std::vector<SavedStateCase> cases {
            { "state_gorvel_p4.bin", make<SingleProcessor<GorvelEngine>>, 4, { { "mix", 0.37f }, { "bypass", 1.0f } } },
            { "state_wistrel_p6.bin", make<SingleProcessor<WistrelEngine>>, 6, { { "cutoff1", 1234.0f }, { "shape", 3.0f } } },
            { "state_zelvik_p2.bin", make<SingleProcessor<ZelvikEngine>>, 2, { { "squash", 0.81f }, { "limiter", 0.0f } } },
            { "state_chain_p5.bin", make<ChainProcessor>, 5, { { "order", 4.0f }, { "z_mix", 0.3f }, { "g_bypass", 1.0f } } },
        };
        return cases;
    }

    // Names resolve under HV_TEST_DATA_DIR, a directory given to the build, so the tests do not
    // depend on the working directory.
    juce::File dataFile (const char* name) { return juce::File (HV_TEST_DATA_DIR).getChildFile (name); }

    // Every parameter's real value by ID, with the program index under "#program".
    std::map<juce::String, float> snapshot (juce::AudioProcessor& p)
    {
        // Putting the program index into the same map lets a single map comparison catch a changed
        // program as well as changed parameters.
        std::map<juce::String, float> values { { "#program", (float) p.getCurrentProgram() } };
        // Only ranged parameters are recorded, and each normalised value is converted back to its
        // real range. That makes the map directly comparable with the real values in the edits and
        // in the stored XML.
        for (auto* param : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
        return values;
    }

    // The return value of loadFileAsData is not checked. A file that cannot be read shows up
    // later, when the first test parses the block.
    juce::MemoryBlock load (const SavedStateCase& c)
    {
        juce::MemoryBlock block;
        dataFile (c.file).loadFileAsData (block);
        return block;
    }
}

namespace
{
    // Writes the states again from the cases above; only with a released build, and reviewed.
    void regenerateIfAsked()
    {
        // Any value of the variable enables regeneration, even an empty one; only its absence
        // skips it.
        if (std::getenv ("HV_REGENERATE_STATES") == nullptr)
            return;

        for (const auto& c : savedStates())
        {
            auto p = c.create();
            // The program is selected before the edits so that the edits override the program's
            // values, as the case table intends.
            p->setCurrentProgram (c.program);
            for (auto* param : p->getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                    if (const auto edit = c.edits.find (ranged->getParameterID()); edit != c.edits.end())
                        ranged->setValueNotifyingHost (ranged->convertTo0to1 (edit->second));

            juce::MemoryBlock block;
            p->getStateInformation (block);
            // A fatal assertion in a void helper returns only from the helper: later files are not
            // written, but the calling test continues with its checks.
            ASSERT_TRUE (dataFile (c.file).replaceWithData (block.getData(), block.getSize()));
        }
    }
}

// Every stored value and index comes back as stored.
TEST (SavedStates, EachLoadsExactlyIntoThePlugInThatWroteIt)
{
    // Regeneration runs first, so freshly written files are read back at once by the checks below.
    regenerateIfAsked();
    for (const auto& c : savedStates())
    {
        SCOPED_TRACE (c.file);
        const auto block = load (c);
        // The file is also parsed directly, which gives the expected values independently of the
        // processor: the "program" attribute, the PARAM children with id and value, and, for the
        // chain, slot0 to slot2.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);

        auto p = c.create();
        // Program 1 is selected first. No case stores 1, so a state that failed to set its program
        // would leave a visibly wrong index.
        p->setCurrentProgram (1);
        p->setStateInformation (block.getData(), (int) block.getSize());
        const auto values = snapshot (*p);

        // The program is checked against both the file and the table, so a file written from a
        // different program also fails.
        EXPECT_EQ (p->getCurrentProgram(), xml->getIntAttribute ("program"));
        EXPECT_EQ (p->getCurrentProgram(), c.program);
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            // Count is checked before at() so that a stored ID the processor lacks fails with its
            // name instead of throwing.
            ASSERT_EQ (values.count (id), 1u) << id;
            // EXPECT_FLOAT_EQ allows only a few ulps, so stored values must come back essentially
            // bit for bit.
            EXPECT_FLOAT_EQ (values.at (id), (float) param->getDoubleAttribute ("value")) << id;
        }
        // The tolerance is 1e-3 relative, with a floor of 1. For cutoff1 = 1234 it is 1.234; for
        // mix = 0.37 it is 0.001. An edit ID missing from the snapshot makes at() throw.
        for (const auto& [id, real] : c.edits)
            EXPECT_NEAR (values.at (id), real, 1e-3f * std::max (1.0f, std::abs (real))) << id;

        // Only the chain processor keeps per-slot presets; slots 0..2 must match the stored
        // slot0..slot2 attributes.
        if (auto* chain = dynamic_cast<ChainProcessor*> (p.get()))
        {
            for (int slot = 0; slot < 3; ++slot)
                EXPECT_EQ (chain->getSlotPreset (slot), xml->getIntAttribute ("slot" + juce::String (slot)));
        }
    }
}

TEST (SavedStates, EveryOtherPlugInRefusesThemAndKeepsItsState)
{
    for (const auto& into : savedStates())
    {
        // Program 3 is selected, which no case stores, so accepting a foreign state's program
        // would change "#program".
        auto p = into.create();
        p->setCurrentProgram (3);
        const auto before = snapshot (*p);

        for (const auto& from : savedStates())
        {
            // Cases are told apart by address, so only the case itself is skipped.
            if (&from == &into)
                continue;
            SCOPED_TRACE (juce::String (from.file) + " into the plug-in of " + into.file);
            const auto block = load (from);
            // The same processor receives every foreign file in turn, so a partial acceptance also
            // carries into the later comparisons.
            p->setStateInformation (block.getData(), (int) block.getSize());
            // Map equality requires every ID, every value and the program index to be unchanged.
            EXPECT_EQ (snapshot (*p), before);
        }
    }
}

// A copy cut short anywhere, the root's start tag included, is refused whole.
TEST (SavedStates, EveryCutShortCopyIsRefused)
{
    for (const auto& c : savedStates())
    {
        SCOPED_TRACE (c.file);
        const auto block = load (c);
        auto p = c.create();
        // Program 3 is selected for the same reason as in the refusal test: no stored program
        // equals it.
        p->setCurrentProgram (3);
        const auto before = snapshot (*p);

        int accepted = 0;
        // Every proper prefix is tried, from 0 bytes up to one byte short, including cuts that end
        // inside the root's start tag.
        for (size_t length = 0; length < block.getSize(); ++length)
        {
            // The original data is passed with a shorter length, so the processor must honour the
            // size argument rather than read to the end of the buffer.
            p->setStateInformation (block.getData(), (int) length);
            if (snapshot (*p) != before)
            {
                ADD_FAILURE() << "cut at " << length << " bytes was read";
                // Program 3 is selected again so that the following lengths are compared from the
                // same starting program.
                p->setCurrentProgram (3);
                ++accepted;
            }
        }
        // Each accepted cut is also reported individually above; this gives the total per file.
        EXPECT_EQ (accepted, 0);
    }
}
