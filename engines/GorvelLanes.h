#pragma once

// The bottle-resonance engine's vector-lane helpers (GCC's vector extensions): the same operations on one
// sample or on W at a time, so that the SSE2 path (W = 2 or 4), the AVX path (W = 4 or 8) and a run's
// scalar rest give the same results to the bit.

#include "engines/CpuDispatch.h"
#include "engines/GorvelEngine.h"

#include <cstring>

namespace lanes
{
constexpr float twoPi = 6.2831855f;

// softSaturate in place on a vector of floats (GCC's vector extensions, __m128 included) with
// softSaturateVector's operations: the clamp as max then min (maxps and minps keep their second operand where
// either is NaN, so a NaN passes through as softSaturate's selects let it), which compiles to two
// instructions. In place, because a function compiled without AVX must not return an AVX vector.
template <typename F>
[[gnu::always_inline]] inline void softSaturateLanes (F& v) noexcept
{
    const F low = F {} - 4.5f, high = F {} + 4.5f;
    F u = low > v ? low : v;
    u = high < u ? high : u;
    const F u2 = u * u;
    v = u * (u2 + 27.0f) / (9.0f * u2 + 27.0f);
}

// Vectors of W doubles or floats (GCC's vector extensions): one formula for every width the two paths use and
// for single samples (W = 1), each lane computed with the same operations in the same order.
template <int W>
struct Lanes
{
    typedef double Doubles __attribute__ ((vector_size (8 * W)));
    typedef float Floats __attribute__ ((vector_size (4 * W)));

