#pragma once

// The engine benchmarks' common runner: stereo noise (or NaN) at 48 kHz (or another rate) in 512-sample blocks.

#include "EngineHarness.h"
#include "engines/CpuDispatch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <utility>
#include <vector>

using BenchSettings = std::vector<std::pair<const char*, float>>;

// Times the benchmark loop around `processBlock` and reports ns per stereo sample and the real-time
// factor (seconds of audio per second of processing) as plain numbers: Google Benchmark's rate counters
// would print the factor as "89.9/s".
template <typename ProcessBlock>
void runBlocksTimed (benchmark::State& state, int blockSize, double sampleRate, ProcessBlock&& processBlock)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        processBlock();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    const double stereoSamples = (double) state.iterations() * blockSize;
    if (stereoSamples > 0.0 && elapsed.count() > 0.0)
    {
        state.counters["ns_per_stereo_sample"] = elapsed.count() * 1.0e9 / stereoSamples;
        state.counters["realtime_x"] = stereoSamples / sampleRate / elapsed.count();
    }
}

struct NoChangeBetweenBlocks
{
    template <typename Harness>
    void operator() (Harness&, int) const noexcept {}
};

// What the engine is fed: noise, or a stream of NaN (a broken source upstream) at a given rate.
struct BenchInput
{
    double sampleRate = 48000.0;
    bool nan = false;
};

// beforeBlock (harness, blockIndex) may change parameters between blocks, as automation does.
template <typename Engine, typename BeforeBlock = NoChangeBetweenBlocks>
void renderEngineBlocks (benchmark::State& state, const BenchSettings& settings, BeforeBlock&& beforeBlock = {},
                         BenchInput input = {})
{
    const double sampleRate = input.sampleRate;
    constexpr int blockSize = 512;

    EngineHarness<Engine> h;
    for (const auto& [id, value] : settings)
        h.set (id, value);
    h.engine.prepare (sampleRate, blockSize);

    auto noiseL = testNoise (blockSize, 0.5f, 1), noiseR = testNoise (blockSize, 0.5f, 2);
    if (input.nan)
    {
        std::fill (noiseL.begin(), noiseL.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill (noiseR.begin(), noiseR.end(), std::numeric_limits<float>::quiet_NaN());
    }
    std::vector<float> left (blockSize), right (blockSize);
    int block = 0;

    runBlocksTimed (state, blockSize, sampleRate, [&]
    {
        beforeBlock (h, block++);
        left = noiseL;
        right = noiseR;
        h.engine.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    });
}

// Automation: parameter id ramps from `from` by `stepSize` a block, up for 100 blocks and back down, so the
// smoothing never rests and every sample has rows of its own.
template <typename Engine>
void renderAutomatedEngineBlocks (benchmark::State& state, const BenchSettings& settings, const char* id, float from, float stepSize)
{
    renderEngineBlocks<Engine> (state, settings, [=] (auto& h, int block)
    {
        const int step = block % 200;
        h.set (id, from + stepSize * (float) (step < 100 ? step : 200 - step));
    });
}

// Noise beside NaN input at the rate range (0): a bad stream should cost only a few times what sound does.
template <typename Engine>
void renderEngineInputAtRate (benchmark::State& state, const BenchSettings& settings, bool nan)
{
    renderEngineBlocks<Engine> (state, settings, NoChangeBetweenBlocks {}, BenchInput { (double) state.range (0), nan });
}

inline void atSupportedRates (benchmark::internal::Benchmark* b)
{
    for (const int rate : { 44100, 48000, 96000, 192000, 384000 })
        b->Arg (rate);
}

// The engine on the SSE2 path, the one a CPU without AVX takes (prepare picks the path).
template <typename Engine>
void renderEngineBlocksOnSse2 (benchmark::State& state, const BenchSettings& settings)
{
    cpu::forcePath (cpu::Path::sse2);
    renderEngineBlocks<Engine> (state, settings);
    cpu::forcePath (std::nullopt);
}
