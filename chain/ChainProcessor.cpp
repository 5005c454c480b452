/*
 * Runs the three engines in series as one processor. The constructor binds each slot's engine
 * parameters under the slot's prefix and caches raw parameter pointers. processBlock then takes an
 * order row from chainOrders and runs the buffer through each slot whose bypass follower does not
 * skip it. Programs set every slot's factory preset, its bypass and the order through the
 * parameter tree, so the host sees each change. The slot preset indices live in atomics that are
 * saved and restored with the state.
 */
#include "chain/ChainProcessor.h"

#include "chain/ChainEditor.h"

#include "engines/EngineParameters.h"
#include "engines/FactoryPresets.h"
#include "engines/PresetApplier.h"
#include "shell/PluginShell.h"

#include <algorithm>

namespace
{
    const juce::String bypassRowId ("bypass");
    const juce::String orderId ("order");

    // Truncates toward zero and clamps; NaN is refused before any integer conversion.
    int orderIndexFromRaw (float raw) noexcept
    {
        // NaN fails this test as well as negatives, so both give order 0. For example, 2.7
        // truncates to 2 and 9.0 clamps to 5.
        if (! (raw >= 0.0f))
            return 0;
        if (raw >= (float) (numChainOrders - 1))
            return numChainOrders - 1;
        return (int) raw;
    }

    // Save and restore both use this name, so a stored slot number must match it. For example,
    // slot 1 gives "slot1".
    juce::Identifier slotAttribute (int slot)
    {
        return juce::Identifier ("slot" + juce::String (slot));
    }
}

ChainProcessor::ChainProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "CHAIN", createParameterLayout())
{
    // After binding, each engine's params point into this tree. The slot's bypass row shares the
    // prefix, so slot 0 reads "w_bypass", which is distinct from the unprefixed chain bypass.
    for (int slot = 0; slot < numChainSlots; ++slot)
    {
        const juce::String prefix (slotParamPrefixes[(size_t) slot]);
        bindEngineParameters (engineForSlot (slot).params, parameters, getSlotParamSpecs (slot), prefix);
        slotBypassValues[(size_t) slot] = parameters.getRawParameterValue (prefix + bypassRowId);
    }

    orderValue = parameters.getRawParameterValue (orderId);
    bypassValue = parameters.getRawParameterValue (chainBypassId);
    bypassParameter = parameters.getParameter (chainBypassId);
    // Applies program 0 through the parameters, so the tree and slotPreset start out matching the
    // first program.
    setCurrentProgram (0);
}

juce::AudioProcessorValueTreeState::ParameterLayout ChainProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    juce::StringArray orderNames;
    for (const auto* name : chainOrderNames)
        orderNames.add (name);
    // Choice index k selects row k of chainOrders. Its default of 0 is the first row.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { orderId, 1 }, "Order", orderNames, 0));

    for (int slot = 0; slot < numChainSlots; ++slot)
        addEngineParameters (layout, getSlotParamSpecs (slot),
                             slotParamPrefixes[(size_t) slot], slotParamNamePrefixes[(size_t) slot]);

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { chainBypassId, 1 }, "Bypass", false));
    return layout;
}

EngineBase& ChainProcessor::engineForSlot (int slot) noexcept
{
    switch (slot)
    {
        case 0:  return wistrelEngine;
        case 1:  return zelvikEngine;
        // Any slot other than 0 or 1 gets the third engine, the same folding as chainSlotIndex.
        default: return gorvelEngine;
    }
}

int ChainProcessor::getSlotPreset (int slot) const noexcept
{
    // chainSlotIndex folds any slot number into 0..2, which keeps the array index in range.
    return slotPreset[(size_t) chainSlotIndex (slot)].load();
}

void ChainProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    for (int slot = 0; slot < numChainSlots; ++slot)
        engineForSlot (slot).prepare (sampleRate, samplesPerBlock);

    monoScratch.assign ((size_t) std::max (samplesPerBlock, minimumScratchSize), 0.0f);
}

void ChainProcessor::reset()
{
    // This only raises a flag. Each engine's process clears its state on the audio thread when it
    // sees the flag.
    for (int slot = 0; slot < numChainSlots; ++slot)
        engineForSlot (slot).resetRequested.store (true);
}

void ChainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    programValuesForHost.beforeBlock();

    const int numChannels = buffer.getNumChannels();
    if (numChannels == 0)
        return;

    const int n = buffer.getNumSamples();
    // Output channels that have no matching input are cleared.
    for (int ch = getTotalNumInputChannels(); ch < std::min (getTotalNumOutputChannels(), numChannels); ++ch)
        buffer.clear (ch, 0, n);

    // While the chain bypass is on, the block stays exactly as it came in. The follower is still
    // told the state on every block.
    if (bypass.skip (bypassValue->load() > 0.5f, wistrelEngine, zelvikEngine, gorvelEngine))
        return;

    // Checked after the bypass follower, so that the follower sees the bypass state even on an
    // empty block.
    if (n == 0)
        return;

    // Order and bypasses hold for the whole block, chunks included.
    const auto& order = chainOrders[(size_t) orderIndexFromRaw (orderValue->load())];
    // Holds, in processing order, the engines that run this block. For example, order row 3 {1, 2,
    // 0} with slot 2 bypassed gives the zelvik engine, then the wistrel engine.
    std::array<EngineBase*, numChainSlots> stages {};
    int numStages = 0;

    for (const int slot : order)
    {
        auto& engine = engineForSlot (slot);
        // Written as ! (v < 0.5f) so that a NaN bypass value counts as bypassed.
        if (! slotBypasses[(size_t) slot].skip (! (slotBypassValues[(size_t) slot]->load() < 0.5f), engine))
            stages[(size_t) numStages++] = &engine;
    }

    float* left = buffer.getWritePointer (0);

    // In stereo, each stage processes the whole block in place on channels 0 and 1 before the next
    // stage starts.
    if (numChannels > 1)
    {
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < numStages; ++i)
            stages[(size_t) i]->process (left, right, n);
        return;
    }

    // For mono, monoScratch is passed to processMonoInChunks, and every stage runs on a chunk
    // before the next chunk.
    PluginShell::processMonoInChunks (left, n, monoScratch, [&] (float* chunkLeft, float* chunkRight, int count)
    {
        for (int i = 0; i < numStages; ++i)
            stages[(size_t) i]->process (chunkLeft, chunkRight, count);
    });
}

bool ChainProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return PluginShell::isSupportedLayout (layouts);
}

juce::AudioProcessorEditor* ChainProcessor::createEditor()
{
    return new ChainEditor (*this);
}

void ChainProcessor::loadSlotPreset (int slot, int index)
{
    slot = chainSlotIndex (slot);
    // The index is stored before the preset's values are written into the slot's prefixed
    // parameters. programWritten then marks the values as coming from a program.
    slotPreset[(size_t) slot].store (index);
    applyFactoryPreset (parameters, getSlotParamSpecs (slot), slotParamPrefixes[(size_t) slot],
                        getSlotFactoryPresets (slot)[(size_t) index]);
    programValuesForHost.programWritten();
}

void ChainProcessor::setCurrentProgram (int index)
{
    // The unsigned cast also refuses negatives: -1 becomes a huge value and fails the test.
    if ((unsigned int) index >= (unsigned int) getNumPrograms())
        return;

    currentProgram.store (index);
    const auto& program = chainPrograms[(size_t) index];

    for (int slot = 0; slot < numChainSlots; ++slot)
    {
        loadSlotPreset (slot, program.slotPreset[(size_t) slot]);

        if (auto* bypass = parameters.getParameter (slotParamPrefixes[(size_t) slot] + bypassRowId))
            bypass->setValueNotifyingHost (program.active[(size_t) slot] ? 0.0f : 1.0f);
    }

    if (auto* order = parameters.getParameter (orderId))
    {
        const auto& range = order->getNormalisableRange();
        // The order index is snapped to the choice's range and normalised. For example, index 3 of
        // 0..5 becomes 0.6.
        order->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) program.orderIndex)));
    }
    programValuesForHost.programWritten();
}

const juce::String ChainProcessor::getProgramName (int index)
{
    if ((unsigned int) index >= (unsigned int) getNumPrograms())
        return {};
    return chainPrograms[(size_t) index].name;
}

void ChainProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = PluginShell::stateToSave (parameters);
    // The program and each slot's preset index are saved as properties beside the parameter
    // values.
    state.setProperty ("program", currentProgram.load(), nullptr);
    for (int slot = 0; slot < numChainSlots; ++slot)
        state.setProperty (slotAttribute (slot), slotPreset[(size_t) slot].load(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ChainProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = PluginShell::readState (data, sizeInBytes, parameters);
    if (! state.isValid())
        return;

    // A program index outside the list would make JUCE's VST3 wrapper select the nearest program
    // and apply it over the values restored here. Slot indices come back as stored: nothing applies them.
    currentProgram.store (PluginShell::restoredProgramIndex (state.getProperty ("program"), getNumPrograms()));
    // Slot indices are only recorded here. Parameters are restored after them, so the saved values
    // stand as they were.
    for (int slot = 0; slot < numChainSlots; ++slot)
        slotPreset[(size_t) slot].store (PluginShell::restoredIndex (state.getProperty (slotAttribute (slot))));

    PluginShell::restoreParameters (parameters, state);
    programValuesForHost.restored();
}
