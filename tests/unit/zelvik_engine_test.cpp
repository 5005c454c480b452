#include "engines/ZelvikEngine.h"

#include "engines/CpuDispatch.h"

#include "EngineHarness.h"
#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Harness = EngineHarness<ZelvikEngine>;
using Settings = std::vector<std::pair<const char*, float>>;

constexpr float saturationPeak = 1.0161290f;
constexpr double pi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left, right;
};

Stereo noisePair (int numSamples, float amplitude)
{
    return { testNoise (numSamples, amplitude, 11), testNoise (numSamples, amplitude, 23) };
}

void apply (Harness& h, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        h.set (id, value);
}

// Renders a signal through a freshly prepared engine.
Stereo render (const Settings& settings, Stereo signal, float sampleRate = 44100.0f, int blockSize = 512)
{
    Harness h;
    apply (h, settings);
    h.engine.prepare (sampleRate, blockSize);
    h.process (signal.left, signal.right, blockSize);
    return signal;
}

// Loud enough, without the clip stage, to drive the shaper beyond a -20 dB ceiling.
const Settings loudIntoLowCeiling { { "input", 24.0f }, { "clip", 0.0f }, { "ceiling", -20.0f } };

// The smoothed row array at the defaults, for driving one channel's stages directly.
std::vector<float> defaultRows (const Settings& changes = {})
{
    const auto& specs = ZelvikEngine::getParamSpecs();
    std::vector<float> sm;
    for (const auto& spec : specs)
        sm.push_back (spec.kind == ParamKind::decibels ? std::pow (10.0f, spec.defaultValue * 0.05f) : spec.defaultValue);
    sm[ParamRow::input] = 1.0f;
    for (const auto& [id, value] : changes)
        sm[(size_t) findParamRow (specs, id)] = value;
    return sm;
}

ZelvikEngine::Coefficients coefficientsAt (float fs)
{
    ZelvikEngine::Coefficients c;
    c.setSampleRate (fs);
    c.lowCut = onePoleCorner (10.0f, fs);
    return c;
}

// Runs the tone stage (with the LFO at 0), or the shaper, over a signal in place, a run at a time, the rows at
// rest; the right channel takes the same signal and must give the same result.
void filterSignal (std::vector<float>& x, const std::vector<float>& sm, bool scream, const ZelvikEngine::Coefficients& c,
                   bool shaper = false)
{
    ZelvikEngine::Channel channels[2];
    ZelvikEngine::RunRows rows;
    const float zero[ZelvikEngine::maxRun] {};
    const float* const lfo[2] { zero, zero };
    auto right = x;
    for (size_t start = 0; start < x.size(); start += ZelvikEngine::maxRun)
    {
        const int n = (int) std::min (x.size() - start, (size_t) ZelvikEngine::maxRun);
        rows.fill ({ sm.data(), 0 }, n);
        std::fill (rows.lowCut, rows.lowCut + n, c.lowCut);
        float* const both[2] { x.data() + start, right.data() + start };
        if (shaper)
            ZelvikEngine::processShaper (channels, both, n, rows, scream, c);
        else
            ZelvikEngine::processFilter (channels, both, n, rows, lfo, scream, c);
    }
    EXPECT_EQ (right, x);
}

// Magnitude of one frequency in x from sample `from` on (a single-bin DFT).
double magnitudeAt (const std::vector<float>& x, size_t from, double frequency, double fs)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double w = 2.0 * pi * frequency * (double) i / fs;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) (x.size() - from);
}
} // namespace

//==============================================================================
// The compressor's curve: the worked numbers of the design.