    // By reference: eight floats are an AVX vector, which a function compiled without AVX must not return.
    static void load (Floats& f, const float* p) noexcept { std::memcpy (&f, p, sizeof (f)); }
    static void store (float* p, const Floats& f) noexcept { std::memcpy (p, &f, sizeof (f)); }
};

// fastSin of twoPi * turns[i .. i + W - 1]: fastSinInRange's operations on W lanes, or fastSin itself for
// a group with an argument outside its polynomial range.
template <int W>
[[gnu::always_inline]] inline void sinOfTurnsAt (const float* turns, float* out, int i) noexcept
{
    using L = Lanes<W>;
    typename L::Floats a;
    L::load (a, turns + i);
    a = twoPi * a;
    bool inRange = true;
    for (int l = 0; l < W; ++l)
        inRange &= inFastSinRange (a[l]);
    if (! inRange)
    {
        for (int l = 0; l < W; ++l)
            out[i + l] = fastSin (a[l]);
        return;
    }

    constexpr double tau = 6.283185307179586477, pi = 3.141592653589793238, halfPi = 1.570796326794896619;
    constexpr double shifter = 6755399441055744.0;
    const typename L::Doubles x = __builtin_convertvector (a, typename L::Doubles);
    typename L::Doubles r = x - ((x * (1.0 / tau) + shifter) - shifter) * tau;
    r = r > halfPi ? pi - r : (r < -halfPi ? -pi - r : r);
    const typename L::Doubles r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const typename L::Doubles p = (1.0 - r2 * (1.0 / 6.0)) + r4 * (1.0 / 120.0 - r2 * (1.0 / 5040.0))
                                + r8 * ((1.0 / 362880.0 - r2 * (1.0 / 39916800.0)) + r4 * (1.0 / 6227020800.0));
    L::store (out + i, __builtin_convertvector (r * p, typename L::Floats));
}

template <int W>
[[gnu::always_inline]] inline void sinOfTurnsLoop (const float* turns, float* out, int from, int n) noexcept
{
    int i = from;
    for (; i + W <= n; i += W)
        sinOfTurnsAt<W> (turns, out, i);
    for (; i < n; ++i)
        sinOfTurnsAt<1> (turns, out, i);
}

#if HV_AVX_PATH
inline __attribute__ ((target ("avx"))) void sinOfTurnsAvx (const float* turns, float* out, int from, int n) noexcept
{
    sinOfTurnsLoop<4> (turns, out, from, n);
}
#endif

// fastSin of twoPi * turns[i] for a run.
inline void sinOfTurns (const float* turns, float* out, int from, int n, bool avx) noexcept
{
#if HV_AVX_PATH
    if (avx)
        return sinOfTurnsAvx (turns, out, from, n);
#endif
    (void) avx;
    sinOfTurnsLoop<2> (turns, out, from, n);
}

// A voice's five resonant filters: the three glass modes, the hollow filter and the whistle.
constexpr int numFilters = 5;
constexpr float filterDamping[numFilters] { 0.003f, 0.003f, 0.003f, 0.06f, 0.015f };

// svfCoefficients' double part for a voice's five filters from their tan arguments pi fc / fs, in lanes of V
// (double, or a vector of doubles, one sample a lane). One division serves all five: with p the product
// of the five denominators, each 1 / dj is 1 / p times the other four. The denominators D^2 + N (N + k D)
// lie within 5e8..2e11 for arguments up to 0.45 pi, so p (< 1e57) cannot overflow; each reciprocal is
// within 8 roundings (2e-15 relative) of the divided one, far below the float rounding of the results.
template <typename V>
struct FilterCoefficients
{
    V h[numFilters], gh[numFilters], g2h[numFilters];
};

template <typename V>
[[gnu::always_inline]] inline FilterCoefficients<V> filterCoefficients (const V (&x)[numFilters]) noexcept
{
    V n[numFilters], d[numFilters], den[numFilters];
    for (int j = 0; j < numFilters; ++j)
    {
        tanRatioOf (x[j], n[j], d[j]);
        den[j] = d[j] * d[j] + n[j] * (n[j] + (double) filterDamping[j] * d[j]);
    }

    const V p01 = den[0] * den[1], p23 = den[2] * den[3], p0123 = p01 * p23;
    const V r = 1.0 / (p0123 * den[4]);
    const V r0123 = den[4] * r, r01 = p23 * r0123, r23 = p01 * r0123;
    const V inverse[numFilters] { den[1] * r01, den[0] * r01, den[3] * r23, den[2] * r23, p0123 * r };

    FilterCoefficients<V> c;
    for (int j = 0; j < numFilters; ++j)
    {
        c.h[j] = d[j] * d[j] * inverse[j];
        c.gh[j] = n[j] * d[j] * inverse[j];
        c.g2h[j] = n[j] * n[j] * inverse[j];
    }
    return c;
}

// Where a voice's filter coefficients go: the bank's [4 i + filter] and the whistle's own rows.
struct FilterRows
{
    const float (*tanArg)[GorvelEngine::maxRunLength];
    float *bankH, *bankGh, *bankG2h;
    GorvelEngine::SvfRun& whistle;
};

// One coefficient of the four bank filters for samples i .. i + W - 1, from filter-major lanes to the
// bank's sample-major order.
template <int W>
[[gnu::always_inline]] inline void storeBank (float* bank, int i, const typename Lanes<W>::Floats (&f)[4]) noexcept
{
    using F = typename Lanes<W>::Floats;
    if constexpr (W == 8)
    {
        Lanes<4>::Floats low[4], high[4];
        for (int j = 0; j < 4; ++j)
        {
            low[j] = __builtin_shufflevector (f[j], f[j], 0, 1, 2, 3);
            high[j] = __builtin_shufflevector (f[j], f[j], 4, 5, 6, 7);
        }
        storeBank<4> (bank, i, low);
        storeBank<4> (bank, i + 4, high);
    }
    else if constexpr (W == 4)
    {
        const F t0 = __builtin_shufflevector (f[0], f[1], 0, 4, 1, 5), t1 = __builtin_shufflevector (f[2], f[3], 0, 4, 1, 5);
        const F t2 = __builtin_shufflevector (f[0], f[1], 2, 6, 3, 7), t3 = __builtin_shufflevector (f[2], f[3], 2, 6, 3, 7);
        Lanes<4>::store (bank + 4 * i, __builtin_shufflevector (t0, t1, 0, 1, 4, 5));
        Lanes<4>::store (bank + 4 * i + 4, __builtin_shufflevector (t0, t1, 2, 3, 6, 7));
        Lanes<4>::store (bank + 4 * i + 8, __builtin_shufflevector (t2, t3, 0, 1, 4, 5));
        Lanes<4>::store (bank + 4 * i + 12, __builtin_shufflevector (t2, t3, 2, 3, 6, 7));
    }
    else if constexpr (W == 2)
    {
        const auto t0 = __builtin_shufflevector (f[0], f[1], 0, 2, 1, 3), t1 = __builtin_shufflevector (f[2], f[3], 0, 2, 1, 3);
        Lanes<4>::store (bank + 4 * i, __builtin_shufflevector (t0, t1, 0, 1, 4, 5));
        Lanes<4>::store (bank + 4 * i + 4, __builtin_shufflevector (t0, t1, 2, 3, 6, 7));
    }
    else
    {
        for (int j = 0; j < 4; ++j)
            bank[4 * i + j] = f[j][0];
    }
}

template <int W>
[[gnu::always_inline]] inline void filterCoefficientsAt (const FilterRows& rows, int i) noexcept
{
    using L = Lanes<W>;
    typename L::Doubles x[numFilters];
    for (int j = 0; j < numFilters; ++j)
    {
        typename L::Floats f;
        L::load (f, rows.tanArg[j] + i);
        x[j] = __builtin_convertvector (f, typename L::Doubles);
    }
    const auto c = filterCoefficients (x);

    const auto put = [i] (const typename L::Doubles (&v)[numFilters], float* bank, float* whistle) noexcept
    {
        typename L::Floats f[4];
        for (int j = 0; j < 4; ++j)
            f[j] = __builtin_convertvector (v[j], typename L::Floats);
        storeBank<W> (bank, i, f);
        L::store (whistle + i, __builtin_convertvector (v[4], typename L::Floats));
    };
    put (c.h, rows.bankH, rows.whistle.h);
    put (c.gh, rows.bankGh, rows.whistle.gh);
    put (c.g2h, rows.bankG2h, rows.whistle.g2h);
}

// W samples at a time (with AVX two vectors of four, so that their divisions overlap), then single samples.
template <int W>
[[gnu::always_inline]] inline void filterCoefficientsLoop (const FilterRows& rows, int from, int n) noexcept
{
    int i = from;
    for (; i + W <= n; i += W)
        filterCoefficientsAt<W> (rows, i);
    for (; i < n; ++i)
        filterCoefficientsAt<1> (rows, i);
}

#if HV_AVX_PATH
inline __attribute__ ((target ("avx"))) void filterCoefficientsAvx (const FilterRows& rows, int from, int n) noexcept
{
    filterCoefficientsLoop<8> (rows, from, n);
}
#endif
} // namespace lanes
