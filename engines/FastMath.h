#pragma once

// Inline replacements for the single-precision library functions on the engines' per-sample paths.
// Each is evaluated in double precision, so its error stays below the float result's own rounding
// (glibc's float functions are within about 1 ulp); outside the stated ranges they fall back to the library.
// Measured here, glibc's float functions were faster than a maintained vector library's scalar entries.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace fastmath
{
// Rounds to the nearest integer (ties to even) without a library call; |x| < 2^51.
inline double roundToInteger (double x) noexcept
{
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52
    return (x + shifter) - shifter;
}

inline double powerOfTwo (int n) noexcept // 2^n for -1022 <= n <= 1023
{
    const auto bits = (std::uint64_t) (n + 1023) << 52;
    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

// 2^x for |x| <= 1000: relative error below 1e-8 (degree-7 Taylor polynomial of 2^f for |f| <= 0.5).
inline double exp2Double (double x) noexcept
{
    const double n = roundToInteger (x);
    const double f = (x - n) * 0.69314718055994531;
    const double f2 = f * f;
    const double p = 1.0 + f + f2 * (0.5 + f * (1.0 / 6.0))
                   + f2 * f2 * ((1.0 / 24.0 + f * (1.0 / 120.0)) + f2 * (1.0 / 720.0 + f * (1.0 / 5040.0)));
    return p * powerOfTwo ((int) n);
}

// log2(x) for positive, finite, normal x: absolute error below 1e-10 (atanh series to the 11th power
// on a mantissa in [sqrt(1/2), sqrt(2))).
inline double log2Double (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    int e = (int) ((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy (&m, &bits, sizeof (m));
    if (m > 1.4142135623730951)
    {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    const double series = s * (2.0 + s2 * (2.0 / 3.0 + s2 * (2.0 / 5.0 + s2 * (2.0 / 7.0 + s2 * (2.0 / 9.0 + s2 * (2.0 / 11.0))))));
    return (double) e + series * 1.4426950408889634;
}

inline bool isPositiveNormal (float x) noexcept { return x >= 1.1754944e-38f && x <= 3.4028235e38f; }
} // namespace fastmath

// exp2f: relative error below 1e-8 before rounding to float, for |x| <= 1000 (NaN passes through).
inline float fastExp2 (float x) noexcept
{
    if (! (std::fabs (x) <= 1000.0f))
        return std::exp2 (x);
    return (float) fastmath::exp2Double ((double) x);
}

// powf (10, x): relative error below 1e-8 before rounding to float, for |x| <= 300.
inline float fastPow10 (float x) noexcept
{
    if (! (std::fabs (x) <= 300.0f))
        return std::pow (10.0f, x);
    return (float) fastmath::exp2Double ((double) x * 3.3219280948873623);
}

// log10f: absolute error below 1e-10 for positive normal x; the library handles the rest.
inline float fastLog10 (float x) noexcept
{
    if (! fastmath::isPositiveNormal (x))
        return std::log10 (x);
    return (float) (fastmath::log2Double ((double) x) * 0.30102999566398120);
}

// powf (x, y) for positive normal x and |y log2 x| <= 1000: relative error below 2e-8 before rounding.
inline float fastPow (float x, float y) noexcept
{
    if (! fastmath::isPositiveNormal (x) || ! (std::fabs (y) <= 1000.0f))
        return std::pow (x, y);
    const double exponent = (double) y * fastmath::log2Double ((double) x);
    if (! (std::fabs (exponent) <= 1000.0))
        return std::pow (x, y);
    return (float) fastmath::exp2Double (exponent);
}

// sinf: absolute error below 1e-9 for |x| <= 1e5 (exact reduction by 2 pi in double, then a degree-13
// Taylor polynomial on -pi/2..pi/2); larger or non-finite arguments go to the library.
inline bool inFastSinRange (float x) noexcept { return std::fabs (x) <= 1.0e5f; }

// fastSin without its library fallback, so that loops over it vectorise; callers check the range first.
inline float fastSinInRange (float x) noexcept
{
    constexpr double twoPi = 6.283185307179586477, pi = 3.141592653589793238, halfPi = 1.570796326794896619;
    double r = (double) x - fastmath::roundToInteger ((double) x * (1.0 / twoPi)) * twoPi;
    r = r > halfPi ? pi - r : (r < -halfPi ? -pi - r : r);
    // Estrin's scheme: the sine sits on the engines' critical paths, so latency counts more than operations.
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const double p = (1.0 - r2 * (1.0 / 6.0)) + r4 * (1.0 / 120.0 - r2 * (1.0 / 5040.0))
                   + r8 * ((1.0 / 362880.0 - r2 * (1.0 / 39916800.0)) + r4 * (1.0 / 6227020800.0));
    return (float) (r * p);
}

inline float fastSin (float x) noexcept { return inFastSinRange (x) ? fastSinInRange (x) : std::sin (x); }

// tan(x) as the ratio numerator / denominator for 0 <= x <= 0.45 pi: relative error of the ratio below
// 4e-9 (the continued fraction of tan truncated to a degree-7 / degree-6 rational, in double).
// Callers fold the division into their own, so a filter pays one division for both.
struct TanRatio
{
    double numerator, denominator;
};

inline TanRatio tanRatio (float x) noexcept
{
    const double xd = x, z = xd * xd;
    return { xd * (135135.0 + z * (-17325.0 + z * (378.0 - z))),
             135135.0 + z * (-62370.0 + z * (3150.0 - 28.0 * z)) };
}