TEST (ZelvikGainComputer, WorkedThresholdSlopeAndMakeUp)
{
    struct Case
    {
        float squash, zelvik, pressure, lfo;
        float threshold, slope, makeUp;
    };
    const Case cases[] {
        { 0.4f, 0.35f, 0.3f, 0.0f, -15.75f, 0.881f, 3.37f },    // defaults
        { 0.4f, 0.35f, 0.3f, 1.0f, -12.15f, 0.881f, 2.42f },    // the LFO moves the threshold by 3.6 dB
        { 0.4f, 0.35f, 0.3f, -1.0f, -19.35f, 0.881f, 4.32f },
        { 1.0f, 1.0f, 0.0f, 0.0f, -36.0f, 20.0f / 21.0f, 9.43f },
        { 0.0f, 0.0f, 0.3f, 0.0f, -3.0f, 0.0f, 0.0f },
        { 0.05f, 0.0f, 1.0f, 1.0f, 7.8f, 0.2857f, 0.0f },       // threshold above -3 dB: no make-up
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "squash " << c.squash << " zelvik " << c.zelvik << " lfo " << c.lfo);
        const auto g = ZelvikEngine::GainComputer::at (c.squash, c.zelvik, c.pressure, c.lfo);
        EXPECT_NEAR (g.threshold, c.threshold, 1e-4f);
        EXPECT_NEAR (g.slope, c.slope, 5e-4f);
        EXPECT_NEAR (g.makeUp, c.makeUp, 5e-3f);
    }
}

TEST (ZelvikGainComputer, SoftKneeIsContinuousAndZeroSlopeNeverReduces)
{
    const auto g = ZelvikEngine::GainComputer::at (0.4f, 0.35f, 0.3f, 0.0f);
    const float t = g.threshold;
    EXPECT_EQ (g.reduction (t - 3.0f), 0.0f);
    EXPECT_EQ (g.reduction (t - 40.0f), 0.0f);
    EXPECT_NEAR (g.reduction (t), 0.75f * g.slope, 1e-5f);
    EXPECT_NEAR (g.reduction (t + 3.0f), 3.0f * g.slope, 1e-4f);
    EXPECT_NEAR (g.reduction (t + 3.001f), 3.001f * g.slope, 1e-4f);
    EXPECT_NEAR (g.reduction (t + 20.0f), 20.0f * g.slope, 1e-4f);

    const auto flat = ZelvikEngine::GainComputer::at (0.0f, 0.0f, 0.3f, 0.7f);
    for (float level : { -90.0f, -3.0f, 0.0f, 24.0f, 60.0f })
        EXPECT_EQ (flat.reduction (level), 0.0f);
}

TEST (ZelvikEngine, SquashAndZelvikAtZeroNeverReduce)
{
    Harness h;
    apply (h, { { "squash", 0.0f }, { "zelvik", 0.0f }, { "input", 24.0f } });
    h.engine.prepare (48000.0, 512);
    auto s = noisePair (48128, 1.0f);
    for (int start = 0; start < 48128; start += 512)
    {
        h.engine.process (s.left.data() + start, s.right.data() + start, 512);
        EXPECT_EQ (h.engine.telemetry.levels[2].load(), 1.0f);
    }

    // Trace B carries the reduction; without any it is the LFO times pressure, as trace A is the LFO times depth.
    const auto& t = h.engine.telemetry;
    for (int k = 0; k < t.traceWritePos; ++k)
        EXPECT_NEAR (t.traceB[k], t.traceA[k] * 0.3f / 0.4f, 1e-6f);
}

//==============================================================================
// Tone stage, shaper and limiter pieces.

TEST (ZelvikEngine, DampingFollowsResonanceAndScream)
{
    EXPECT_FLOAT_EQ (ZelvikEngine::dampingFor (0.0f, false), 2.0f);
    EXPECT_NEAR (ZelvikEngine::dampingFor (1.0f, false), 0.0694f, 1e-4f); // capped at 0.985
    EXPECT_NEAR (ZelvikEngine::dampingFor (0.3f, true), 0.0988f, 1e-4f);  // scream holds at least 0.97
    EXPECT_FLOAT_EQ (ZelvikEngine::dampingFor (0.98f, true), ZelvikEngine::dampingFor (0.98f, false));
}

