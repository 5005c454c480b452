#include "engines/GorvelEngine.h"

#include "EngineBenchmark.h"

namespace
{
// Every optional stage on, both switches on, the strongest modulation.
const BenchSettings worstCase { { "hollowbass", 1.0f }, { "whistle", 1.0f }, { "subblow", 1.0f }, { "glassres", 1.0f },
                                { "overdrive", 1.0f }, { "hollowecho", 1.0f }, { "morphjuice", 0.5f }, { "scream", 1.0f },
                                { "pressurebtn", 1.0f }, { "turbulence", 1.0f }, { "swirl", 1.0f }, { "gurgle", 1.0f },
                                { "airflow", 1.0f }, { "pulserate", 15.0f }, { "spread", 1.0f }, { "echotime", 400.0f } };

void GorvelDefaults (benchmark::State& state) { renderEngineBlocks<GorvelEngine> (state, {}); }

void GorvelWorstCase (benchmark::State& state) { renderEngineBlocks<GorvelEngine> (state, worstCase); }

void GorvelDefaultsSse2 (benchmark::State& state) { renderEngineBlocksOnSse2<GorvelEngine> (state, {}); }

void GorvelWorstCaseSse2 (benchmark::State& state) { renderEngineBlocksOnSse2<GorvelEngine> (state, worstCase); }

// Automation: the resonance moves every block.
void renderAutomatedBlocks (benchmark::State& state, const BenchSettings& settings)
{
    renderAutomatedEngineBlocks<GorvelEngine> (state, settings, "deepres", 100.0f, 2.0f);
}

void GorvelDefaultsAutomated (benchmark::State& state) { renderAutomatedBlocks (state, {}); }

void GorvelWorstCaseAutomated (benchmark::State& state) { renderAutomatedBlocks (state, worstCase); }
} // namespace

BENCHMARK (GorvelDefaults);
BENCHMARK (GorvelWorstCase);
BENCHMARK (GorvelDefaultsAutomated);
BENCHMARK (GorvelWorstCaseAutomated);
BENCHMARK (GorvelDefaultsSse2);
BENCHMARK (GorvelWorstCaseSse2);
