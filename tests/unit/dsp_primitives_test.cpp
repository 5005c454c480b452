#include "engines/DspPrimitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

TEST (SoftSaturate, WorkedValuesAndSymmetry)
{
    EXPECT_NEAR (softSaturate (1.0f), 0.7777778f, 1e-7f);
    EXPECT_NEAR (softSaturate (0.5f), 0.4658120f, 1e-7f);
    EXPECT_FLOAT_EQ (softSaturate (3.0f), 1.0f);
    EXPECT_NEAR (softSaturate (10.0f), 1.0161290f, 1e-7f);
    EXPECT_EQ (softSaturate (10.0f), softSaturate (4.5f));
    for (float v : { 0.1f, 0.7f, 2.0f, 3.3f, 8.0f })
        EXPECT_EQ (softSaturate (-v), -softSaturate (v));
}

TEST (NoiseSource, FirstDrawsFromSeed1234)
{
    NoiseSource a (1234), b (1234);
    EXPECT_NEAR (a.uniform (-1.0f, 1.0f), -0.9440877f, 1e-7f);
    EXPECT_NEAR (a.uniform (-1.0f, 1.0f), 0.8747307f, 1e-7f);
    EXPECT_NEAR (a.uniform (-1.0f, 1.0f), -0.8606817f, 1e-7f);
    for (int i = 0; i < 3; ++i)
        b.uniform (-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        const float x = a.uniform (0.0f, 1.0f);
        EXPECT_EQ (x, b.uniform (0.0f, 1.0f));
        EXPECT_GE (x, 0.0f);
        EXPECT_LT (x, 1.0f);
    }
}

// The draws without a division give what the plain Lehmer step by % gives, from any 32-bit state,
// seeds above the modulus and the states whose draws are rejected included (a multiple of the
// modulus is no seed: it stays 0).
TEST (NoiseSource, SameDrawsAsTheStepByModulo)
{
    const auto referenceDraw = [] (std::uint32_t& state)
    {
        std::uint32_t r;
        do
        {
            state = (std::uint32_t) (((std::uint64_t) state * 48271u) % 2147483647u);
            r = state - 1u;
        } while (r >= 127u * (1u << 24));
        return (float) (r / 127u) * (1.0f / 16777216.0f);
    };

    std::vector<std::uint32_t> seeds { 1u, 2147483646u, 2147483648u, 4294967295u };
    for (std::uint64_t s = 12345u; s < 4294967296u; s += 1000003u)
        seeds.push_back ((std::uint32_t) s);

    for (std::uint32_t seed : seeds)
    {
        NoiseSource noise (seed);
        std::uint32_t state = seed;
        for (int i = 0; i < 50; ++i)
        {
            const float expected = referenceDraw (state);
            ASSERT_EQ (noise.uniform (0.0f, 1.0f), expected) << seed << " draw " << i;
            ASSERT_EQ (noise.state, state) << seed << " draw " << i;
        }
    }
}