TEST (ZelvikEngine, BandpassBlendsLowBandAndHighPass)
{
    struct Case
    {
        float blend;
        float low, mid, high; // expected gains at 100 Hz, 1 kHz, 10 kHz
    };
    // At k = 2 the scaled band-pass is broad and peaks at 1.6 at the cutoff; 10 kHz is warped towards Nyquist.
    const Case cases[] { { 0.0f, 1.0f, 0.5f, 0.01f }, { 0.5f, 0.31f, 1.6f, 0.27f }, { 1.0f, 0.01f, 0.5f, 1.0f } };
    const float fs = 48000.0f;
    const auto c = coefficientsAt (fs);

    for (const auto& tc : cases)
    {
        const auto sm = defaultRows ({ { "meskdrive", 0.0f }, { "subdeep", 0.0f }, { "subbass", 0.0f }, { "squelch", 0.0f },
                                       { "resonance", 0.0f }, { "squeeze", 0.0f }, { "cutoff", 1000.0f }, { "bandpass", tc.blend } });
        const float expected[] { tc.low, tc.mid, tc.high };
        const float frequencies[] { 100.0f, 1000.0f, 10000.0f };
        for (int f = 0; f < 3; ++f)
        {
            auto x = testSine (24000, frequencies[f], fs, 0.01f);
            filterSignal (x, sm, false, c);
            const double gain = magnitudeAt (x, 12000, frequencies[f], fs) / 0.01;
            SCOPED_TRACE (testing::Message() << "blend " << tc.blend << " at " << frequencies[f] << " Hz");
            EXPECT_NEAR (gain, expected[f], 0.1 * expected[f] + 0.01);
        }
    }
}

TEST (ZelvikEngine, SubOctaveAddsHalfTheFrequency)
{
    const float fs = 48000.0f;
    const auto c = coefficientsAt (fs);
    double sub[2];
    for (int on = 0; on < 2; ++on)
    {
        const auto sm = defaultRows ({ { "subdeep", on ? 1.0f : 0.0f }, { "subbass", 0.0f }, { "squelch", 0.0f }, { "cutoff", 20000.0f } });
        auto x = testSine (48000, 80.0f, fs, 0.5f);
        filterSignal (x, sm, false, c);
        sub[on] = magnitudeAt (x, 24000, 40.0, fs);
    }
    EXPECT_LT (sub[0], 0.01);
    EXPECT_GT (sub[1], 0.1);
}

// Each optional shaper stage is skipped entirely at an amount of 0.001 and runs just above it.
TEST (ZelvikEngine, ShaperStagesRunOnlyAboveOneThousandth)
{
    const auto c = coefficientsAt (44100.0f);
    const auto signal = testSine (4410, 220.0f, 44100.0f, 0.9f);
    const Settings off { { "zelvik", 0.0f }, { "juice", 0.0f }, { "morph", 0.0f }, { "clip", 0.0f } };

    auto shape = [&] (const char* id, float amount, bool scream)
    {
        auto changes = off;
        changes.push_back ({ id, amount });
        const auto sm = defaultRows (changes);
        auto out = signal;
        filterSignal (out, sm, scream, c, true);
        return out;
    };

    for (const char* id : { "zelvik", "juice", "morph", "clip" })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (shape (id, 0.001f, false), shape (id, 0.0f, false));
        EXPECT_NE (shape (id, 0.0011f, false), shape (id, 0.0f, false));
    }

    // Scream lifts the saturation stage from 0.6 to 0.8.
    const auto quiet = shape ("zelvik", 1.0f, false), loud = shape ("zelvik", 1.0f, true);
    float peakQuiet = 0.0f, peakLoud = 0.0f;
    for (size_t i = 2205; i < signal.size(); ++i)
    {
        peakQuiet = std::max (peakQuiet, std::fabs (quiet[i]));
        peakLoud = std::max (peakLoud, std::fabs (loud[i]));
    }
    EXPECT_NEAR (peakLoud / peakQuiet, 0.8f / 0.6f, 0.05f);
}

