#pragma once

#include "engines/EngineParameters.h"
#include "engines/FactoryPreset.h"
#include "engines/PresetApplier.h"
#include "panel/PanelLayout.h"
#include "panel/PresetHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <vector>

class GorvelEngine;
class WistrelEngine;
class ZelvikEngine;

// The compile-time constants that differ between the single-effect plug-ins.
template <typename Engine> struct SingleTraits;
template <> struct SingleTraits<GorvelEngine>  { static constexpr const char* title = "GORVEL FX";  static constexpr const PanelLayout* layout = &gorvelPanelLayout; };
template <> struct SingleTraits<WistrelEngine> { static constexpr const char* title = "WISTREL FX"; static constexpr const PanelLayout* layout = &wistrelPanelLayout; };
template <> struct SingleTraits<ZelvikEngine>  { static constexpr const char* title = "ZELVIK FX";  static constexpr const PanelLayout* layout = &zelvikPanelLayout; };

template <typename Engine> class SingleEditor;

// Non-template parts, shared by the three plug-ins.
namespace SingleProcessorDetail
{
    // Mono or stereo out, with the same set in.
    bool isSupportedLayout (const juce::AudioProcessor::BusesLayout& layouts);

    // The stored "program" attribute as an index into numPrograms, or 0 when absent, not a number or out of range.
    int restoredProgramIndex (const juce::var& stored, int numPrograms);

    // Replaces every PARAM value of the table's rows that is not a finite number by the row's
    // default and clamps the others into the row's range, so a damaged blob cannot reach the engine.
    // The chain passes each slot's ID prefix.
    void sanitiseStoredValues (juce::ValueTree& state, const ParamSpecTable& table, const juce::String& idPrefix = {});

    // Runs a mono block as a pair whose right side is a copy of it, then folds the pair back to its
    // average. Goes through in scratch-sized chunks, so a block longer than prepared allocates nothing.
    template <typename ProcessPair>
    void processMonoInChunks (float* mono, int numSamples, std::vector<float>& scratch, ProcessPair&& processPair)
    {
        const int chunkSize = (int) scratch.size();
        if (chunkSize == 0)
            return;

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int count = std::min (chunkSize, numSamples - start);
            float* left = mono + start;
            float* right = scratch.data();

            std::copy (left, left + count, right);
            processPair (left, right, count);

            for (int i = 0; i < count; ++i)
                left[i] = (left[i] + right[i]) * 0.5f;
        }
    }
}

template <typename Engine>
class SingleProcessor : public juce::AudioProcessor,
                        public PresetHost
{
public:
    SingleProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          parameters (*this, nullptr, "STATE", createParameterLayout())
    {
        bindEngineParameters (engine.params, parameters, Engine::getParamSpecs(), {});
        bypassValue = parameters.getRawParameterValue ("bypass");
        setCurrentProgram (0);
    }

    ~SingleProcessor() override = default;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        addEngineParameters (layout, Engine::getParamSpecs(), {}, {});
        return layout;
    }

    const juce::String getName() const override { return SingleTraits<Engine>::title; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override
    {
        engine.prepare (sampleRate, samplesPerBlock);
        monoScratch.assign ((size_t) std::max (samplesPerBlock, minimumScratchSize), 0.0f);
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::ScopedNoDenormals noDenormals;

        const int numChannels = buffer.getNumChannels();
        if (numChannels == 0)
            return;

        const int n = buffer.getNumSamples();
        for (int ch = getTotalNumInputChannels(); ch < std::min (getTotalNumOutputChannels(), numChannels); ++ch)
            buffer.clear (ch, 0, n);

        if (bypassValue->load() > 0.5f)
            return;

        if (n == 0)
            return;

        if (numChannels > 1)
        {
            engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
            return;
        }

        SingleProcessorDetail::processMonoInChunks (buffer.getWritePointer (0), n, monoScratch,
                                                    [this] (float* left, float* right, int count)
                                                    { engine.process (left, right, count); });
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return SingleProcessorDetail::isSupportedLayout (layouts);
    }

    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new SingleEditor<Engine> (*this); }

    int getNumPrograms() override { return (int) Engine::getFactoryPresets().size(); }
    int getCurrentProgram() override { return currentProgram.load(); }

    void setCurrentProgram (int index) override
    {
        const auto& presets = Engine::getFactoryPresets();
        if ((unsigned int) index >= (unsigned int) presets.size())
            return;

        currentProgram.store (index);
        applyFactoryPreset (parameters, Engine::getParamSpecs(), {}, presets[(size_t) index]);
    }

    const juce::String getProgramName (int index) override
    {
        const auto& presets = Engine::getFactoryPresets();
        if ((unsigned int) index >= (unsigned int) presets.size())
            return {};
        return juce::String::fromUTF8 (presets[(size_t) index].name);
    }

    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        auto state = parameters.copyState();
        state.setProperty ("program", currentProgram.load(), nullptr);

        if (auto xml = state.createXml())
            copyXmlToBinary (*xml, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        const auto xml = getXmlFromBinary (data, sizeInBytes);
        if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
            return;

        auto state = juce::ValueTree::fromXml (*xml);

        // An index outside the list would make JUCE's VST3 wrapper select the nearest program
        // and apply its preset over the values restored here.
        currentProgram.store (SingleProcessorDetail::restoredProgramIndex (state.getProperty ("program"), getNumPrograms()));

        SingleProcessorDetail::sanitiseStoredValues (state, Engine::getParamSpecs());
        parameters.replaceState (state);
    }

    // The preset box of the panel and the host's program list are the same list.
    int getNumPresets() override { return getNumPrograms(); }
    juce::String getPresetName (int index) override { return getProgramName (index); }
    int getCurrentPreset() override { return getCurrentProgram(); }
    void setCurrentPreset (int index) override { setCurrentProgram (index); }

    juce::AudioProcessorValueTreeState parameters;
    Engine engine;
    const PanelLayout* layout = SingleTraits<Engine>::layout;   // read only when the editor is built

private:
    // Mono blocks up to this size never need chunking, whatever block size was prepared.
    static constexpr int minimumScratchSize = 4096;

    // Written by the host and message threads, read there and by the panel's timer.
    std::atomic<int> currentProgram { 0 };
    std::vector<float> monoScratch = std::vector<float> ((size_t) minimumScratchSize, 0.0f);
    std::atomic<float>* bypassValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleProcessor)
};

#include "single/SingleEditor.h"
