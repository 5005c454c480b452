#include "engines/GorvelEngine.h"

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
    EngineHarness<GorvelEngine> h;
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

    // per_stereo_sample prints as time per sample ("320ns"); realtime as seconds of audio per second of CPU.
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["per_stereo_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

void GorvelDefaults (benchmark::State& state) { renderBlocks (state, {}); }

// Every optional stage on, both switches on, the strongest modulation.
void GorvelWorstCase (benchmark::State& state)
{
    renderBlocks (state, { { "hollowbass", 1.0f }, { "whistle", 1.0f }, { "subblow", 1.0f }, { "glassres", 1.0f },
                           { "overdrive", 1.0f }, { "hollowecho", 1.0f }, { "morphjuice", 0.5f }, { "scream", 1.0f },
                           { "pressurebtn", 1.0f }, { "turbulence", 1.0f }, { "swirl", 1.0f }, { "gurgle", 1.0f },
                           { "airflow", 1.0f }, { "pulserate", 15.0f }, { "spread", 1.0f }, { "echotime", 400.0f } });
}
} // namespace

BENCHMARK (GorvelDefaults);
BENCHMARK (GorvelWorstCase);
