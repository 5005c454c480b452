#include "engines/WistrelEngine.h"

#include "EngineBenchmark.h"

namespace
{
void WistrelDefaults (benchmark::State& state) { renderEngineBlocks<WistrelEngine> (state, {}); }

// Every optional stage on, both switches on, the strongest modulation.
void WistrelWorstCase (benchmark::State& state)
{
    renderEngineBlocks<WistrelEngine> (state, { { "warp", 1.0f }, { "mutation", 1.0f }, { "squeak", 1.0f }, { "twist", 1.0f },
                                                { "morph", 1.0f }, { "pinch", 1.0f }, { "scream", 1.0f }, { "respeak", 1.0f },
                                                { "feedback", 1.0f }, { "depth", 1.0f }, { "sweep", 1.0f }, { "squelch", 1.0f },
                                                { "jitter", 1.0f }, { "speed", 20.0f }, { "shape", 3.5f }, { "spread", 1.0f } });
}
// The worst case with a feedback time shorter than a run: every read depends on the run's own samples,
// so the stages go sample by sample.
void WistrelWorstCaseShortFeedback (benchmark::State& state)
{
    renderEngineBlocks<WistrelEngine> (state, { { "warp", 1.0f }, { "mutation", 1.0f }, { "squeak", 1.0f }, { "twist", 1.0f },
                                                { "morph", 1.0f }, { "pinch", 1.0f }, { "scream", 1.0f }, { "respeak", 1.0f },
                                                { "feedback", 1.0f }, { "depth", 1.0f }, { "sweep", 1.0f }, { "squelch", 1.0f },
                                                { "jitter", 1.0f }, { "speed", 20.0f }, { "shape", 3.5f }, { "spread", 1.0f },
                                                { "fbtime", 0.5f } });
}
} // namespace

BENCHMARK (WistrelDefaults);
BENCHMARK (WistrelWorstCase);
BENCHMARK (WistrelWorstCaseShortFeedback);