TEST (DcBlocker, StepResponseDecays)
{
    DcBlocker dc;
    EXPECT_FLOAT_EQ (dc.process (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (dc.process (1.0f), 0.995f);
    EXPECT_FLOAT_EQ (dc.process (1.0f), 0.990025f);
    float y = 0.0f;
    for (int i = 0; i < 5000; ++i)
        y = dc.process (1.0f);
    EXPECT_LT (std::fabs (y), 1e-6f);
}

TEST (DelayBuffer, ClampsInterpolatesAndWraps)
{
    DelayBuffer d;
    d.resize (100);
    for (int i = 0; i < 250; ++i) // wraps the write position twice
        d.write ((float) i);

    EXPECT_FLOAT_EQ (d.read (1.0f), 249.0f);
    EXPECT_FLOAT_EQ (d.read (0.5f), d.read (1.0f));
    EXPECT_FLOAT_EQ (d.read (1.5f), 248.5f);
    EXPECT_FLOAT_EQ (d.read (200.0f), d.read (97.0f));
    EXPECT_FLOAT_EQ (d.read (std::nanf ("")), d.read (1.0f));
    EXPECT_FLOAT_EQ (d.read (-INFINITY), d.read (1.0f));
    EXPECT_FLOAT_EQ (d.read (INFINITY), d.read (97.0f));

    // A delay a hair above the write position wraps to a position that rounds up to the length itself.
    DelayBuffer echo;
    echo.resize (28800);
    for (int i = 0; i < 28805; ++i)
        echo.write ((float) i);
    EXPECT_EQ (echo.read (5.0001f), echo.read (5.0f));
    EXPECT_EQ (echo.read (5.0f), 28800.0f);
}

// clear zeroes only what was written since the last clear: every written sample must still go, whether
// the writes wrapped, filled the line, came through write or straight into the storage, or began where
// an engine moved the write position after a clear.
TEST (DelayBuffer, ClearSilencesEverythingWrittenSinceTheLastClear)
{
    struct Case { int startAt, viaWrite, viaRun; };
    for (const auto& c : { Case { 0, 5, 0 }, Case { 95, 10, 0 }, Case { 40, 100, 0 }, Case { 40, 250, 0 }, Case { 90, 0, 20 },
                           Case { 10, 0, 100 }, Case { 97, 4, 7 }, Case { 3, 60, 60 }, Case { 0, 0, 0 } })
    {
        SCOPED_TRACE (testing::Message() << c.startAt << " / " << c.viaWrite << " / " << c.viaRun);
        DelayBuffer d;
        d.resize (100);
        for (int round = 0; round < 2; ++round)
        {
            d.clear();
            d.writePos = c.startAt;
            for (int i = 0; i < c.viaWrite; ++i)
                d.write (1.0f + (float) i);
            int at = d.writePos;
            for (int i = 0; i < c.viaRun; ++i, at = (at + 1) % 100)
                d.buffer[(size_t) at] = -1.0f;
            d.wroteRun (c.viaRun, at);

            d.clear();
            EXPECT_TRUE (std::all_of (d.buffer.begin(), d.buffer.end(), [] (float x) { return x == 0.0f; })) << "round " << round;
        }
    }
}

TEST (DelayBuffer, NeverSizedReadsSilence)
{
    DelayBuffer d;
    d.write (1.0f);
    EXPECT_EQ (d.read (1.0f), 0.0f);
    EXPECT_EQ (d.read (1e9f), 0.0f);
}

TEST (TptSvf, CutoffClampAndSettling)
{
    auto run = [] (float fc, float fs)
    {
        TptSvf f;
        for (int i = 0; i < 64; ++i)
            f.process (i % 7 == 0 ? 1.0f : -0.3f, fc, 0.7f, fs);
        return f;
    };
    const auto low = run (5.0f, 48000.0f), low10 = run (10.0f, 48000.0f);
    EXPECT_EQ (low.s1, low10.s1);
    EXPECT_EQ (low.lp, low10.lp);
    const auto high = run (30000.0f, 48000.0f), high21600 = run (21600.0f, 48000.0f);
    EXPECT_EQ (high.s2, high21600.s2);
    EXPECT_EQ (high.hp, high21600.hp);
    const auto nanCut = run (std::nanf (""), 48000.0f);
    EXPECT_EQ (nanCut.lp, low10.lp);

    TptSvf f;
    for (int i = 0; i < 20000; ++i)
        f.process (0.8f, 1000.0f, 2.0f, 48000.0f);
    EXPECT_NEAR (f.lp, 0.8f, 1e-5f);
    EXPECT_NEAR (f.bp, 0.0f, 1e-5f);
    EXPECT_NEAR (f.hp, 0.0f, 1e-5f);
}

//==============================================================================
// The inline maths against the double-precision functions over the whole ranges their comments state.

namespace
{
// Largest error of approx against exact over n points spread evenly across lo..hi, relative to the exact
// value, or absolute where the stated bound is absolute.
enum class ErrorOf
{
    relative,
    absolute
};

template <typename Approx, typename Exact>
double worstError (ErrorOf kind, Approx approx, Exact exact, double lo, double hi, int n = 200001)
{
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = lo + (hi - lo) * i / (n - 1);
        const double reference = exact (x), error = std::fabs ((double) approx (x) - reference);
        worst = std::max (worst, kind == ErrorOf::absolute ? error : error / std::max (std::fabs (reference), 1e-300));
    }
    return worst;
}

// Every positive normal float, from the smallest to the largest, in steps of 1.37 %.
std::vector<float> positiveNormalFloats()
{
    std::vector<float> xs;
    for (float x = std::numeric_limits<float>::min(); x < std::numeric_limits<float>::max() / 1.0137f; x *= 1.0137f)
        xs.push_back (x);
    xs.push_back (std::numeric_limits<float>::max());
    return xs;
}

// 6e-8 is half a float ulp relative: the approximations add nothing visible to the float rounding.
constexpr double halfUlp = 6.0e-8;

template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}
} // namespace

