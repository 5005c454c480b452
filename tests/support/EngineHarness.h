#pragma once

// Test and benchmark support: an engine bound to local parameter atomics, driven block by block.

#include "engines/CpuDispatch.h"
#include "engines/EngineBase.h"
#include "hosting/TestSignals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

template <typename Engine>
struct EngineHarness
{
    Engine engine;
    std::array<std::atomic<float>, numEngineParams> values;

    EngineHarness()
    {
        const auto& specs = Engine::getParamSpecs();
        engine.params.clear();
        for (int r = 0; r < numEngineParams; ++r)
        {
            values[(size_t) r].store (specs[(size_t) r].defaultValue);
            engine.params.push_back (&values[(size_t) r]);
        }
    }

    // Sets a parameter in real units by its ID; throws on an unknown ID so a typo fails the test.
    void set (const char* id, float value)
    {
        const int row = findParamRow (Engine::getParamSpecs(), id);
        if (row < 0)
            throw std::invalid_argument (std::string ("unknown parameter ") + id);
        values[(size_t) row].store (value);
    }

    float get (const char* id) const { return values[(size_t) findParamRow (Engine::getParamSpecs(), id)].load(); }

    // Processes the buffers in place in blocks of blockSize samples.
    void process (std::vector<float>& left, std::vector<float>& right, int blockSize)
    {
        const int total = (int) left.size();
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            engine.process (left.data() + start, right.data() + start, n);
        }
    }
};

// render() once with the SSE2 path forced and once with the AVX path forced (an engine picks its path when
// prepared, so render must prepare its own); the CPU's own choice comes back after. Returns { sse2, avx }.
template <typename Render>
auto renderOnEachPath (Render&& render)
{
    struct RestoreChoice
    {
        ~RestoreChoice() { cpu::forcePath (std::nullopt); }
    } restore;

    cpu::forcePath (cpu::Path::sse2);
    auto sse2 = render();
    cpu::forcePath (cpu::Path::avx);
    auto avx = render();
    return std::pair { std::move (sse2), std::move (avx) };
}
