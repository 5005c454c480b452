/*
 * Presents one slot's factory preset list to a preset host, reading and loading through the owning
 * ChainProcessor. Without a processor it reports preset 0 and ignores loads.
 */
#include "chain/SlotPresets.h"

#include "chain/ChainProcessor.h"
#include "engines/FactoryPresets.h"

int SlotPresets::getNumPresets()
{
    return (int) getSlotFactoryPresets (slot).size();
}

juce::String SlotPresets::getPresetName (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPresets()))
        return {};
    return juce::String::fromUTF8 (getSlotFactoryPresets (slot)[(size_t) index].name);
}

int SlotPresets::getCurrentPreset()
{
    return processor != nullptr ? processor->getSlotPreset (slot) : 0;
}

void SlotPresets::setCurrentPreset (int index)
{
    // The range is checked here because loadSlotPreset does not check it.
    if (processor == nullptr || (unsigned int) index >= (unsigned int) getNumPresets())
        return;
    processor->loadSlotPreset (slot, index);
}
