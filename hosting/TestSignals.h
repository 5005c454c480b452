#pragma once

// The signals played into the engines and plug-ins by the tests, benchmarks and the editor probe.

#include <cmath>
#include <cstdint>
#include <vector>

// Deterministic white noise in -amplitude..amplitude (a xorshift, independent of the engines' generators).
inline std::vector<float> testNoise (int numSamples, float amplitude, std::uint32_t seed)
{
    std::vector<float> out ((size_t) numSamples);
    std::uint32_t s = seed ? seed : 1u;
    for (auto& x : out)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = amplitude * ((float) (s >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    return out;
}

inline std::vector<float> testSine (int numSamples, float frequency, float sampleRate, float amplitude)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * std::sin (6.2831853f * frequency * (float) i / sampleRate);
    return out;
}
