#include "engines/ZelvikEngine.h"

#include "EngineBenchmark.h"

namespace
{
void ZelvikDefaults (benchmark::State& state) { renderEngineBlocks<ZelvikEngine> (state, {}); }

// Every optional stage on, both switches on, the strongest modulation (a pulse that needs the power).
void ZelvikWorstCase (benchmark::State& state)
{
    renderEngineBlocks<ZelvikEngine> (state, { { "zelvik", 1.0f }, { "juice", 1.0f }, { "morph", 1.0f }, { "clip", 1.0f },
                                               { "punch", 1.0f }, { "scream", 1.0f }, { "limiter", 1.0f }, { "speed", 20.0f },
                                               { "depth", 1.0f }, { "pressure", 1.0f }, { "squeeze", 1.0f }, { "squelch", 1.0f },
                                               { "pulse", 0.5f }, { "spread", 1.0f }, { "subdeep", 1.0f }, { "subbass", 1.0f },
                                               { "meskdrive", 1.0f }, { "input", 12.0f } });
}
} // namespace

BENCHMARK (ZelvikDefaults);
BENCHMARK (ZelvikWorstCase);