TEST (ZelvikLimiter, PullsPeakToCeilingAndRecoversTowardsOne)
{
    const float ceiling = std::pow (10.0f, -0.3f * 0.05f);
    const float recovery = onePoleTime (0.06f, 48000.0f);
    float gain = 1.0f;

    // Instant attack: a shaper peak of 2.0 leaves at the ceiling gain in the same sample.
    EXPECT_NEAR (2.0f * ZelvikEngine::limiterStep (gain, 2.0f, ceiling, recovery), 0.966f, 5e-4f);
    EXPECT_NEAR (2.0f * gain, ceiling, 1e-6f);

    // Recovery heads for 1, not for the (higher) target, with a 60 ms time constant.
    const float pulled = gain;
    ZelvikEngine::limiterStep (gain, 1.0f, ceiling, recovery);
    EXPECT_FLOAT_EQ (gain, pulled + (1.0f - pulled) * recovery);
    for (int i = 1; i < 2880; ++i)
        ZelvikEngine::limiterStep (gain, 0.1f, ceiling, recovery);
    EXPECT_NEAR (gain, 1.0f - (1.0f - pulled) * std::exp (-1.0f), 1e-3f);

    // Pulled back as soon as the target is lower again.
    ZelvikEngine::limiterStep (gain, 1.5f, ceiling, recovery);
    EXPECT_FLOAT_EQ (gain, ceiling / 1.5f);

    // A held peak stays at the ceiling: the recovery step never carries the gain past the target.
    for (int i = 0; i < 100; ++i)
        EXPECT_LE (1.5f * ZelvikEngine::limiterStep (gain, 1.5f, ceiling, recovery), ceiling);
}

TEST (ZelvikLimiter, HoldsTheWetPathAtTheCeiling)
{
    // Fully wet at 0 dB output: the limited wet signal never drives the output stage beyond lim x softSaturate (1).
    const float lim = 0.1f;
    const auto& loud = loudIntoLowCeiling;

    auto limited = render (loud, noisePair (44100, 1.0f));
    auto settingsOff = loud;
    settingsOff.push_back ({ "limiter", 0.0f });
    auto unlimited = render (settingsOff, noisePair (44100, 1.0f));

    float peakOn = 0.0f, peakOff = 0.0f;
    for (size_t i = 0; i < limited.left.size(); ++i)
    {
        peakOn = std::max ({ peakOn, std::fabs (limited.left[i]), std::fabs (limited.right[i]) });
        peakOff = std::max ({ peakOff, std::fabs (unlimited.left[i]), std::fabs (unlimited.right[i]) });
    }
    EXPECT_LE (peakOn, lim * softSaturate (1.001f));
    EXPECT_GT (peakOff, lim * softSaturate (1.2f));
}

TEST (ZelvikLimiter, SwitchedOffItsGainFreezes)
{
    Harness h;
    apply (h, loudIntoLowCeiling);
    h.engine.prepare (44100.0, 512);
    auto s = noisePair (4096, 1.0f);
    h.process (s.left, s.right, 512);
    const float held = h.engine.currentLimiterGain();
    ASSERT_LT (held, 0.9f);

    h.set ("limiter", 0.0f);
    for (float amplitude : { 1.0f, 0.0f })
    {
        auto t = noisePair (4096, amplitude);
        h.process (t.left, t.right, 512);
        EXPECT_EQ (h.engine.currentLimiterGain(), held);
    }

    // Switched on again, it resumes from the held value.
    h.set ("limiter", 1.0f);
    std::vector<float> l (1, 0.0f), r (1, 0.0f);
    h.engine.process (l.data(), r.data(), 1);
    EXPECT_FLOAT_EQ (h.engine.currentLimiterGain(), held + (1.0f - held) * onePoleTime (0.06f, 44100.0f));
}

//==============================================================================
// LFO, traces and stereo.

