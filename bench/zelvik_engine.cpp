#include "engines/ZelvikEngine.h"

#include "EngineHarness.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Stereo noise at 48 kHz in 512-sample blocks; reports ns per stereo sample and the real-time factor.
void renderBlocks (benchmark::State& state, const std::vector<std::pair<const char*, float>>& settings)
{
    EngineHarness<ZelvikEngine> h;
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

    const auto samples = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

void ZelvikDefaults (benchmark::State& state) { renderBlocks (state, {}); }

// Every optional stage on, both switches on, the strongest modulation (a pulse that needs the power).
void ZelvikWorstCase (benchmark::State& state)
{
    renderBlocks (state, { { "zelvik", 1.0f }, { "juice", 1.0f }, { "morph", 1.0f }, { "clip", 1.0f }, { "punch", 1.0f },
                           { "scream", 1.0f }, { "limiter", 1.0f }, { "speed", 20.0f }, { "depth", 1.0f },
                           { "pressure", 1.0f }, { "squeeze", 1.0f }, { "squelch", 1.0f }, { "pulse", 0.5f },
                           { "spread", 1.0f }, { "subdeep", 1.0f }, { "subbass", 1.0f }, { "meskdrive", 1.0f },
                           { "input", 12.0f } });
}
} // namespace

BENCHMARK (ZelvikDefaults);
BENCHMARK (ZelvikWorstCase);
