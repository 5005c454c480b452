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
#include <type_traits>
#include <utility>
#include <vector>

// The instruction-set paths harnessed engines have run since the last reset, as bits 1 << cpu::Path.
inline std::atomic<int> harnessPathsRun { 0 };

template <typename Engine, typename = void>
struct ReportsItsPath : std::false_type
{
};

template <typename Engine>
struct ReportsItsPath<Engine, std::void_t<decltype (std::declval<const Engine&>().pathInUse())>> : std::true_type
{
};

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
            processBlock (left.data() + start, right.data() + start, n);
        }
    }

    void processBlock (float* left, float* right, int numSamples)
    {
        engine.process (left, right, numSamples);
        if constexpr (ReportsItsPath<Engine>::value)
            harnessPathsRun.fetch_or (1 << (int) engine.pathInUse(), std::memory_order_relaxed);
    }
};

// render() once with the SSE2 path forced and once with the AVX path forced (an engine picks its path when
// prepared, so render must prepare its own); the CPU's own choice comes back after. Returns { sse2, avx }.
// Throws when render's harnesses ran any path but the forced one: a dispatch that ignores the force would
// otherwise compare a path with itself.
template <typename Render>
auto renderOnEachPath (Render&& render)
{
    struct RestoreChoice
    {
        ~RestoreChoice() { cpu::forcePath (std::nullopt); }
    } restore;

    const auto renderOn = [&render] (cpu::Path path)
    {
        cpu::forcePath (path);
        harnessPathsRun.store (0);
        auto out = render();
        if (harnessPathsRun.exchange (0) != 1 << (int) path)
            throw std::runtime_error (std::string ("the engine did not run only the forced ")
                                      + (path == cpu::Path::avx ? "AVX" : "SSE2") + " path");
        return out;
    };

    auto sse2 = renderOn (cpu::Path::sse2);
    auto avx = renderOn (cpu::Path::avx);
    return std::pair { std::move (sse2), std::move (avx) };
}
