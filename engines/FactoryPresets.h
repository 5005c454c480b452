#pragma once

#include "engines/FactoryPreset.h"

// The factory presets of the engine in a chain slot: 0 filter-warp, 1 squash, any other slot bottle-resonance.
const FactoryPresetList& getSlotFactoryPresets (int slot);
