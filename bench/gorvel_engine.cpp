/*
 * Registers Google Benchmark cases for GorvelEngine, each handing the engine type and a settings
 * list to a shared helper from EngineBenchmark.h. There are two lists: an empty one and worstCase,
 * which holds sixteen pairs of parameter ID and value. Both lists run through the plain, Sse2 and
 * automated helpers. The noise and NaN input cases go through atSupportedRates instead, which adds
 * one registration per rate.
 */
#include "engines/GorvelEngine.h"

#include "EngineBenchmark.h"

namespace
{
// Every optional stage on, both switches on, the strongest modulation.
const BenchSettings worstCase { { "hollowbass", 1.0f }, { "whistle", 1.0f }, { "subblow", 1.0f }, { "glassres", 1.0f },
                                { "overdrive", 1.0f }, { "hollowecho", 1.0f }, { "morphjuice", 0.5f }, { "scream", 1.0f },
                                { "pressurebtn", 1.0f }, { "turbulence", 1.0f }, { "swirl", 1.0f }, { "gurgle", 1.0f },
                                { "airflow", 1.0f }, { "pulserate", 15.0f }, { "spread", 1.0f }, { "echotime", 400.0f } };

// Braces pass an empty BenchSettings list, so no parameter ID is named for the helper to set.
void GorvelDefaults (benchmark::State& state) { renderEngineBlocks<GorvelEngine> (state, {}); }

void GorvelWorstCase (benchmark::State& state) { renderEngineBlocks<GorvelEngine> (state, worstCase); }

void GorvelDefaultsSse2 (benchmark::State& state) { renderEngineBlocksOnSse2<GorvelEngine> (state, {}); }

void GorvelWorstCaseSse2 (benchmark::State& state) { renderEngineBlocksOnSse2<GorvelEngine> (state, worstCase); }

// Automation: the resonance moves every block.
void renderAutomatedBlocks (benchmark::State& state, const BenchSettings& settings)
{
    // The ID "deepres" and the two numbers are passed as given; how the value moves between blocks
    // is decided inside renderAutomatedEngineBlocks.
    renderAutomatedEngineBlocks<GorvelEngine> (state, settings, "deepres", 100.0f, 2.0f);
}

void GorvelDefaultsAutomated (benchmark::State& state) { renderAutomatedBlocks (state, {}); }

void GorvelWorstCaseAutomated (benchmark::State& state) { renderAutomatedBlocks (state, worstCase); }

// Noise beside a stream of NaN, at every supported rate.
void GorvelNoiseInput (benchmark::State& state) { renderEngineInputAtRate<GorvelEngine> (state, {}, false); }

// Same empty settings as the noise case; only the final flag differs, so the two runs can be
// compared rate by rate.
void GorvelNaNInput (benchmark::State& state) { renderEngineInputAtRate<GorvelEngine> (state, {}, true); }
} // namespace

// With no Unit call, these cases report in Google Benchmark's default unit, unlike the chain
// host's microsecond cases.
BENCHMARK (GorvelDefaults);
BENCHMARK (GorvelWorstCase);
BENCHMARK (GorvelDefaultsAutomated);
BENCHMARK (GorvelWorstCaseAutomated);
BENCHMARK (GorvelDefaultsSse2);
BENCHMARK (GorvelWorstCaseSse2);
BENCHMARK (GorvelNoiseInput)->Apply (atSupportedRates);
BENCHMARK (GorvelNaNInput)->Apply (atSupportedRates);
