#pragma once

#include "engines/FactoryPreset.h"
#include "engines/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Every parameter of the engine but "bypass" to its default, then the preset's pairs in order.
// IDs the state does not know are skipped.
void applyFactoryPreset (juce::AudioProcessorValueTreeState& state,
                         const ParamSpecTable& table,
                         const juce::String& idPrefix,
                         const FactoryPreset& preset);