TEST (ZelvikEngine, LfoIsASineAndPulseSharpensIt)
{
    const float fs = 48000.0f, speed = 3.0f;
    const int points = 64;
    const Settings base { { "speed", speed }, { "depth", 0.4f }, { "pressure", 0.3f } };
    Harness sine, pulse;
    apply (sine, base);
    apply (pulse, base);
    pulse.set ("pulse", 1.0f);
    for (auto* h : { &sine, &pulse })
    {
        h->engine.prepare (fs, 256);
        std::vector<float> l (256 * points, 0.0f), r (256 * points, 0.0f);
        h->process (l, r, 256);
    }

    for (int k = 0; k < points; ++k)
    {
        const double phase = (double) (k + 1) * 256.0 * speed / fs;
        const float lfo = sine.engine.telemetry.traceA[k] / 0.4f;
        EXPECT_NEAR (lfo, std::sin (2.0 * pi * phase), 5e-3);
        // Silence is never compressed, so trace B is the LFO times pressure.
        EXPECT_NEAR (sine.engine.telemetry.traceB[k], lfo * 0.3f, 1e-6f);

        const float shaped = std::copysign (std::pow (std::fabs (lfo), 0.08f), lfo);
        EXPECT_NEAR (pulse.engine.telemetry.traceA[k] / 0.4f, shaped, 1e-5f);
    }
}

TEST (ZelvikEngine, SpreadZeroKeepsIdenticalChannelsIdentical)
{
    const Settings cases[] { {}, { { "scream", 1.0f }, { "pulse", 0.8f }, { "juice", 0.7f }, { "morph", 0.6f } } };
    for (const auto& settings : cases)
    {
        auto withSpread = settings;
        withSpread.push_back ({ "spread", 0.0f });
        const auto mono = testNoise (22050, 0.8f, 5);
        const auto out = render (withSpread, { mono, mono });
        EXPECT_EQ (out.left, out.right);

        withSpread.back().second = 1.0f;
        const auto spread = render (withSpread, { mono, mono });
        EXPECT_NE (spread.left, spread.right);
    }
}

//==============================================================================
// Robustness: loud noise through every corner of the parameter space stays finite and under the ceiling.

struct BoundCase
{
    const char* name;
    Settings settings;
};

class ZelvikBounded : public testing::TestWithParam<std::tuple<BoundCase, float>>
{
};

TEST_P (ZelvikBounded, LoudNoiseStaysFiniteAndUnderTheCeiling)
{
    const auto& [bc, fs] = GetParam();
    Harness h;
    h.set ("input", 24.0f);
    h.set ("output", 12.0f);
    apply (h, bc.settings);
    h.engine.prepare (fs, 512);

    const float lim = std::max (std::pow (10.0f, h.get ("ceiling") * 0.05f), 0.05f);
    const float bound = saturationPeak * lim * 1.000001f;
    const int total = std::max ((int) (fs * 0.25f), 24000);
    auto s = noisePair (total, 1.0f);

    // Blocks of 0, 1, odd, prepared and far longer than prepared sizes.
    const int sizes[] { 1, 0, 37, 512, 8192, 3 };
    for (int start = 0, n = 0; start < total; ++n)
    {
        const int size = std::min (sizes[n % 6], total - start);
        h.engine.process (s.left.data() + start, s.right.data() + start, size);
        start += size;
    }

    for (int i = 0; i < total; ++i)
    {
        ASSERT_TRUE (std::isfinite (s.left[(size_t) i]) && std::isfinite (s.right[(size_t) i])) << "sample " << i;
        ASSERT_LE (std::fabs (s.left[(size_t) i]), bound) << "sample " << i;
        ASSERT_LE (std::fabs (s.right[(size_t) i]), bound) << "sample " << i;
    }
    EXPECT_TRUE (std::isfinite (h.engine.telemetry.levels[2].load()));
}

