#pragma once

// Test support: the smallest juce::AudioProcessor that owns a parameter state built from a layout.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

// The value tree state runs a timer, which wants a message manager: one for the whole test run,
// shut down before static destruction so JUCE's own shutdown order holds.
struct JuceTestEnvironment : ::testing::Environment
{
    void SetUp() override { runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { runtime.reset(); }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
};

inline const bool juceTestEnvironmentAdded = (::testing::AddGlobalTestEnvironment (new JuceTestEnvironment), true);

struct ParameterStateProcessor : juce::AudioProcessor
{
    juce::AudioProcessorValueTreeState state;

    explicit ParameterStateProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, "STATE", std::move (layout))
    {
    }

    // Value in real units, or NaN when the ID is missing.
    float value (const juce::String& id) const
    {
        auto* raw = state.getRawParameterValue (id);
        return raw != nullptr ? raw->load() : std::numeric_limits<float>::quiet_NaN();
    }

    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
