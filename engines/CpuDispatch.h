#pragma once

// The instruction set an engine's hot passes run on, chosen once at run time: a shipped plug-in cannot
// assume AVX. The AVX path is the same source compiled for 256-bit vectors without FMA, so both paths give
// the same results to the bit.

#include <atomic>
#include <optional>

// Whether engines carry an AVX copy of their hot passes: compilers that can target it function by function.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    #define HV_AVX_PATH 1
#else
    #define HV_AVX_PATH 0
#endif

// Compiles a function with everything it calls inlined, so that a copy built for AVX runs no SSE2 helpers.
#if defined(__GNUC__) || defined(__clang__)
    #define HV_FLATTEN __attribute__ ((flatten))
#else
    #define HV_FLATTEN
#endif

namespace cpu
{
enum class Path
{
    sse2,
    avx
};

namespace detail
{
    // -1 while no path is forced, otherwise the forced Path.
    inline std::atomic<int> forced { -1 };

    inline bool supportsAvx() noexcept
    {
#if HV_AVX_PATH
        // Also false when the operating system does not save the 256-bit registers. The init makes the
        // answer right even before the runtime's own constructors have run.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
#else
        return false;
#endif
    }
} // namespace detail

// The path engines take at prepare: the forced one if any, else AVX where the CPU and system support it.
inline Path chosenPath() noexcept
{
    const int forced = detail::forced.load (std::memory_order_relaxed);
    if (forced >= 0)
        return (Path) forced;
    return detail::supportsAvx() ? Path::avx : Path::sse2;
}

// Test hook: makes chosenPath return `path` (nullopt restores the CPU's own choice). Forcing AVX on a CPU
// without it would crash; tests check detail::supportsAvx first.
inline void forcePath (std::optional<Path> path) noexcept
{
    detail::forced.store (path ? (int) *path : -1, std::memory_order_relaxed);
}
} // namespace cpu
