#pragma once

// The engine benchmarks' common runner: stereo noise at 48 kHz in 512-sample blocks.

#include "EngineHarness.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

using BenchSettings = std::vector<std::pair<const char*, float>>;

// Reports "per_stereo_sample" (time per stereo sample, with its SI prefix) and "realtime"
// (seconds of audio per second of processing, i.e. the real-time factor).
template <typename Engine>
void renderEngineBlocks (benchmark::State& state, const BenchSettings& settings)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    EngineHarness<Engine> h;
    for (const auto& [id, value] : settings)
        h.set (id, value);
    h.engine.prepare (sampleRate, blockSize);

    const auto noiseL = testNoise (blockSize, 0.5f, 1), noiseR = testNoise (blockSize, 0.5f, 2);
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        left = noiseL;
        right = noiseR;
        h.engine.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    state.counters["per_stereo_sample"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
