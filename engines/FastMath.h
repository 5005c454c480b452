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

// 2^round (x) from t = x + 1.5 * 2^mantissaBits, whose low mantissa bits hold round (x): with the exponent
// bias added they shift into the exponent field, and the shifter's own bits shift out. No int conversion,
// so that loops over it vectorise.
template <typename Real, typename Bits, int mantissaBits, int bias>
inline Real powerOfTwoOfShifted (Real t) noexcept
{
    Bits bits;
    std::memcpy (&bits, &t, sizeof (bits));
    bits = (Bits) ((bits + (Bits) bias) << mantissaBits);
    Real scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return scale;
}

// 2^x for |x| <= 1000: relative error below 1e-8 (degree-7 Taylor polynomial of 2^f for |f| <= 0.5).
// Branch-free, for loops the compiler vectorises.
inline double exp2Double (double x) noexcept
{
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: the sum's low mantissa bits hold round (x)
    const double t = x + shifter;
    const double n = t - shifter;
    const double f = (x - n) * 0.69314718055994531;
    const double f2 = f * f;
    const double p = 1.0 + f + f2 * (0.5 + f * (1.0 / 6.0))
                   + f2 * f2 * ((1.0 / 24.0 + f * (1.0 / 120.0)) + f2 * (1.0 / 720.0 + f * (1.0 / 5040.0)));
    return p * powerOfTwoOfShifted<double, std::uint64_t, 52, 1023> (t);
}

// log2(x) for positive, finite, normal x: absolute error below 1e-10 (atanh series to the 11th power
// on a mantissa in [sqrt(1/2), sqrt(2))). Branch-free: the exponent becomes a double through 2^52 + e.
inline double log2Double (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    std::uint64_t exponentBits = (bits >> 52) | 0x4330000000000000ull;
    double e;
    std::memcpy (&e, &exponentBits, sizeof (e));
    e -= 4503599627370496.0 + 1023.0;
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy (&m, &bits, sizeof (m));
    const bool high = m > 1.4142135623730951;
    m = high ? m * 0.5 : m;
    e = high ? e + 1.0 : e;
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    const double series = s * (2.0 + s2 * (2.0 / 3.0 + s2 * (2.0 / 5.0 + s2 * (2.0 / 7.0 + s2 * (2.0 / 9.0 + s2 * (2.0 / 11.0))))));
    return e + series * 1.4426950408889634;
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

// sinf: absolute error below 1e-9 before rounding to float, for |x| <= 1e5 (a reduction by 2 pi in double,
// whose error grows with |x| to about 1e-11 at 1e5, then a degree-13 Taylor polynomial on -pi/2..pi/2);
// larger or non-finite arguments go to the library.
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

// The same ratio for a double or a vector of doubles (GCC's vector extensions), for callers that work lanes.
template <typename V>
inline void tanRatioOf (const V& x, V& numerator, V& denominator) noexcept
{
    const V z = x * x;
    numerator = x * (135135.0 + z * (-17325.0 + z * (378.0 - z)));
    denominator = 135135.0 + z * (-62370.0 + z * (3150.0 - 28.0 * z));
}

inline TanRatio tanRatio (float x) noexcept
{
    TanRatio r;
    tanRatioOf ((double) x, r.numerator, r.denominator);
    return r;
}

//==============================================================================
// Float forms without library fallbacks, for loops the compiler vectorises (SSE2). Callers keep the
// arguments inside the stated ranges, and take a scalar pass over the rare lanes outside them.
namespace fastmath
{
// powf (10, x) for |x| <= 300 and log10f for positive normal x, both from the double functions above.
inline float pow10VectorF (float x) noexcept { return (float) exp2Double ((double) x * 3.3219280948873623); }
inline float log10VectorF (float x) noexcept { return (float) (log2Double ((double) x) * 0.30102999566398120); }

// fastPow for positive normal x and |y| <= 7 (so that |y log2 x| stays below 1000): the same bits.
inline float powVectorF (float x, float y) noexcept { return (float) exp2Double ((double) y * log2Double ((double) x)); }

// sinf for |x| <= 1000, in float (four lanes per SSE vector): absolute error below 2e-7; for |x| <= 8 also
// below 4 ulp of the result near the sine's zeros, so that a power of it near 0 stays close (a three-part
// reduction by pi, then the degree-13 Taylor polynomial on -pi/2..pi/2).
inline float sinFloat (float x) noexcept
{
    constexpr float shifter = 12582912.0f; // 1.5 * 2^23: the sum rounds to an integer
    const float k = (x * 0.318309886f + shifter) - shifter;
    // pi in three parts; the first two have so few bits that k times them is exact.
    const float r = ((x - k * 3.140625f) - k * 9.67502593994140625e-4f) - k * 1.509957990978376432e-7f;
    const float r2 = r * r;
    const float p = r * (1.0f + r2 * (-1.0f / 6.0f + r2 * (1.0f / 120.0f + r2 * (-1.0f / 5040.0f + r2 * (1.0f / 362880.0f + r2 * (-1.0f / 39916800.0f + r2 * (1.0f / 6227020800.0f)))))));
    // An odd k flips the sign; half of it is then no integer.
    const float half = 0.5f * k;
    return (half + shifter) - shifter != half ? -p : p;
}

// 2^x for |x| <= 126, in float (four lanes per SSE vector): relative error below 2e-7 (an exact split
// into integer and fraction, then the degree-7 Taylor polynomial of 2^f for |f| <= 0.5).
inline float exp2Float (float x) noexcept
{
    constexpr float shifter = 12582912.0f; // 1.5 * 2^23: the sum's low mantissa bits hold round (x)
    const float t = x + shifter;
    const float f = (x - (t - shifter)) * 0.693147181f;
    const float p = 1.0f + f * (1.0f + f * (0.5f + f * (1.0f / 6.0f + f * (1.0f / 24.0f + f * (1.0f / 120.0f + f * (1.0f / 720.0f + f * (1.0f / 5040.0f)))))));
    return p * powerOfTwoOfShifted<float, std::uint32_t, 23, 127> (t);
}
} // namespace fastmath
