/*
 * Wraps one engine as a whole plug-in: the engine's spec table builds and binds the host
 * parameters, and its factory presets serve as both the host's program list and the panel's preset
 * box. Each block first lets the host be retold restored values, then follows bypass, then
 * processes stereo in place or mono through a chunked left/right pair. Saving adds the current
 * program index to the parameter tree. Restoring refuses a foreign or damaged blob whole;
 * otherwise it sets the program index before the values, so that restored values are never
 * overwritten by a preset.
 */
#pragma once

#include "engines/EngineParameters.h"
#include "engines/FactoryPreset.h"
#include "engines/PresetApplier.h"
#include "panel/PanelLayout.h"
#include "panel/PresetHost.h"
#include "shell/PluginShell.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <vector>

class GorvelEngine;
class WistrelEngine;
class ZelvikEngine;

// The compile-time constants that differ between the single-effect plug-ins.
template <typename Engine> struct SingleTraits;
// Each engine's window title and panel geometry, picked at compile time.
template <> struct SingleTraits<GorvelEngine>  { static constexpr const char* title = "GORVEL FX";  static constexpr const PanelLayout* layout = &gorvelPanelLayout; };
template <> struct SingleTraits<WistrelEngine> { static constexpr const char* title = "WISTREL FX"; static constexpr const PanelLayout* layout = &wistrelPanelLayout; };
template <> struct SingleTraits<ZelvikEngine>  { static constexpr const char* title = "ZELVIK FX";  static constexpr const PanelLayout* layout = &zelvikPanelLayout; };

template <typename Engine> class SingleEditor;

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
        // The engine's specs must include a "bypass" parameter, because processBlock reads it
        // through this pointer on every block.
        bypassValue = parameters.getRawParameterValue ("bypass");
        bypassParameter = parameters.getParameter ("bypass");
        // A fresh instance starts from the first factory preset's values.
        setCurrentProgram (0);
    }

    ~SingleProcessor() override = default;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // Built from the same spec table the constructor binds, so parameter IDs and engine
        // parameters match.
        addEngineParameters (layout, Engine::getParamSpecs(), {}, {});
        return layout;
    }

    const juce::String getName() const override { return SingleTraits<Engine>::title; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override
    {
        engine.prepare (sampleRate, samplesPerBlock);
        // Sized here, off the audio thread, to at least 4096 samples: a prepared size of 256 gives
        // 4096, and 8192 gives 8192.
        monoScratch.assign ((size_t) std::max (samplesPerBlock, minimumScratchSize), 0.0f);
    }

    void releaseResources() override {}

    // JUCE's VST3 wrapper calls this when the host stops processing; the next block starts from silence.
    void reset() override { engine.resetRequested.store (true); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::ScopedNoDenormals noDenormals;
        // Must come before any early return, so a stale held flag is cleared and a pending retell
        // goes out even on empty or bypassed blocks.
        programValuesForHost.beforeBlock();

        const int numChannels = buffer.getNumChannels();
        if (numChannels == 0)
            return;

        const int n = buffer.getNumSamples();
        // Clears output channels that have no input; with the supported layouts, where input
        // matches output, there are none.
        for (int ch = getTotalNumInputChannels(); ch < std::min (getTotalNumOutputChannels(), numChannels); ++ch)
            buffer.clear (ch, 0, n);

        // While bypassed the buffer is returned as it came in; when bypass ends, the engine is
        // asked to reset.
        if (bypass.skip (bypassValue->load() > 0.5f, engine))
            return;

        // Placed after the bypass check, so bypass changes are still tracked on zero-length
        // blocks.
        if (n == 0)
            return;

        if (numChannels > 1)
        {
            // Channels past the second, if any, are left untouched.
            engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
            return;
        }

        PluginShell::processMonoInChunks (buffer.getWritePointer (0), n, monoScratch,
                                                    [this] (float* left, float* right, int count)
                                                    { engine.process (left, right, count); });
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return PluginShell::isSupportedLayout (layouts);
    }

    // A fixed tail, whatever the engine's settings.
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }

    // The effect's own "bypass" is the host's bypass, so the host shows one and its button drives ours.
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new SingleEditor<Engine> (*this); }

    int getNumPrograms() override { return (int) Engine::getFactoryPresets().size(); }
    int getCurrentProgram() override { return currentProgram.load(); }

    void setCurrentProgram (int index) override
    {
        const auto& presets = Engine::getFactoryPresets();
        // The unsigned cast rejects negative and too-large indices in one compare: -1 becomes a
        // huge value. An out-of-range index leaves both the program and the parameters unchanged.
        if ((unsigned int) index >= (unsigned int) presets.size())
            return;

        currentProgram.store (index);
        applyFactoryPreset (parameters, Engine::getParamSpecs(), {}, presets[(size_t) index]);
        // Called after the values are written, so a change made off the message thread is marked
        // as held for the host.
        programValuesForHost.programWritten();
    }

    const juce::String getProgramName (int index) override
    {
        const auto& presets = Engine::getFactoryPresets();
        if ((unsigned int) index >= (unsigned int) presets.size())
            return {};
        return juce::String::fromUTF8 (presets[(size_t) index].name);
    }

    // Program names come from the factory presets and cannot be renamed.
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        auto state = PluginShell::stateToSave (parameters);
        // Read back through restoredProgramIndex, so a missing or out-of-range index restores as
        // 0.
        state.setProperty ("program", currentProgram.load(), nullptr);

        // If no XML can be made, destData is left untouched.
        if (auto xml = state.createXml())
            copyXmlToBinary (*xml, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        const auto state = PluginShell::readState (data, sizeInBytes, parameters);
        // A refused blob leaves both the program and the parameters exactly as they were.
        if (! state.isValid())
            return;

        // An index outside the list would make JUCE's VST3 wrapper select the nearest program
        // and apply its preset over the values restored here.
        currentProgram.store (PluginShell::restoredProgramIndex (state.getProperty ("program"), getNumPrograms()));

        PluginShell::restoreParameters (parameters, state);
        // Called last, so any values a program change left held are replaced with the restored
        // ones at the next block.
        programValuesForHost.restored();
    }

    // The preset box of the panel and the host's program list are the same list.
    int getNumPresets() override { return getNumPrograms(); }
    juce::String getPresetName (int index) override { return getProgramName (index); }
    int getCurrentPreset() override { return getCurrentProgram(); }
    void setCurrentPreset (int index) override { setCurrentProgram (index); }

    juce::AudioProcessorValueTreeState parameters;
    // Public because the editor reads its telemetry and its panic handler sets resetRequested.
    Engine engine;
    const PanelLayout* layout = SingleTraits<Engine>::layout;   // read only when the editor is built

private:
    // Mono blocks up to this size never need chunking, whatever block size was prepared.
    static constexpr int minimumScratchSize = 4096;

    // Written by the host and message threads, read there and by the panel's ticks.
    std::atomic<int> currentProgram { 0 };
    // Starts at full size, so a mono block that arrives before prepareToPlay still has scratch
    // space.
    std::vector<float> monoScratch = std::vector<float> ((size_t) minimumScratchSize, 0.0f);
    std::atomic<float>* bypassValue = nullptr;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    PluginShell::BypassFollower bypass;   // audio thread only
    PluginShell::ProgramValuesForHost programValuesForHost { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleProcessor)
};

#include "single/SingleEditor.h"