TEST (FastMath, DoubleKernelsHoldTheirBounds)
{
    EXPECT_LT (worstError (ErrorOf::relative, fastmath::exp2Double, [] (double x) { return std::exp2 (x); }, -1000.0, 1000.0), 1.0e-8);

    // The error depends on the mantissa only: all of it densely, then every exponent of a double.
    EXPECT_LT (worstError (ErrorOf::absolute, fastmath::log2Double, [] (double x) { return std::log2 (x); }, 0.5, 2.0), 1.0e-10);
    double log2Error = 0.0;
    for (double x = std::numeric_limits<double>::min(); x < std::numeric_limits<double>::max() / 1.37; x *= 1.37)
        log2Error = std::max (log2Error, std::fabs (fastmath::log2Double (x) - std::log2 (x)));
    EXPECT_LT (log2Error, 1.0e-10);
    EXPECT_EQ (fastmath::log2Double (std::numeric_limits<double>::min()), -1022.0);

    // The tangent ratio up to the highest filter cutoff (0.45 fs).
    const auto ratio = [] (double x)
    {
        const auto [numerator, denominator] = tanRatio ((float) x);
        return numerator / denominator;
    };
    EXPECT_LT (worstError (ErrorOf::relative, ratio, [] (double x) { return std::tan ((double) (float) x); }, 1.0e-4, 0.45 * 3.141592653589793), 4.0e-9);
}

// The float functions round their double-precision results once: within half a float ulp of the exact value.
TEST (FastMath, FloatFunctionsWithinHalfAnUlpOverTheirRanges)
{
    const auto exactOfFloat = [] (auto f) { return [f] (double x) { return f ((double) (float) x); }; };

    // Where 2^x and 10^x are normal floats; beyond, they overflow and underflow as the library does.
    EXPECT_LT (worstError (ErrorOf::relative, [] (double x) { return fastExp2 ((float) x); },
                           exactOfFloat ([] (double x) { return std::exp2 (x); }), -126.0, 127.99), halfUlp);
    EXPECT_LT (worstError (ErrorOf::relative, [] (double x) { return fastmath::pow10VectorF ((float) x); },
                           exactOfFloat ([] (double x) { return std::pow (10.0, x); }), -37.9, 38.5), halfUlp);
    EXPECT_LT (worstError (ErrorOf::absolute, [] (double x) { return fastSin ((float) x); },
                           exactOfFloat ([] (double x) { return std::sin (x); }), -1.0e5, 1.0e5, 2000001), halfUlp);

    double log10Error = 0.0, powError = 0.0;
    for (const float x : positiveNormalFloats())
    {
        const double log10 = std::log10 ((double) x);
        log10Error = std::max (log10Error, std::fabs ((double) fastmath::log10VectorF (x) - log10) / std::max (std::fabs (log10), 1e-300));
        for (const float y : { -30.0f, -7.0f, -0.37f, 0.08f, 0.54f, 1.0f, 7.0f, 30.0f })
        {
            const double pow = std::pow ((double) x, (double) y);
            if (pow >= std::numeric_limits<float>::min() && pow <= std::numeric_limits<float>::max())
                powError = std::max (powError, std::fabs ((double) fastPow (x, y) - pow) / pow);
        }
    }
    EXPECT_LT (log10Error, halfUlp);
    EXPECT_LT (powError, halfUlp);
}

