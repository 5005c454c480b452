#pragma once

#include <vector>

// A named, sparse list of (parameter ID, value in real units); unnamed parameters take their defaults.
struct FactoryPreset
{
    struct Value
    {
        const char* id;
        float value;
    };

    const char* name;
    std::vector<Value> values;
};

using FactoryPresetList = std::vector<FactoryPreset>;
