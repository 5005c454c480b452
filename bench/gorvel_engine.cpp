#include "engines/GorvelEngine.h"

#include "EngineBenchmark.h"

namespace
{
void GorvelDefaults (benchmark::State& state) { renderEngineBlocks<GorvelEngine> (state, {}); }

// Every optional stage on, both switches on, the strongest modulation.
void GorvelWorstCase (benchmark::State& state)
{
    renderEngineBlocks<GorvelEngine> (state, { { "hollowbass", 1.0f }, { "whistle", 1.0f }, { "subblow", 1.0f }, { "glassres", 1.0f },
                                               { "overdrive", 1.0f }, { "hollowecho", 1.0f }, { "morphjuice", 0.5f }, { "scream", 1.0f },
                                               { "pressurebtn", 1.0f }, { "turbulence", 1.0f }, { "swirl", 1.0f }, { "gurgle", 1.0f },
                                               { "airflow", 1.0f }, { "pulserate", 15.0f }, { "spread", 1.0f }, { "echotime", 400.0f } });
}
} // namespace

BENCHMARK (GorvelDefaults);
BENCHMARK (GorvelWorstCase);