// The loop-friendly pow is fastPow without its fallback; the callers' scalar pass relies on the same bits.
TEST (FastMath, VectorPowMatchesFastPowBitForBit)
{
    int mismatches = 0;
    for (const float x : positiveNormalFloats())
        for (const float y : { -7.0f, -0.5f, 0.08f, 0.3f, 0.54f, 1.0f, 7.0f })
            if (! sameBits (fastmath::powVectorF (x, y), fastPow (x, y)) && mismatches++ < 5)
                ADD_FAILURE() << "at " << x << " ^ " << y;
    EXPECT_EQ (mismatches, 0);
}

// The float forms against the double-precision library over their whole input ranges. The sine's error
// near its zeros counts in ulp of the result: the pulse-shaped LFO raises it to a power below 1 there.
TEST (FastMath, FloatSineAndExp2StayWithinTheirBounds)
{
    double worstSine = 0.0, worstSineUlp = 0.0, worstExp2 = 0.0;
    for (float x = -1000.0f; x <= 1000.0f; x += std::fabs (x) < 8.0f ? 1.0e-4f : 3.7e-3f)
    {
        const double exact = std::sin ((double) x), error = std::fabs ((double) fastmath::sinFloat (x) - exact);
        worstSine = std::max (worstSine, error);
        if (std::fabs (x) <= 8.0f && std::fabs (exact) < 1.0e-2)
            worstSineUlp = std::max (worstSineUlp, error / (double) (std::nextafter ((float) std::fabs (exact), 1.0f) - (float) std::fabs (exact)));
    }
    for (float x : { 0.0f, 3.1415927f, 6.2831855f, -3.1415927f, 1.5707964f, 999.0f })
        worstSine = std::max (worstSine, std::fabs ((double) fastmath::sinFloat (x) - std::sin ((double) x)));
    for (float x = -126.0f; x <= 126.0f; x += 0.001237f)
        worstExp2 = std::max (worstExp2, std::fabs ((double) fastmath::exp2Float (x) / std::exp2 ((double) x) - 1.0));
    for (float x : { -126.0f, 126.0f, -0.5f, 0.5f, 0.0f })
        worstExp2 = std::max (worstExp2, std::fabs ((double) fastmath::exp2Float (x) / std::exp2 ((double) x) - 1.0));
    EXPECT_LT (worstSine, 2.0e-7);
    EXPECT_LT (worstSineUlp, 4.0);
    EXPECT_LT (worstExp2, 2.0e-7);
    EXPECT_EQ (fastmath::sinFloat (0.0f), 0.0f);
}

TEST (FastMath, OutsideTheirRangesTheyFollowTheLibrary)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float x : { nan, inf, -inf, 2000.0f, -2000.0f })
    {
        EXPECT_EQ (std::isnan (fastExp2 (x)), std::isnan (std::exp2 (x))) << x;
        EXPECT_EQ (std::isnan (fastSin (x)), std::isnan (std::sin (x))) << x;
        if (! std::isnan (x))
        {
            EXPECT_EQ (fastExp2 (x), std::exp2 (x)) << x;
        }
    }
    EXPECT_EQ (fastExp2 (200.0f), inf); // overflows like exp2f
    EXPECT_EQ (fastExp2 (-200.0f), 0.0f);
    EXPECT_EQ (fastPow (0.0f, 0.5f), 0.0f);
}
