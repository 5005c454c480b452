#pragma once

#include "panel/PresetHost.h"

class ChainProcessor;

// The factory presets of one chain slot, loaded into that slot alone: the other slots,
// the bypasses, the order and the chain program stay as they are.
class SlotPresets : public PresetHost
{
public:
    SlotPresets() = default;
    SlotPresets (ChainProcessor& owner, int slotNumber) : processor (&owner), slot (slotNumber) {}

    int getNumPresets() override;
    juce::String getPresetName (int index) override;
    int getCurrentPreset() override;
    void setCurrentPreset (int index) override;

    ChainProcessor* processor = nullptr;
    int slot = 0;
};