const BoundCase boundCases[] {
    { "defaults", {} },
    { "stages_full", { { "zelvik", 1.0f }, { "juice", 1.0f }, { "morph", 1.0f }, { "clip", 1.0f }, { "punch", 1.0f } } },
    { "switches_on", { { "scream", 1.0f }, { "limiter", 1.0f }, { "resonance", 1.0f }, { "squeeze", 1.0f } } },
    { "limiter_off", { { "limiter", 0.0f }, { "squash", 1.0f }, { "zelvik", 1.0f }, { "subdeep", 1.0f }, { "subbass", 1.0f } } },
    { "modulation_full", { { "speed", 20.0f }, { "depth", 1.0f }, { "pressure", 1.0f }, { "pulse", 1.0f }, { "spread", 1.0f },
                           { "squelch", 1.0f }, { "meskdrive", 1.0f } } },
    { "low_extremes", { { "cutoff", 20.0f }, { "speed", 0.02f }, { "release", 5.0f }, { "lowcut", 10.0f }, { "ceiling", -24.0f } } },
    { "high_extremes", { { "cutoff", 20000.0f }, { "release", 500.0f }, { "lowcut", 400.0f }, { "bandpass", 1.0f }, { "ceiling", 0.0f } } },
    { "band_dry", { { "bandpass", 0.5f }, { "mix", 0.0f }, { "scream", 1.0f } } },
};

INSTANTIATE_TEST_SUITE_P (Corners, ZelvikBounded,
                          testing::Combine (testing::ValuesIn (boundCases), testing::Values (8000.0f, 44100.0f, 96000.0f, 384000.0f)),
                          [] (const auto& info)
                          { return std::string (std::get<0> (info.param).name) + "_" + std::to_string ((int) std::get<1> (info.param)); });

// A non-finite sample silences that one sample and resets the engine; the next sample runs from the reset state.
TEST (ZelvikEngine, NonFiniteInputSilencesOneSampleAndResets)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };
    // Two faults inside one run of the frame, the second two samples after the first.
    const int at[] { 700, 702 }, total = 2048;

    for (float value : bad)
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE (testing::Message() << value << " on channel " << channel);
            Harness h, reference;
            auto s = noisePair (total, 0.5f), r = s;
            for (int i : at)
                (channel == 0 ? s.left : s.right)[(size_t) i] = value;

            h.engine.prepare (44100.0, 512);
            h.process (s.left, s.right, 512);

            // The reference lives through the same samples with a silent one in place of each bad one, and
            // resets after each.
            reference.engine.prepare (44100.0, 512);
            int from = 0;
            for (int i : at)
            {
                r.left[(size_t) i] = r.right[(size_t) i] = 0.0f;
                reference.engine.process (r.left.data() + from, r.right.data() + from, i + 1 - from);
                reference.engine.reset();
                from = i + 1;
            }
            reference.engine.process (r.left.data() + from, r.right.data() + from, total - from);
            for (int i : at)
                r.left[(size_t) i] = r.right[(size_t) i] = 0.0f;

            for (int i : at)
            {
                EXPECT_EQ (s.left[(size_t) i], 0.0f);
                EXPECT_EQ (s.right[(size_t) i], 0.0f);
                EXPECT_EQ (h.engine.telemetry.scope[i], 0.0f);
            }
            EXPECT_EQ (s.left, r.left);
            EXPECT_EQ (s.right, r.right);
            EXPECT_TRUE (std::isfinite (h.engine.telemetry.levels[1].load()));
        }
}

TEST (ZelvikEngine, NonFiniteParametersKeepTheSoundFinite)
{
    Harness h;
    h.engine.prepare (44100.0, 512);
    for (float value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity() })
    {
        for (int r = 0; r < numEngineParams; ++r)
            h.values[(size_t) r].store (value);
        auto s = noisePair (2048, 1.0f);
        h.process (s.left, s.right, 512);
        for (size_t i = 0; i < s.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i]));
    }
}

