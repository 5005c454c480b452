#pragma once

#include <juce_core/juce_core.h>

// The tooltip of a control: the effect's own row ("wistrel.cutoff1"), else the shared row ("*.mix"),
// else an empty string.
juce::String parameterTooltip (const juce::String& effectId, const juce::String& paramId);
