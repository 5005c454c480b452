#include "engines/DspPrimitives.h"

#include <gtest/gtest.h>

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
