#pragma once

#include <juce_core/juce_core.h>

// What a panel's preset box lists and loads, without knowing whose presets they are.
// Called on the message thread only; the panel holds a pointer and never owns its host.
class PresetHost
{
public:
    virtual ~PresetHost() = default;

    virtual int getNumPresets() = 0;
    virtual juce::String getPresetName (int index) = 0;

    // May lie outside 0..count-1 after a restored state; the panel then shows no selection.
    virtual int getCurrentPreset() = 0;

    // An index outside 0..count-1 is ignored.
    virtual void setCurrentPreset (int index) = 0;
};
