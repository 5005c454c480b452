#include "engines/WistrelEngine.h"

#include "EngineHarness.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void runWistrel (benchmark::State& state, const std::vector<std::pair<const char*, float>>& settings)
{
    EngineHarness<WistrelEngine> h;
    for (const auto& [id, value] : settings)
        h.set (id, value);
    h.engine.prepare (sampleRate, blockSize);

    const auto sourceL = testNoise (blockSize, 0.5f, 3);
    const auto sourceR = testNoise (blockSize, 0.5f, 4);
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        left = sourceL;
        right = sourceR;
        h.engine.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // Seconds of audio per second of processing (shown as "/s"), and time per stereo sample (shown with its SI prefix).
    state.counters["realtime_x"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_sample"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void WistrelDefaults (benchmark::State& state)
{
    runWistrel (state, {});
}

void WistrelWorstCase (benchmark::State& state)
{
    runWistrel (state, { { "warp", 1.0f }, { "mutation", 1.0f }, { "squeak", 1.0f }, { "twist", 1.0f }, { "morph", 1.0f },
                         { "pinch", 1.0f }, { "scream", 1.0f }, { "respeak", 1.0f }, { "feedback", 1.0f },
                         { "depth", 1.0f }, { "sweep", 1.0f }, { "squelch", 1.0f }, { "jitter", 1.0f },
                         { "speed", 20.0f }, { "shape", 3.5f }, { "spread", 1.0f } });
}
} // namespace

BENCHMARK (WistrelDefaults);
BENCHMARK (WistrelWorstCase);
