#include "engines/DspPrimitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
// The inline maths against the double-precision functions over the ranges the engines use.

namespace
{
// Largest relative error of approx against exact over n points spread evenly across lo..hi.
template <typename Approx, typename Exact>
double worstRelativeError (Approx approx, Exact exact, double lo, double hi, int n = 200001)
{
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float x = (float) (lo + (hi - lo) * i / (n - 1));
        const double reference = exact ((double) x);
        worst = std::max (worst, std::fabs ((double) approx (x) - reference) / std::max (std::fabs (reference), 1e-30));
    }
    return worst;
}
} // namespace

TEST (FastMath, WithinFloatRoundingOfTheDoubleFunctions)
{
    // 6e-8 is half a float ulp relative: the approximations add nothing visible to the float rounding.
    constexpr double halfUlp = 6.0e-8;
    EXPECT_LT (worstRelativeError ([] (float x) { return fastExp2 (x); }, [] (double x) { return std::exp2 (x); }, -40.0, 40.0), halfUlp);
    EXPECT_LT (worstRelativeError ([] (float x) { return fastPow10 (x); }, [] (double x) { return std::pow (10.0, x); }, -30.0, 30.0), halfUlp);
    EXPECT_LT (worstRelativeError ([] (float x) { return fastPow (x, 0.37f); }, [] (double x) { return std::pow (x, (double) 0.37f); }, 1e-6, 1.0), halfUlp);
    // Absolute errors where the function crosses zero.
    EXPECT_LT (worstRelativeError ([] (float x) { return fastLog10 (x); }, [] (double x) { return std::log10 (x); }, 1e-9, 1.0e3), halfUlp);
    double sinError = 0.0;
    for (int i = 0; i <= 200000; ++i)
    {
        const float x = (float) (-200.0 + 400.0 * i / 200000.0);
        sinError = std::max (sinError, std::fabs ((double) fastSin (x) - std::sin ((double) x)));
    }
    EXPECT_LT (sinError, halfUlp);

    // The tangent ratio before any rounding to float, up to the highest filter cutoff (0.45 fs).
    double tanError = 0.0;
    for (int i = 1; i <= 200000; ++i)
    {
        const float x = (float) (0.45 * 3.141592653589793 * i / 200000.0);
        const auto [numerator, denominator] = tanRatio (x);
        tanError = std::max (tanError, std::fabs (numerator / denominator / std::tan ((double) x) - 1.0));
    }
    EXPECT_LT (tanError, 4.0e-9);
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
    EXPECT_EQ (fastLog10 (0.0f), -inf);
    EXPECT_TRUE (std::isnan (fastLog10 (-1.0f)));
    EXPECT_EQ (fastPow (0.0f, 0.5f), 0.0f);
}
