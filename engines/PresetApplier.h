#pragma once

#include "engines/FactoryPreset.h"
#include "engines/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Writes one normalised value; the plain form notifies the host at once.
using ParameterSetter = std::function<void (juce::AudioProcessorParameter&, float normalised)>;

// Every parameter of the engine but "bypass" to its default, then the preset's pairs in order.
// IDs the state does not know are skipped.
void applyFactoryPreset (juce::AudioProcessorValueTreeState& state,
                         const ParamSpecTable& table,
                         const juce::String& idPrefix,
                         const FactoryPreset& preset);

void applyFactoryPreset (juce::AudioProcessorValueTreeState& state,
                         const ParamSpecTable& table,
                         const juce::String& idPrefix,
                         const FactoryPreset& preset,
                         const ParameterSetter& set);
