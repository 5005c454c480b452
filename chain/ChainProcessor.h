#pragma once

#include "chain/ChainTables.h"
#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"
#include "shell/PluginShell.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

// The three engines in series, in one of six orders, each slot with its own bypass.
class ChainProcessor : public juce::AudioProcessor
{
public:
    ChainProcessor();
    ~ChainProcessor() override = default;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "HOLLVANE CHAIN"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}

    // JUCE's VST3 wrapper calls this when the host stops processing; the next block starts from silence.
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }

    // The host's bypass button: passes the input through untouched, and the engines start from
    // silence when it is switched off again.
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return (int) chainPrograms.size(); }
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // 0 the filter-warp engine, 1 the squash engine, any other slot the bottle-resonance engine.
    EngineBase& engineForSlot (int slot) noexcept;

    // The factory preset last loaded into a slot.
    int getSlotPreset (int slot) const noexcept;

    juce::AudioProcessorValueTreeState parameters;

    WistrelEngine wistrelEngine;
    ZelvikEngine zelvikEngine;
    GorvelEngine gorvelEngine;

private:
    friend class SlotPresets;

    // Records the index and applies that preset of the slot's list; the caller has checked both.
    void loadSlotPreset (int slot, int index);

    // Written on the host's or message thread, read by the editor's timers and the state save.
    std::array<std::atomic<int>, numChainSlots> slotPreset {};
    std::atomic<int> currentProgram { 0 };

    // Mono blocks up to this size never need chunking, whatever block size was prepared.
    static constexpr int minimumScratchSize = 4096;
    std::vector<float> monoScratch = std::vector<float> ((size_t) minimumScratchSize, 0.0f);

    // Looked up once here, so the audio thread never forms an ID.
    std::atomic<float>* orderValue = nullptr;
    std::array<std::atomic<float>*, numChainSlots> slotBypassValues {};
    std::array<PluginShell::BypassFollower, numChainSlots> slotBypasses {};   // audio thread only
    std::atomic<float>* bypassValue = nullptr;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    PluginShell::BypassFollower bypass;   // audio thread only

    PluginShell::ProgramValuesForHost programValuesForHost { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainProcessor)
};
