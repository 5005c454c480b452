#pragma once

#include <cstdint>
#include <vector>

// How a parameter is scaled and shown; the numbers are stored in tables and must not change.
enum class ParamKind : std::int32_t
{
    percent = 0,
    frequency = 1,
    time = 2,
    decibels = 3,
    toggle = 4,
    lfoShape = 5,
    filterMode = 6,
    octaves = 7,
    pulse = 8
};

struct ParamSpec
{
    const char* id;
    const char* name;
    float min;
    float max;
    float defaultValue;
    ParamKind kind;
};

using ParamSpecTable = std::vector<ParamSpec>;

inline constexpr int numEngineParams = 28;

// Rows shared by every table; the engines read values by these indices.
namespace ParamRow
{
    inline constexpr int switchA = 14;
    inline constexpr int switchB = 15;
    inline constexpr int mix = 20;
    inline constexpr int spread = 21;
    inline constexpr int input = 24;
    inline constexpr int output = 25;
    inline constexpr int ceiling = 26;
    inline constexpr int bypass = 27;
}

// Index of the row with this ID (without prefix), or -1.
int findParamRow (const ParamSpecTable& table, const char* id);
