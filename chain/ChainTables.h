#pragma once

#include "engines/ParamTable.h"

#include <array>

// Slot s runs the filter-warp engine (0), the squash engine (1) or the bottle-resonance engine (2).
inline constexpr int numChainSlots = 3;
inline constexpr int numChainOrders = 6;

// Every parameter of slot s is the slot's prefix followed by its engine's row ID.
inline constexpr std::array<const char*, numChainSlots> slotParamPrefixes { "w_", "z_", "g_" };
inline constexpr std::array<const char*, numChainSlots> slotParamNamePrefixes { "Wistrel ", "Zelvik ", "Gorvel " };

// The whole chain's bypass, the host's bypass button; after the slots, so their order stays.
inline constexpr const char* chainBypassId = "bypass";

// Row k: the slot processed at positions 0, 1 and 2; chainOrderNames[k] names it.
inline constexpr std::array<std::array<int, numChainSlots>, numChainOrders> chainOrders { {
    { 0, 1, 2 },
    { 0, 2, 1 },
    { 1, 0, 2 },
    { 1, 2, 0 },
    { 2, 0, 1 },
    { 2, 1, 0 },
} };

inline constexpr std::array<const char*, numChainOrders> chainOrderNames {
    "Wistrel > Zelvik > Gorvel",
    "Wistrel > Gorvel > Zelvik",
    "Zelvik > Wistrel > Gorvel",
    "Zelvik > Gorvel > Wistrel",
    "Gorvel > Wistrel > Zelvik",
    "Gorvel > Zelvik > Wistrel",
};

// One setting of the whole chain: a factory preset per slot, the order and which slots run.
struct ChainProgram
{
    const char* name;
    std::array<int, numChainSlots> slotPreset;
    int orderIndex;
    std::array<bool, numChainSlots> active;
};

// Every preset index is inside its slot's list and every order inside chainOrders; nothing checks them again.
inline constexpr std::array<ChainProgram, 7> chainPrograms { {
    { "Full Oskara",      { 0, 0, 0 }, 0, { true,  true,  true  } },
    { "Init",             { 1, 1, 1 }, 0, { true,  true,  true  } },
    { "Plum in a Bottle", { 1, 5, 6 }, 2, { false, true,  true  } },
    { "Squeaky Squash",   { 0, 4, 1 }, 0, { true,  true,  false } },
    { "Deep Pressure",    { 2, 5, 4 }, 3, { true,  true,  true  } },
    { "Hollow Skin",      { 3, 1, 0 }, 4, { true,  false, true  } },
    { "Total Meltdown",   { 8, 4, 8 }, 0, { true,  true,  true  } },
} };

// Slot numbers outside 0..2 mean the bottle-resonance slot, wherever a slot number is taken.
constexpr int chainSlotIndex (int slot) noexcept { return slot == 0 || slot == 1 ? slot : 2; }

// The spec table of the engine in a slot: 0 filter-warp, 1 squash, any other slot bottle-resonance.
const ParamSpecTable& getSlotParamSpecs (int slot);
