// SingleProcessor in-process: what a VST3 host cannot reach (channel-less buffers, layouts without
// a bus, oversized mono blocks) and the program and state rules at the processor's own interface.

#include "EngineHarness.h"
#include "ParameterStateProcessor.h"
#include "ProcessorBlocks.h"
#include "engines/GorvelEngine.h"
#include "single/SingleProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using Processor = SingleProcessor<GorvelEngine>;

    // Reads the parameter's current real (denormalised) value from the tree's atomic, not through
    // the normalised interface.
    float raw (Processor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

    // Converts a real value to 0..1 and sets it with host notification, the way automation would
    // reach the processor.
    void setReal (Processor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // Takes the processor's own current state, overwrites one root attribute with the value's text
    // form, and re-encodes it. Passing values through toString stores every case as text: int 3
    // becomes "3" and 2.5 becomes "2.5".
    juce::MemoryBlock stateWith (Processor& p, const juce::String& attribute, const juce::var& value)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        xml->setAttribute (attribute, value.toString());
        // copyXmlToBinary appends to the block it is given, so the old contents must be cleared
        // first.
        block.reset();
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }
}

TEST (SingleProcessor, BuffersWithoutChannelsOrSamplesLeaveTheEngineAlone)
{
    Processor p;
    p.prepareToPlay (48000.0, 512);
    // The flag is left raised. If either block reached the engine, a processed reset or a moved
    // scope position would show it.
    p.engine.resetRequested.store (true);
    const int scopePos = p.engine.telemetry.scopeWritePos;
    juce::MidiBuffer midi;

    // Zero channels with 256 samples, then two channels with zero samples: the two ways a buffer
    // can be empty.
    juce::AudioBuffer<float> none (0, 256);
    p.processBlock (none, midi);
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);

    EXPECT_TRUE (p.engine.resetRequested.load());
    EXPECT_EQ (p.engine.telemetry.scopeWritePos, scopePos);
}

TEST (SingleProcessor, MonoBlockLongerThanPreparedIsProcessedWhole)
{
    Processor p;
    p.prepareToPlay (48000.0, 512);

    // 5000 samples is almost ten times the 512 that were prepared.
    const auto input = testNoise (5000, 0.5f, 17);
    juce::AudioBuffer<float> buffer (1, (int) input.size());
    buffer.copyFrom (0, 0, input.data(), (int) input.size());
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    // The same engine fed 4096 samples, then the remaining 904, both channels a copy of the input.
    auto harness = std::make_unique<EngineHarness<GorvelEngine>>();
    // The reference engine is given every Gorvel parameter at the processor's current real value,
    // so both renders use identical settings.
    for (const auto& spec : GorvelEngine::getParamSpecs())
        harness->set (spec.id, raw (p, spec.id));
    harness->engine.prepare (48000.0, 512);
    std::vector<float> left = input, right = input;
    harness->process (left, right, 4096);

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (buffer.getSample (0, (int) i), (left[i] + right[i]) * 0.5f, 1e-6f) << i;
}

TEST (SingleProcessor, LayoutsWithoutABusAreRefused)
{
    Processor p;
    using Set = juce::AudioChannelSet;
    // One layout lacks an input bus, one lacks an output bus, and one has its input bus disabled.
    juce::AudioProcessor::BusesLayout noInput, noOutput, disabledInput;
    noInput.outputBuses.add (Set::stereo());
    noOutput.inputBuses.add (Set::stereo());
    disabledInput.inputBuses.add (Set::disabled());
    disabledInput.outputBuses.add (Set::stereo());

    EXPECT_FALSE (p.isBusesLayoutSupported (noInput));
    EXPECT_FALSE (p.isBusesLayoutSupported (noOutput));
    EXPECT_FALSE (p.isBusesLayoutSupported (disabledInput));
}