// Before any prepare the engine runs at 44.1 kHz; a new rate in the middle of sound restarts cleanly,
// and even a nonsense rate of 0 leaves the engine sounding once it is prepared properly again.
TEST (ZelvikEngine, ProcessBeforePrepareAndRateChangesMidSound)
{
    Harness h;
    h.set ("input", 24.0f);
    const float bound = saturationPeak * std::pow (10.0f, -0.3f * 0.05f) * 1.000001f;
    const double unprepared = -1.0;
    for (double rate : { unprepared, 96000.0, 8000.0, 0.0, 384000.0, 44100.0 })
    {
        if (rate != unprepared)
            h.engine.prepare (rate, 64); // the engine ignores the block size: it gets 1000-sample blocks
        auto s = noisePair (8000, 1.0f);
        h.process (s.left, s.right, 1000);

        double energy = 0.0;
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << "rate " << rate;
            ASSERT_LE (std::max (std::fabs (s.left[i]), std::fabs (s.right[i])), bound) << "rate " << rate;
            energy += (double) s.left[i] * s.left[i];
        }
        if (rate != 0.0)
        {
            EXPECT_GT (energy / (double) s.left.size(), 1e-3) << "rate " << rate;
        }
    }
}

//==============================================================================
// Reset requests and the third level.

TEST (ZelvikEngine, PanicClearsTheSoundFromTheNextBlock)
{
    Harness panicked, reference, untouched;
    for (auto* h : { &panicked, &reference, &untouched })
    {
        h->set ("release", 500.0f);
        h->engine.prepare (44100.0, 512);
        auto s = noisePair (4096, 0.9f);
        h->process (s.left, s.right, 512);
    }

    panicked.engine.resetRequested.exchange (true);
    panicked.engine.resetRequested.exchange (true); // two requests, one reset
    reference.engine.reset();

    auto a = noisePair (1024, 0.1f), b = a, c = a;
    panicked.process (a.left, a.right, 512);
    reference.process (b.left, b.right, 512);
    untouched.process (c.left, c.right, 512);

    EXPECT_FALSE (panicked.engine.resetRequested.load());
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_NE (a.left, c.left); // the reset is audible: the compressor's memory of the loud part is gone
}

TEST (ZelvikEngine, EmptyBlockPublishesNoReductionAndConsumesAPanic)
{
    Harness h;
    apply (h, loudIntoLowCeiling);
    h.engine.prepare (44100.0, 512);
    auto s = noisePair (2048, 1.0f);
    h.process (s.left, s.right, 512);
    ASSERT_LT (h.engine.telemetry.levels[2].load(), 0.5f);
    ASSERT_LT (h.engine.currentLimiterGain(), 1.0f);

    h.engine.resetRequested.exchange (true);
    h.engine.process (s.left.data(), s.right.data(), 0);
    EXPECT_EQ (h.engine.telemetry.levels[2].load(), 1.0f);
    EXPECT_EQ (h.engine.telemetry.levels[0].load(), 0.0f);
    EXPECT_EQ (h.engine.telemetry.levels[1].load(), 0.0f);
    EXPECT_FALSE (h.engine.resetRequested.load());
    EXPECT_EQ (h.engine.currentLimiterGain(), 1.0f);
}

//==============================================================================
// The run passes' vectorisable forms of the shared maths give the very bits of the scalar forms.

namespace
{
template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}
} // namespace

TEST (ZelvikVectorForms, SaturatorOutputStageAndSplitFilterMatchBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> inputs { 0.0f, -0.0f, 4.5f, -4.5f, 4.5000005f, -4.5000005f, inf, -inf, nan, 1e-40f, -3.0f };
    for (float v = -10.0f; v <= 10.0f; v += 0.00731f)
        inputs.push_back (v);

    for (float v : inputs)
    {
        EXPECT_TRUE (sameBits (softSaturateVector (v), softSaturate (v))) << v;
        EXPECT_TRUE (sameBits (outputStageVector (0.3f * v, v, 0.7f, 1.2f, 0.9f), outputStage (0.3f * v, v, 0.7f, 1.2f, 0.9f))) << v;
        EXPECT_TRUE (sameBits (outputStageVector (v, -v, 1.0f, 0.5f, 0.01f), outputStage (v, -v, 1.0f, 0.5f, 0.01f))) << v;
    }

    // The filter's cutoff clamp (written as selects so that loops over it vectorise): below 10 Hz and NaN
    // act as 10 Hz, above 0.45 of the rate as 0.45 of the rate.
    const float fs = 44100.0f;
    for (float k : { 2.0f, 0.5f, 0.0694f })
    {
        TptSvf given, clamped;
        auto x = testNoise (4000, 1.0f, 5);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float cutoff = i % 97 == 0 ? nan : 5.0f * std::pow (1.003f, (float) i);
            given.process (x[i], cutoff, k, fs);
            clamped.process (x[i], cutoff >= 10.0f ? std::min (cutoff, 0.45f * fs) : 10.0f, k, fs);
            ASSERT_TRUE (sameBits (given.lp, clamped.lp) && sameBits (given.bp, clamped.bp) && sameBits (given.hp, clamped.hp))
                << "k " << k << " sample " << i;
        }
    }
}

