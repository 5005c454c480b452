#include "engines/WistrelEngine.h"

#include "EngineBenchmark.h"

namespace
{
// Every optional stage on, both switches on, the strongest modulation.
const BenchSettings worstCase { { "warp", 1.0f }, { "mutation", 1.0f }, { "squeak", 1.0f }, { "twist", 1.0f },
                                { "morph", 1.0f }, { "pinch", 1.0f }, { "scream", 1.0f }, { "respeak", 1.0f },
                                { "feedback", 1.0f }, { "depth", 1.0f }, { "sweep", 1.0f }, { "squelch", 1.0f },
                                { "jitter", 1.0f }, { "speed", 20.0f }, { "shape", 3.5f }, { "spread", 1.0f } };

void WistrelDefaults (benchmark::State& state) { renderEngineBlocks<WistrelEngine> (state, {}); }

void WistrelWorstCase (benchmark::State& state) { renderEngineBlocks<WistrelEngine> (state, worstCase); }

void WistrelDefaultsSse2 (benchmark::State& state) { renderEngineBlocksOnSse2<WistrelEngine> (state, {}); }

void WistrelWorstCaseSse2 (benchmark::State& state) { renderEngineBlocksOnSse2<WistrelEngine> (state, worstCase); }

// The worst case with a feedback time shorter than a run: reads depend on the run's own samples, so a
// run goes in several chunks.
void WistrelWorstCaseShortFeedback (benchmark::State& state)
{
    auto settings = worstCase;
    settings.emplace_back ("fbtime", 0.5f);
    renderEngineBlocks<WistrelEngine> (state, settings);
}

// Automation: cutoff 1 moves every block.
void renderAutomatedBlocks (benchmark::State& state, const BenchSettings& settings)
{
    renderAutomatedEngineBlocks<WistrelEngine> (state, settings, "cutoff1", 400.0f, 20.0f);
}

void WistrelDefaultsAutomated (benchmark::State& state) { renderAutomatedBlocks (state, {}); }

void WistrelWorstCaseAutomated (benchmark::State& state) { renderAutomatedBlocks (state, worstCase); }

// Noise beside a stream of NaN, at every supported rate.
void WistrelNoiseInput (benchmark::State& state) { renderEngineInputAtRate<WistrelEngine> (state, {}, false); }

void WistrelNaNInput (benchmark::State& state) { renderEngineInputAtRate<WistrelEngine> (state, {}, true); }
} // namespace

BENCHMARK (WistrelDefaults);
BENCHMARK (WistrelWorstCase);
BENCHMARK (WistrelWorstCaseShortFeedback);
BENCHMARK (WistrelDefaultsAutomated);
BENCHMARK (WistrelWorstCaseAutomated);
BENCHMARK (WistrelDefaultsSse2);
BENCHMARK (WistrelWorstCaseSse2);
BENCHMARK (WistrelNoiseInput)->Apply (atSupportedRates);
BENCHMARK (WistrelNaNInput)->Apply (atSupportedRates);
