// The chain processor driven directly: slot presets, restore of damaged state, the audio path's
// mono chunks, empty blocks and its promise not to allocate.

#include "EngineHarness.h"
#include "ParameterStateProcessor.h"
#include "ProcessorBlocks.h"
#include "chain/ChainProcessor.h"
#include "chain/SlotPresets.h"
#include "engines/FactoryPresets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <new>

// Counts heap allocations made on this thread while armed, to catch allocation on the audio path.
namespace
{
    // Thread-local, so only allocations on the thread that arms the flag are counted, and other
    // threads running during a test cannot change the count.
    thread_local bool countingAllocations = false;
    thread_local int allocationCount = 0;

    // Every replaced operator new ends here: a zero-byte request asks malloc for one byte so a
    // usable non-null pointer comes back, and a null from malloc becomes std::bad_alloc, as
    // operator new must throw rather than return null.
    void* countedAllocate (std::size_t size)
    {
        if (countingAllocations)
            ++allocationCount;
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

// Replacing the global operators counts allocations from all code on this thread, including
// library code that processBlock calls, not just the chain's own code.
void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
// Memory now comes from malloc, so each delete form must release it with free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
// The sized forms ignore the size and free exactly as the unsized ones do.
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
    // NaN and infinity are later stored straight into the raw "order" atomic, which skips the
    // parameter's range entirely.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct ChainFixture : ::testing::Test
    {
        ChainProcessor chain;

        // Reads the raw atomic in real units, not 0..1; the pointer is used unchecked, so id must
        // name an existing parameter.
        float value (const juce::String& id) { return chain.parameters.getRawParameterValue (id)->load(); }

        // Every parameter's raw value by ID.
        std::map<juce::String, float> snapshot()
        {
            // Only ranged parameters are recorded; the map compares floats exactly, so two equal
            // snapshots mean no parameter moved at all.
            std::map<juce::String, float> values;
            for (auto* param : chain.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                    values[ranged->getParameterID()] = value (ranged->getParameterID());
            return values;
        }

        // Converts a real value to the parameter's 0..1 form and sets it through the host path, so
        // the processor sees it as it would see automation.
        void setValue (const juce::String& id, float real)
        {
            auto* param = chain.parameters.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (real));
        }

        juce::MemoryBlock save()
        {
            // Uses getStateInformation, so tests work on the same bytes a host would save.
            juce::MemoryBlock block;
            chain.getStateInformation (block);
            return block;
        }

        void restore (const juce::XmlElement& xml)
        {
            // Wraps the XML in JUCE's binary form so setStateInformation reads it as host-saved
            // state.
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (xml, block);
            chain.setStateInformation (block.getData(), (int) block.getSize());
        }
    };

    // The value a slot parameter holds after a factory preset: its default or the preset's value,
    // as the parameter's range stores it.
    std::map<juce::String, float> expectedSlotValues (ChainProcessor& chain, int slot, int presetIndex)
    {
        // Defaults go in first and preset values overwrite them, so IDs a preset omits are
        // expected at their defaults; bypass is left out, so the slot's bypass keeps whatever it
        // held before.
        std::map<juce::String, float> expected;
        const juce::String prefix (slotParamPrefixes[(size_t) slot]);

        for (const auto& spec : getSlotParamSpecs (slot))
            if (juce::String (spec.id) != "bypass")
                expected[prefix + spec.id] = spec.defaultValue;
        for (const auto& pair : getSlotFactoryPresets (slot)[(size_t) presetIndex].values)
            expected[prefix + pair.id] = pair.value;

        // The round trip through 0..1 snaps each value the way the parameter stores it, for
        // example clamping to its range, so comparisons need only a small tolerance.
        for (auto& [id, real] : expected)
        {
            auto* param = chain.parameters.getParameter (id);
            real = param->convertFrom0to1 (param->convertTo0to1 (real));
        }
        return expected;
    }
}

TEST_F (ChainFixture, SlotPresetsLoadOneSlotAndNothingElse)
{
    // count is the number of presets the slot must offer; load is the index loaded.
    struct Case { int slot; int count; int load; };
    for (const auto& c : { Case { 0, 10, 8 }, Case { 1, 8, 4 }, Case { 2, 9, 6 } })
    {
        SCOPED_TRACE (c.slot);
        // Program 5, g_bypass on and order 2 form a non-default state, so the test can see that a
        // slot preset leaves these alone and keeps the current program at 5.
        chain.setCurrentProgram (5);
        setValue ("g_bypass", 1.0f);
        setValue ("order", 2.0f);
        SlotPresets presets (chain, c.slot);

        EXPECT_EQ (presets.getNumPresets(), c.count);
        EXPECT_EQ (presets.getPresetName (c.load), juce::String (getSlotFactoryPresets (c.slot)[(size_t) c.load].name));
        // Indices count and -1 lie one past each end; both must give an empty name.
        EXPECT_EQ (presets.getPresetName (c.count), "");
        EXPECT_EQ (presets.getPresetName (-1), "");

        const auto before = snapshot();
        const int presetBefore = presets.getCurrentPreset();
        // Out-of-range loads must change no parameter and must not move the current preset.
        presets.setCurrentPreset (c.count);
        presets.setCurrentPreset (-1);
        EXPECT_EQ (snapshot(), before);
        EXPECT_EQ (presets.getCurrentPreset(), presetBefore);

        presets.setCurrentPreset (c.load);
        EXPECT_EQ (presets.getCurrentPreset(), c.load);
        EXPECT_EQ (chain.getCurrentProgram(), 5);

        // Starts from the whole snapshot and overlays only this slot's values, so every other
        // parameter must still equal its value before the load; the tolerance scales, for example
        // 1.0e-5 × 1200 = 0.012.
        auto expected = before;
        for (const auto& [id, real] : expectedSlotValues (chain, c.slot, c.load))
            expected[id] = real;
        const auto after = snapshot();
        for (const auto& [id, real] : expected)
            EXPECT_NEAR (after.at (id), real, 1.0e-5f * std::max (1.0f, std::abs (real))) << id;
    }
}

TEST_F (ChainFixture, ChainProgramsSetPresetsBypassesAndOrder)
{
    chain.setCurrentProgram (7);
    // Whatever index 7 did, after -1 the current program must read 0.
    chain.setCurrentProgram (-1);
    EXPECT_EQ (chain.getCurrentProgram(), 0);

    // Walks the programs from last to first; w_mix is disturbed before each load, so a program
    // that failed to set its slot values would show.
    for (int index = (int) chainPrograms.size(); --index >= 0;)
    {
        SCOPED_TRACE (index);
        const auto& program = chainPrograms[(size_t) index];
        setValue ("w_mix", 0.123f);
        chain.setCurrentProgram (index);

        EXPECT_EQ (chain.getCurrentProgram(), index);
        EXPECT_EQ (value ("order"), (float) program.orderIndex);
        for (int slot = 0; slot < numChainSlots; ++slot)
        {
            EXPECT_EQ (SlotPresets (chain, slot).getCurrentPreset(), program.slotPreset[(size_t) slot]);
            // An active slot must have bypass 0, an inactive one bypass 1.
            EXPECT_EQ (value (juce::String (slotParamPrefixes[(size_t) slot]) + "bypass"),
                       program.active[(size_t) slot] ? 0.0f : 1.0f);
            for (const auto& [id, real] : expectedSlotValues (chain, slot, program.slotPreset[(size_t) slot]))
                EXPECT_NEAR (value (id), real, 1.0e-5f * std::max (1.0f, std::abs (real))) << id;
        }
    }
}

// An out-of-range program index would make the VST3 wrapper apply a program over the restored
// values; slot indices are only shown, so they come back as stored.
TEST_F (ChainFixture, RestoreMendsIndicesAndNonFiniteValues)
{
    chain.setCurrentProgram (4);
    setValue ("z_squash", 0.25f);
    setValue ("order", 4.0f);
    // Parses the saved bytes back into XML so single attributes can be damaged below.
    auto xml = juce::AudioProcessor::getXmlFromBinary (save().getData(), (int) save().getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "CHAIN");
    EXPECT_EQ (xml->getIntAttribute ("program"), 4);
    EXPECT_EQ (xml->getIntAttribute ("slot2"), 4);

    struct Case { const char* program; const char* slot0; const char* slot1; const char* slot2; int expected[4]; };
    // The expected values: "12" is out of range, so the program becomes 0; slot indices such as -3
    // and 10 come back as stored; text that is not a whole integer ("nan", "2x") and the
    // overflowing 99999999999 become 0; " 4 " and "+2" still parse, to 4 and 2.
    const Case cases[] {
        { "6", "9", "7", "8", { 6, 9, 7, 8 } },
        { "12", "10", "8", "9", { 0, 10, 8, 9 } },
        { "-1", "-3", "nan", "2x", { 0, -3, 0, 0 } },
        { "99999999999", "99999999999", " 4 ", "+2", { 0, 0, 4, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        xml->setAttribute ("program", c.program);
        xml->setAttribute ("slot0", c.slot0);
        xml->setAttribute ("slot1", c.slot1);
        xml->setAttribute ("slot2", c.slot2);
        restore (*xml);
        EXPECT_EQ (chain.getCurrentProgram(), c.expected[0]);
        for (int slot = 0; slot < numChainSlots; ++slot)
            EXPECT_EQ (SlotPresets (chain, slot).getCurrentPreset(), c.expected[slot + 1]);
        // No case may apply a program or preset over the stored values: z_squash and order keep
        // what was saved.
        EXPECT_FLOAT_EQ (value ("z_squash"), 0.25f);
        EXPECT_EQ (value ("order"), 4.0f);
    }

    // Damaged values: non-finite ones take their defaults, the others their range's ends.
    struct Damage { const char* id; const char* stored; float expected; };
    // For example w_cutoff1 "inf" must restore to 1200 and z_mix "-inf" to 1, while z_squash "7"
    // must be clamped to 1 and order "9" to 5.
    const Damage damages[] {
        { "order", "nan", 0.0f }, { "w_cutoff1", "inf", 1200.0f }, { "z_mix", "-inf", 1.0f },
        { "g_bypass", "nan", 0.0f }, { "z_squash", "7", 1.0f }, { "order", "9", 5.0f },
    };
    for (const auto& d : damages)
    {
        SCOPED_TRACE (d.id);
        // A fresh copy per case, so each restore breaks exactly one value.
        auto damaged = *xml;
        for (auto* param : damaged.getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == d.id)
                param->setAttribute ("value", d.stored);
        restore (damaged);
        EXPECT_FLOAT_EQ (value (d.id), d.expected);
    }
}

// A bypassed slot's engine is not called; back on, or after the host stops processing, it starts from silence.
TEST_F (ChainFixture, NoOldTailAfterSlotBypassOrReset)
{
    // At 48 kHz, 94 blocks of 512 samples are about one second and 47 about half a second.
    constexpr int block = 512;
    for (const bool viaReset : { false, true })
    {
        SCOPED_TRACE (viaReset ? "reset" : "bypass");
        chain.setCurrentProgram (2);   // "Plum in a Bottle": Gorvel's slot holds "Message in a Bottle"
        ASSERT_EQ (juce::String (getSlotFactoryPresets (2)[6].name), "Message in a Bottle");
        // z_bypass at 1 takes that slot out of the path.
        setValue ("z_bypass", 1.0f);
        chain.prepareToPlay (48000.0, block);
        // About one second of processing builds up state in the engines before the bypass or
        // reset.
        peakOfStereoBlocks (chain, 94, block, false);

        if (viaReset)
            chain.reset();
        else
        {
            setValue ("g_bypass", 1.0f);
            peakOfStereoBlocks (chain, 940, block, false);   // 10 s
            setValue ("g_bypass", 0.0f);
        }
        // After either path the next half second must peak below 1.0e-3, so no audio held over
        // from before may come out.
        EXPECT_LT (peakOfStereoBlocks (chain, 47, block, true), 1.0e-3f);
    }
}

TEST_F (ChainFixture, MonoBlockLongerThanPreparedIsChunkedLikeStereo)
{
    ChainProcessor stereoChain;
    chain.prepareToPlay (48000.0, 512);
    stereoChain.prepareToPlay (48000.0, 512);

    // The same noise feeds both chains, so any difference comes from how the blocks are split.
    const auto input = testNoise (5000, 0.5f, 7);
    juce::AudioBuffer<float> mono (1, 5000);
    mono.copyFrom (0, 0, input.data(), 5000);
    juce::MidiBuffer midi;
    // 5000 mono samples exceed the prepared 512, so the chain has to process them in chunks.
    chain.processBlock (mono, midi);

    // The reference sees the same split as the scratch buffer makes: 4096 then 904 samples.
    juce::AudioBuffer<float> stereo (2, 5000);
    stereo.copyFrom (0, 0, input.data(), 5000);
    stereo.copyFrom (1, 0, input.data(), 5000);
    // 4096 + 904 = 5000, the two chunks the scratch buffer is expected to make.
    for (const auto& [start, count] : { std::pair { 0, 4096 }, std::pair { 4096, 904 } })
    {
        juce::AudioBuffer<float> part (stereo.getArrayOfWritePointers(), 2, start, count);
        stereoChain.processBlock (part, midi);
    }

    // Each mono sample must exactly equal the mean of the reference's two channels; ASSERT stops
    // at the first mismatch, which keeps the output short.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (mono.getSample (0, i), (stereo.getSample (0, i) + stereo.getSample (1, i)) * 0.5f) << i;
}

TEST_F (ChainFixture, EmptyBlocksTouchNoEngine)
{
    chain.prepareToPlay (48000.0, 256);
    // The flags are set in every slot; the test expects all of them still set afterwards, so no
    // engine may take them up during an empty block.
    for (int slot = 0; slot < numChainSlots; ++slot)
        chain.engineForSlot (slot).resetRequested = true;

    juce::MidiBuffer midi;
    // One block has zero samples and the other zero channels; neither may reach an engine.
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    chain.processBlock (empty, midi);
    chain.processBlock (noChannels, midi);

    for (int slot = 0; slot < numChainSlots; ++slot)
        EXPECT_TRUE (chain.engineForSlot (slot).resetRequested.load()) << slot;
}

TEST_F (ChainFixture, AudioPathNeitherAllocatesNorFailsOnAnyOrderValue)
{
    chain.prepareToPlay (48000.0, 512);
    // Storing to the raw atomic lets the test put in values setValueNotifyingHost would convert to
    // the range first, such as -3, 9, NaN and infinities.
    auto* order = chain.parameters.getRawParameterValue ("order");
    juce::MidiBuffer midi;

    for (const float raw : { 0.0f, 3.0f, 5.0f, -3.0f, 9.0f, notANumber, inf, -inf })
    {
        SCOPED_TRACE (raw);
        order->store (raw);
        // The 9000-sample mono block goes beyond the prepared 512, so the chunked path is checked
        // for allocation too.
        for (const auto& [channels, samples] : { std::pair { 2, 512 }, std::pair { 1, 512 }, std::pair { 1, 9000 } })
        {
            juce::AudioBuffer<float> buffer (channels, samples);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, testNoise (samples, 0.5f, 3).data(), samples);

            // Only processBlock runs while counting is armed.
            allocationCount = 0;
            countingAllocations = true;
            chain.processBlock (buffer, midi);
            countingAllocations = false;

            EXPECT_EQ (allocationCount, 0) << channels << " x " << samples;
            // Even with NaN or infinite order values, every output sample must be finite.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samples; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    }
}