//==============================================================================
// Golden output: guards the sound against accidental change. Regenerate deliberately with HV_REGENERATE_GOLDEN=1.

namespace
{
// Two seconds at 44.1 kHz: 110 Hz bursts every quarter second over a quiet noise bed, the right channel softer.
Stereo goldenSignal()
{
    const int n = 88200;
    auto tone = testSine (n, 110.0f, 44100.0f, 0.8f);
    auto bedL = testNoise (n, 0.05f, 3), bedR = testNoise (n, 0.05f, 4);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        const float envelope = std::exp (-(float) (i % 11025) / 2000.0f);
        s.left[(size_t) i] = tone[(size_t) i] * envelope + bedL[(size_t) i];
        s.right[(size_t) i] = 0.6f * tone[(size_t) i] * envelope + bedR[(size_t) i];
    }
    return s;
}

const std::pair<const char*, Settings> goldenSettings[] {
    { "zelvik_defaults.f32", {} },
    { "zelvik_every_stage.f32",
      { { "scream", 1.0f }, { "zelvik", 0.8f }, { "juice", 0.6f }, { "morph", 0.5f }, { "clip", 0.5f }, { "pulse", 0.7f },
        { "speed", 4.0f }, { "pressure", 0.8f }, { "squelch", 0.6f }, { "spread", 1.0f }, { "bandpass", 0.7f },
        { "punch", 0.8f }, { "mix", 0.8f }, { "input", 6.0f } } },
};
} // namespace

TEST (ZelvikGolden, DefaultsAndEveryStage)
{
    for (const auto& [file, values] : goldenSettings)
    {
        SCOPED_TRACE (file);
        const auto out = render (values, goldenSignal(), 44100.0f, 256);
        expectMatchesGolden (file, out.left, out.right, 44100.0, GoldenKind::stable);
    }
}

// The AVX path is the SSE2 path's source on wider lanes: the same samples, odd blocks and the re-render after
// a non-finite sample included.
TEST (ZelvikPaths, AvxAndSse2GiveTheSameSamples)
{
    if (! cpu::detail::supportsAvx())
        GTEST_SKIP() << "this CPU has no AVX";

    auto broken = noisePair (20000, 0.5f);
    for (int i : { 3000, 3001, 3070, 9000 })
        broken.left[(size_t) i] = std::numeric_limits<float>::quiet_NaN();

    const auto expectSame = [] (auto&& renderIt, const std::string& what)
    {
        const auto [sse2, avx] = renderOnEachPath (renderIt);
        for (const auto& [a, b] : { std::pair { &sse2.left, &avx.left }, std::pair { &sse2.right, &avx.right } })
        {
            ASSERT_EQ (a->size(), b->size());
            EXPECT_EQ (std::memcmp (a->data(), b->data(), a->size() * sizeof (float)), 0) << what;
        }
        EXPECT_GT (std::abs (sse2.left[sse2.left.size() / 2]) + std::abs (sse2.left[sse2.left.size() / 3]), 0.0f) << what;
    };

    const auto signal = goldenSignal();
    for (const auto& [file, values] : goldenSettings)
        for (const int blockSize : { 512, 37 })
            expectSame ([&, &settings = values] { return render (settings, signal, 44100.0f, blockSize); }, std::string (file) + ", blocks of " + std::to_string (blockSize));
    expectSame ([&] { return render (goldenSettings[1].second, broken, 96000.0f, 37); }, "non-finite input");
}
