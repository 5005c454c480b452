/*
 * Registers Google Benchmark cases for ZelvikEngine through the shared helpers of
 * EngineBenchmark.h. An empty settings list and the eighteen-pair worstCase list each run through
 * the plain and Sse2 helpers. Noise and NaN input run once per rate that atSupportedRates
 * supplies. No case here automates a parameter.
 */
#include "engines/ZelvikEngine.h"

#include "EngineBenchmark.h"

namespace
{
// Every optional stage on, both switches on, the strongest modulation (a pulse that needs the power).
const BenchSettings worstCase { { "zelvik", 1.0f }, { "juice", 1.0f }, { "morph", 1.0f }, { "clip", 1.0f },
                                { "punch", 1.0f }, { "scream", 1.0f }, { "limiter", 1.0f }, { "speed", 20.0f },
                                { "depth", 1.0f }, { "pressure", 1.0f }, { "squeeze", 1.0f }, { "squelch", 1.0f },
                                { "pulse", 0.5f }, { "spread", 1.0f }, { "subdeep", 1.0f }, { "subbass", 1.0f },
                                { "meskdrive", 1.0f }, { "input", 12.0f } };

// Braces pass an empty BenchSettings list, so no parameter ID is named for the helper to set.
void ZelvikDefaults (benchmark::State& state) { renderEngineBlocks<ZelvikEngine> (state, {}); }

void ZelvikWorstCase (benchmark::State& state) { renderEngineBlocks<ZelvikEngine> (state, worstCase); }

void ZelvikDefaultsSse2 (benchmark::State& state) { renderEngineBlocksOnSse2<ZelvikEngine> (state, {}); }

void ZelvikWorstCaseSse2 (benchmark::State& state) { renderEngineBlocksOnSse2<ZelvikEngine> (state, worstCase); }

// Noise beside a stream of NaN, at every supported rate.
void ZelvikNoiseInput (benchmark::State& state) { renderEngineInputAtRate<ZelvikEngine> (state, {}, false); }

// Same empty settings as the noise case; only the final flag differs.
void ZelvikNaNInput (benchmark::State& state) { renderEngineInputAtRate<ZelvikEngine> (state, {}, true); }
} // namespace

// With no Unit call, these cases report in Google Benchmark's default unit.
BENCHMARK (ZelvikDefaults);
BENCHMARK (ZelvikWorstCase);
BENCHMARK (ZelvikDefaultsSse2);
BENCHMARK (ZelvikWorstCaseSse2);
// Apply hands the registration to atSupportedRates; in the chain host's rate cases the rate then
// arrives as state.range (0).
BENCHMARK (ZelvikNoiseInput)->Apply (atSupportedRates);
BENCHMARK (ZelvikNaNInput)->Apply (atSupportedRates);