TEST (SingleProcessor, ProgramIndicesOutsideTheListChangeNothing)
{
    Processor p;
    // Mix is moved off its program value first, so any program change that went through would show
    // as a change in mix.
    setReal (p, "mix", 0.2f);

    // The indices are one below the list, one past its end, and far past it.
    for (int index : { -1, p.getNumPrograms(), 1000 })
    {
        p.setCurrentProgram (index);
        p.setCurrentPreset (index);
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_NEAR (raw (p, "mix"), 0.2f, 1e-6f);
        EXPECT_EQ (p.getProgramName (index), "");
    }
    // Nine presets means 0..8 are valid, which is why the next test keeps 8 and refuses 9.
    EXPECT_EQ (p.getNumPresets(), 9);
    EXPECT_EQ (p.getPresetName (0), "Empty Jug Howl");
}

TEST (SingleProcessor, RestoredProgramIndexIsKeptOnlyInsideTheList)
{
    struct Case
    {
        juce::var stored;
        int expected;
    };
    // Integer text, even with surrounding spaces, is accepted. Partial numbers ("2x", "1-"), the
    // empty string and the fraction 2.5 fall back to 0, even though program 1 was selected
    // beforehand.
    const Case cases[] { { 3, 3 }, { 8, 8 }, { 9, 0 }, { 12, 0 }, { -1, 0 }, { "4", 4 }, { " 5 ", 5 },
                         { "abc", 0 }, { "2x", 0 }, { "1-", 0 }, { "", 0 }, { 2.5, 0 } };

    for (const auto& c : cases)
    {
        Processor p;
        // Deepres is set before the state is taken and program 1 after it. Finding 500 again in
        // every case shows that the parameters are restored even when the index is refused.
        setReal (p, "deepres", 500.0f);
        const auto block = stateWith (p, "program", c.stored);
        p.setCurrentProgram (1);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p.getCurrentProgram(), c.expected) << c.stored.toString();
        EXPECT_NEAR (raw (p, "deepres"), 500.0f, 0.01f) << c.stored.toString();
    }
}

TEST (SingleProcessor, StoredValuesAreSanitisedBeforeTheEngineSeesThem)
{
    struct Case
    {
        const char* stored;
        float expected;   // "mix" row: 0..1, default 0.8
    };
    // Non-finite, empty, trailing-garbage and overflowing text ("1e400" does not fit a float) fall
    // back to the default. Finite values outside 0..1 are clamped: 7 becomes 1 and -3 becomes 0.
    const Case cases[] { { "0.25", 0.25f }, { "nan", 0.8f }, { "-nan", 0.8f }, { "inf", 0.8f }, { "-inf", 0.8f },
                         { "7", 1.0f }, { "-3", 0.0f }, { "", 0.8f }, { "0.5abc", 0.8f }, { "1e400", 0.8f } };

    for (const auto& c : cases)
    {
        Processor p;
        juce::MemoryBlock block;
        p.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        // Only the mix entry is rewritten; every other parameter keeps its saved text.
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "mix")
                param->setAttribute ("value", c.stored);
        block.reset();
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_NEAR (raw (p, "mix"), c.expected, 1e-6f) << c.stored;
    }
}

// A bypassed engine is not called; back on, or after the host stops processing, it starts from silence.
TEST (SingleProcessor, NoOldTailAfterBypassOrReset)
{
    constexpr int block = 512;

    for (const bool viaReset : { false, true })
    {
        SCOPED_TRACE (viaReset ? "reset" : "bypass");
        Processor p;
        p.setCurrentProgram (6);
        // The name check confirms that index 6 is the program the test expects to ring.
        ASSERT_EQ (p.getProgramName (6), "Message in a Bottle");
        p.prepareToPlay (48000.0, block);

        // 94 blocks of 512 samples at 48 kHz is 48128 samples, about one second of sound to build
        // up a tail.
        peakOfStereoBlocks (p, 94, block, false);
        if (viaReset)
            p.reset();
        else
        {
            setReal (p, "bypass", 1.0f);
            peakOfStereoBlocks (p, 940, block, false);   // 10 s
            setReal (p, "bypass", 0.0f);
        }
        // 47 blocks is about half a second; the peak over it must stay below 1e-3, whichever way
        // the engine was cleared.
        EXPECT_LT (peakOfStereoBlocks (p, 47, block, true), 1.0e-3f);
    }
}
