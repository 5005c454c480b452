/*
 * Checks GorvelEngine through EngineHarness: delay-line sizes per sample rate, exact silence,
 * panic and reset, bounds under loud noise at several rates, resonance found in the spectrum,
 * handling of non-finite input and parameters, bit-exact output however blocks are split, golden
 * renders, and equal AVX and SSE2 paths. Each test builds a fresh harness, applies its settings,
 * then calls prepare, then processes audio in place. The helpers peak, rms and powerAt measure the
 * result. peak turns any non-finite sample into infinity, so every "below a bound" check also
 * fails on NaN or infinity.
 */
#include "engines/GorvelEngine.h"

#include "engines/CpuDispatch.h"

#include "EngineHarness.h"
#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Harness = EngineHarness<GorvelEngine>;
using Settings = std::vector<std::pair<const char*, float>>;

// Used twice below: as the limit for the feedback loops' stored samples, and, times the ceiling
// gain, as the limit for the output.
constexpr float saturatorBound = 1.0161290f; // softSaturate at its clamp, 4.5
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr float infValue = std::numeric_limits<float>::infinity();

// Sets each pair in list order. A second list applied after stillBottle adds its own rows to the
// first.
void apply (Harness& h, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        h.set (id, value);
}

float peak (const std::vector<float>& v)
{
    // Starts at 0, so an empty vector or all zeros gives 0, which the silence tests compare
    // against exactly.
    float m = 0.0f;
    // Once a non-finite sample sets m to infinity, fmax keeps it there. For example, {0.2, -0.5,
    // NaN, 0.1} gives infinity, not 0.5.
    for (float x : v)
        m = std::isfinite (x) ? std::fmax (m, std::fabs (x)) : infValue;
    return m;
}

// Measures the line's whole storage, not only the part being read, so a cleared line must be zero
// everywhere.
float peak (const DelayBuffer& line) { return peak (line.buffer); }

// Skips the first from samples. For example, {0, 0, 3, 4} from 2 gives sqrt(25 / 2) ≈ 3.54. from
// must be below v.size(), or the division is 0 / 0.
float rms (const std::vector<float>& v, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return (float) std::sqrt (sum / (double) (v.size() - from));
}

// Everything that moves the pitch or blows the bottle without input, off.
const Settings stillBottle { { "gurgle", 0.0f }, { "swirl", 0.0f }, { "turbulence", 0.0f } };

// Average windowed power at one frequency over consecutive segments (a Welch estimate at one bin).
double powerAt (const std::vector<float>& x, double frequency, double fs, int segment)
{
    const double pi = 3.14159265358979323846;
    double total = 0.0;
    int count = 0;
    // Segments do not overlap, and a partial segment at the end is dropped. x needs at least one
    // full segment, or count stays 0 and the final division is by zero.
    for (size_t start = 0; start + (size_t) segment <= x.size(); start += (size_t) segment, ++count)
    {
        double re = 0.0, im = 0.0;
        for (int n = 0; n < segment; ++n)
        {
            // Hann window, so the edges of each segment add little leakage from nearby strong
            // components.
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * n / segment);
            // The phase uses the exact frequency, not a bin centre. A peak between bins, such as
            // 220 Hz with 16384 points at 44100 Hz (2.69 Hz spacing), is measured directly.
            const double phase = 2.0 * pi * frequency * n / fs;
            re += w * x[start + (size_t) n] * std::cos (phase);
            im -= w * x[start + (size_t) n] * std::sin (phase);
        }
        total += re * re + im * im;
    }
    return total / count;
}
} // namespace

// The echo lines hold 0.6 s: 44100 × 0.6 = 26460, 48000 × 0.6 = 28800, 8000 × 0.6 = 4800. Both
// voices must match, and the tube and half lines share one length.
TEST (GorvelEngine, LineLengthsFollowTheSampleRate)
{
    struct Case { double fs; size_t loop, echo; };
    for (const auto& c : { Case { 44100.0, 2948, 26460 }, Case { 48000.0, 3208, 28800 }, Case { 8000.0, 541, 4800 } })
    {
        GorvelEngine engine;
        engine.prepare (c.fs, 512);
        for (int v = 0; v < 2; ++v)
        {
            EXPECT_EQ (engine.getVoice (v).tubeLine.buffer.size(), c.loop) << c.fs;
            EXPECT_EQ (engine.getVoice (v).halfLine.buffer.size(), c.loop) << c.fs;
            EXPECT_EQ (engine.getVoice (v).echoLine.buffer.size(), c.echo) << c.fs;
        }
    }
}

// Only the input, a switch or a gurgle burst blows the bottle.
TEST (GorvelEngine, SilentInputIsExactlySilentUnlessSomethingBlows)
{
    struct Case { const char* name; Settings settings; bool silent; };
    // The "silent" cases expect exact zeros, not merely a small level. The second case turns
    // turbulence, swirl and airflow fully up and still expects no sound while gurgle is 0.
    const std::vector<Case> cases {
        { "still", { { "gurgle", 0.0f } }, true },
        { "still, every stage full",
          { { "gurgle", 0.0f }, { "hollowbass", 1.0f }, { "whistle", 1.0f }, { "subblow", 1.0f }, { "glassres", 1.0f },
            { "overdrive", 1.0f }, { "hollowecho", 1.0f }, { "turbulence", 1.0f }, { "swirl", 1.0f }, { "airflow", 1.0f } },
          true },
        { "gurgle bursts", { { "gurgle", 1.0f } }, false },
        { "scream", { { "gurgle", 0.0f }, { "scream", 1.0f } }, false },
        { "pressure", { { "gurgle", 0.0f }, { "pressurebtn", 1.0f } }, false },
    };

    for (const auto& c : cases)
    {
        Harness h;
        apply (h, c.settings);
        // Settings come before prepare here and in the other tests.
        h.engine.prepare (44100.0, 512);
        std::vector<float> left (44100, 0.0f), right (44100, 0.0f);
        // One second of zeros, in blocks of 512, the same third argument renderGolden passes as
        // its block size.
        h.process (left, right, 512);

        if (c.silent)
        {
            EXPECT_EQ (peak (left), 0.0f) << c.name;
            EXPECT_EQ (peak (right), 0.0f) << c.name;
            // levels[2] is the meter that ResonanceMeterFollowsTheLeftVoiceOnly reads. It too must
            // stay exactly 0.
            EXPECT_EQ (h.engine.telemetry.levels[2].load(), 0.0f) << c.name;
        }
        else
        {
            // For the sounding cases, audible output on the left is enough.
            EXPECT_GT (rms (left), 1e-4f) << c.name;
        }
    }
}

// Panic clears lines and filters at the next block, while the modulators run on untouched.
TEST (GorvelEngine, PanicSilencesALongEchoAtTheNextBlock)
{
    const Settings longEcho { { "gurgle", 0.0f }, { "echotime", 400.0f }, { "hollowecho", 1.0f }, { "echodamp", 0.0f } };
    Harness panicked, untouched;
    for (auto* h : { &panicked, &untouched })
    {
        apply (*h, longEcho);
        h->engine.prepare (44100.0, 512);
    }

    // Half a second of noise fills the 400 ms echo. The silent block after it must still carry the
    // tail, or the panic below would prove nothing.
    auto noise = testNoise (22050, 0.5f, 7);
    auto silence = std::vector<float> (512, 0.0f);
    for (auto* h : { &panicked, &untouched })
    {
        auto l = noise, r = noise;
        h->process (l, r, 512);
        auto sl = silence, sr = silence;
        h->process (sl, sr, 512);
        EXPECT_GT (peak (sl), 1e-3f) << "the echo should still sound before the panic";
    }

    // Set directly on the engine. The next process call must act on it before producing any
    // sample.
    panicked.engine.resetRequested = true;
    for (int block = 0; block < 100; ++block)
    {
        auto pl = silence, pr = silence, ul = silence, ur = silence;
        panicked.process (pl, pr, 512);
        untouched.process (ul, ur, 512);
        // ASSERT stops at the first block that leaks, so the message names it.
        ASSERT_EQ (peak (pl), 0.0f) << "block " << block;
        ASSERT_EQ (peak (pr), 0.0f) << "block " << block;
    }

    const auto& a = panicked.engine.telemetry;
    const auto& b = untouched.engine.telemetry;
    // Equal write positions and equal traces show the LFO and walk modulators ran the same samples
    // on both engines, and panic did not reset them.
    EXPECT_EQ (a.traceWritePos, b.traceWritePos);
    for (int i = 0; i < EngineTelemetry::traceSize; ++i)
    {
        ASSERT_EQ (a.traceA[i], b.traceA[i]) << "LFO trace point " << i;
        ASSERT_EQ (a.traceB[i], b.traceB[i]) << "walk trace point " << i;
    }
}

TEST (GorvelEngine, ResetClearsEveryFilterOfBothVoicesButKeepsTheAirNoise)
{
    Harness h;
    apply (h, { { "hollowbass", 1.0f }, { "whistle", 1.0f }, { "subblow", 1.0f }, { "glassres", 1.0f } });
    h.engine.prepare (44100.0, 512);
    auto l = testNoise (8192, 0.8f, 3), r = testNoise (8192, 0.8f, 4);
    // Noise with the filtering stages on leaves non-zero state everywhere, so the zero checks
    // after reset mean something.
    h.process (l, r, 512);

    // Copied before reset, because reset must leave the air noise generator exactly where it was.
    const auto noiseState = h.engine.getAirNoise().state;
    h.engine.reset();

    auto expectClear = [] (const TptSvf& f, const char* what)
    {
        EXPECT_EQ (f.s1, 0.0f) << what;
        EXPECT_EQ (f.s2, 0.0f) << what;
        EXPECT_EQ (f.lp, 0.0f) << what;
        EXPECT_EQ (f.bp, 0.0f) << what;
        EXPECT_EQ (f.hp, 0.0f) << what;
    };

    for (int v = 0; v < 2; ++v)
    {
        const auto& voice = h.engine.getVoice (v);
        for (const auto* line : { &voice.tubeLine, &voice.halfLine, &voice.echoLine })
        {
            EXPECT_EQ (peak (*line), 0.0f);
            // Reset zeroes the lines but keeps their storage, so each line's size must stay above
            // zero.
            EXPECT_GT (line->buffer.size(), 0u);
        }
        // Every listed scalar state of both voices, including the DC blocker's memory, must be
        // exactly 0.
        for (float state : { voice.tubeDamp, voice.halfDamp, voice.toneLowpass, voice.echoLowpass, voice.glassLowpass,
                             voice.inputEnvelope, voice.subPhase, voice.resonanceLevel, voice.dcBlocker.x1, voice.dcBlocker.y1 })
            EXPECT_EQ (state, 0.0f);
        expectClear (voice.hollowFilter, "hollow");
        expectClear (voice.whistleFilter, "whistle");
        for (const auto& mode : voice.glassModes)
            expectClear (mode, "glass");
    }
    expectClear (h.engine.getAirFilter(), "air");
    EXPECT_EQ (h.engine.getAirNoise().state, noiseState);
}

// Loud noise (input +24 dB, output +12 dB) must stay finite and under the ceiling, and the loops
// under the saturator's bound, whatever the settings and the sample rate.
TEST (GorvelEngine, LoudNoiseStaysFiniteAndBoundedEverywhere)
{
    struct Case { const char* name; Settings settings; };
    std::vector<Case> cases {
        { "defaults", {} },
        { "hollow bass", { { "hollowbass", 1.0f } } },
        { "whistle", { { "whistle", 1.0f } } },
        { "sub", { { "subblow", 1.0f } } },
        { "glass", { { "glassres", 1.0f } } },
        { "overdrive", { { "overdrive", 1.0f } } },
        { "long echo", { { "hollowecho", 1.0f }, { "echotime", 400.0f }, { "echodamp", 0.0f }, { "spread", 1.0f } } },
        { "short echo", { { "hollowecho", 1.0f }, { "echotime", 10.0f } } },
        { "half loop", { { "morphjuice", 1.0f }, { "neck", 0.0f } } },
        { "both switches", { { "scream", 1.0f }, { "pressurebtn", 1.0f }, { "cork", 0.0f } } },
        { "deepest", { { "deepres", 30.0f }, { "liquid", 0.0f }, { "cork", 1.0f } } },
        { "highest", { { "deepres", 1000.0f }, { "liquid", 1.0f }, { "cork", 0.0f } } },
        { "strongest modulation",
          { { "pulserate", 15.0f }, { "turbulence", 1.0f }, { "swirl", 1.0f }, { "gurgle", 1.0f }, { "airflow", 1.0f },
            { "blow", 1.0f }, { "airspeed", 1.0f } } },
    };
    // Pushes every row to its limits at once, except bypass, input and output. Leaving out input
    // and output keeps the +24 and +12 dB set below from being overwritten.
    Settings allMax, allMin;
    for (const auto& spec : GorvelEngine::getParamSpecs())
        if (std::string (spec.id) != "bypass" && std::string (spec.id) != "input" && std::string (spec.id) != "output")
        {
            allMax.emplace_back (spec.id, spec.max);
            allMin.emplace_back (spec.id, spec.min);
        }
    cases.push_back ({ "every row at its maximum", allMax });
    cases.push_back ({ "every row at its minimum", allMin });

    // The rates range from 8 kHz to 384 kHz, so coefficient and length calculations are tried at
    // both extremes.
    for (const double fs : { 8000.0, 44100.0, 96000.0, 384000.0 })
        for (const auto& c : cases)
        {
            Harness h;
            h.set ("input", 24.0f);
            h.set ("output", 12.0f);
            apply (h, c.settings);
            h.engine.prepare (fs, 512);

            // The ceiling row in dB becomes a gain. The extra factor of 1.000001 allows float
            // rounding. With a 0 dB ceiling, the bound is about 1.0161300.
            const float bound = saturatorBound * decibelsToGain (h.get ("ceiling"), -100.0f) * 1.000001f;
            const int blockSize = 512;
            // Rounded down to whole blocks. At 44100 Hz, 17640 samples become 34 × 512 = 17408. At
            // 384000 Hz, 153600 is exactly 300 blocks.
            const int total = (int) (0.4 * fs) / blockSize * blockSize;
            auto left = testNoise (total, 1.0f, 11), right = testNoise (total, 1.0f, 12);
            float loopPeak = 0.0f;
            for (int start = 0; start < total; start += blockSize)
            {
                // Calls the engine block by block, not through the harness, so both loop lines can
                // be inspected after every block.
                h.engine.process (left.data() + start, right.data() + start, blockSize);
                for (int v = 0; v < 2; ++v)
                    loopPeak = std::fmax (loopPeak, std::fmax (peak (h.engine.getVoice (v).tubeLine),
                                                               peak (h.engine.getVoice (v).halfLine)));
            }

            EXPECT_LE (peak (left), bound) << c.name << " at " << fs;
            EXPECT_LE (peak (right), bound) << c.name << " at " << fs;
            EXPECT_LE (loopPeak, saturatorBound) << c.name << " at " << fs;
            // The bounds must not be met simply by going quiet.
            EXPECT_GT (rms (left), 0.01f) << c.name << " at " << fs;
        }
}

// With pressure the loop gain is 1.03 whatever the neck: the neck then changes nothing at all.
TEST (GorvelEngine, PressureOverridesTheNeck)
{
    std::vector<float> outputs[2];
    for (int i = 0; i < 2; ++i)
    {
        Harness h;
        h.set ("pressurebtn", 1.0f);
        h.set ("neck", i == 0 ? 0.0f : 1.0f);
        h.engine.prepare (44100.0, 512);
        auto l = testNoise (44100, 0.5f, 5), r = testNoise (44100, 0.5f, 6);
        h.process (l, r, 512);
        // Only the left channel is kept. EXPECT_EQ on the vectors requires every float to be
        // equal.
        outputs[i] = l;
    }
    EXPECT_EQ (outputs[0], outputs[1]);
}

// The resonance found in the output's spectrum: peaks at the tuned pitch, troughs between its harmonics.
TEST (GorvelEngine, ResonatesAtTheTunedFrequency)
{
    // deepres, liquid, morphjuice and cork are the rows that tune the loop. peakHz is where power
    // must stand out, and troughsHz are where it must be low.
    struct Case { const char* name; float deepres, liquid, morphjuice, cork; double peakHz; std::vector<double> troughsHz; };
    const std::vector<Case> cases {
        { "30 Hz, full period", 30.0f, 0.0f, 0.0f, 1.0f, 30.0, { 15.0, 45.0 } },
        { "220 Hz, full period", 110.0f, 0.5f, 0.0f, 0.5f, 220.0, { 110.0, 330.0 } },
        // 1000 Hz two octaves up asks for 4000 Hz: clamped to 2000 Hz, so 1000 and 3000 Hz are troughs.
        { "2000 Hz clamp, full period", 1000.0f, 1.0f, 0.0f, 0.0f, 2000.0, { 1000.0, 3000.0 } },
        // Negative feedback over half a period: odd harmonics only.
        { "2000 Hz clamp, half period", 1000.0f, 1.0f, 1.0f, 0.0f, 2000.0, { 4000.0 } },
    };

    const double fs = 44100.0;
    for (const auto& c : cases)
    {
        Harness h;
        apply (h, stillBottle);
        apply (h, { { "hollowbass", 0.0f }, { "whistle", 0.0f }, { "subblow", 0.0f }, { "glassres", 0.0f },
                    { "overdrive", 0.0f }, { "hollowecho", 0.0f }, { "mix", 1.0f }, { "spread", 0.0f },
                    { "deepres", c.deepres }, { "liquid", c.liquid }, { "morphjuice", c.morphjuice }, { "cork", c.cork } });
        h.engine.prepare (fs, 512);
        // The same signal on both channels.
        auto l = testNoise (4 * 44100, 0.1f, 21), r = l;
        h.process (l, r, 512);
        // Drops the first 0.5 s so the build-up of the resonance is not measured.
        l.erase (l.begin(), l.begin() + 22050);

        // 154350 samples remain, which gives 9 full segments of 16384. The peak must carry more
        // than ten times the power of each trough.
        const double atPeak = powerAt (l, c.peakHz, fs, 16384);
        for (double trough : c.troughsHz)
            EXPECT_GT (atPeak, 10.0 * powerAt (l, trough, fs, 16384)) << c.name << ": " << trough << " Hz";
    }
}

TEST (GorvelEngine, NonFiniteInputMutesThatSampleAndResets)
{
    struct Case { int channel; float value; };
    for (const auto& c : { Case { 0, nanValue }, Case { 1, nanValue }, Case { 0, infValue }, Case { 1, -infValue } })
    {
        Harness h;
        h.engine.prepare (44100.0, 512);
        auto l = testNoise (4096, 0.5f, 8), r = testNoise (4096, 0.5f, 9);
        (c.channel == 0 ? l : r)[1000] = c.value;
        h.process (l, r, 512);

        // Both channels of that sample must be muted, not only the one that was bad.
        EXPECT_EQ (l[1000], 0.0f);
        EXPECT_EQ (r[1000], 0.0f);
        EXPECT_LT (peak (l), 1.0f);
        EXPECT_LT (peak (r), 1.0f);
        // Starts just past the bad sample, so a voice that stayed muted after its reset would
        // fail.
        EXPECT_GT (rms (l, 1001), 0.01f) << "processing continues with the next sample";
        for (int v = 0; v < 2; ++v)
            EXPECT_TRUE (std::isfinite (peak (h.engine.getVoice (v).echoLine)));
    }
}

TEST (GorvelEngine, NonFiniteParametersAreIgnored)
{
    const auto& specs = GorvelEngine::getParamSpecs();
    // Every row gets NaN and each infinity, one fresh harness per try, after a 2048-sample
    // warm-up.
    for (size_t row = 0; row < specs.size(); ++row)
        for (const float bad : { nanValue, infValue, -infValue })
        {
            Harness h;
            h.engine.prepare (44100.0, 512);
            auto l = testNoise (2048, 0.5f, 1), r = testNoise (2048, 0.5f, 2);
            h.process (l, r, 512);
            h.set (specs[row].id, bad);
            // Same seeds as the warm-up. The bound below fails on any non-finite output, because
            // peak reports that as infinity.
            l = testNoise (4096, 0.5f, 1);
            r = testNoise (4096, 0.5f, 2);
            h.process (l, r, 512);
            EXPECT_LT (peak (l), 1.0f) << specs[row].id;
            EXPECT_LT (peak (r), 1.0f) << specs[row].id;
        }
}

// An added voice at 0.001 is skipped outright: the output is the same bit for bit as at 0.
TEST (GorvelEngine, AddedVoicesAtOneThousandthAreSkipped)
{
    // Everything else stays at defaults, so any difference comes from the one row.
    auto render = [] (const char* id, float amount)
    {
        Harness h;
        h.set (id, amount);
        h.engine.prepare (44100.0, 512);
        auto l = testNoise (8192, 0.5f, 23), r = testNoise (8192, 0.5f, 24);
        h.process (l, r, 512);
        return l;
    };

    for (const char* id : { "hollowbass", "whistle", "subblow", "glassres" })
    {
        const auto off = render (id, 0.0f);
        EXPECT_EQ (render (id, 0.001f), off) << id;
        // 0.002 must change the output, so the cut-off lies between 0.001 and 0.002.
        EXPECT_NE (render (id, 0.002f), off) << id;
    }
}

// Odd block sizes, no prepare at all, and a new sample rate in the middle of sound.
TEST (GorvelEngine, SurvivesOddBlocksMissingPrepareAndRateChanges)
{
    {
        Harness h; // never prepared: the lines are empty and must not be touched
        auto l = testNoise (2048, 0.5f, 1), r = testNoise (2048, 0.5f, 2);
        h.process (l, r, 256);
        EXPECT_LT (peak (l), 1.0f);
        EXPECT_LT (peak (r), 1.0f);
    }

    Harness h;
    h.engine.prepare (44100.0, 512);
    // The same prepared engine gets block sizes of 0, 1 and 3, and 8192, which is larger than the
    // 512 passed to prepare.
    for (const int blockSize : { 0, 1, 8192, 3 })
    {
        auto l = testNoise (16384, 0.5f, 3), r = testNoise (16384, 0.5f, 4);
        if (blockSize == 0)
        {
            // Zero samples come first, so nothing has been measured yet and the meters must still
            // read 0.
            h.engine.process (l.data(), r.data(), 0);
            EXPECT_EQ (h.engine.telemetry.levels[0].load(), 0.0f);
            EXPECT_EQ (h.engine.telemetry.levels[2].load(), 0.0f);
            continue;
        }
        h.process (l, r, blockSize);
        EXPECT_LT (peak (l), 1.0f) << blockSize;
        EXPECT_GT (rms (l), 0.01f) << blockSize;
    }

    for (const double fs : { 96000.0, 8000.0, 44100.0 })
    {
        // Re-prepared mid-stream at a new rate. The echo line is resized to 0.6 s, for example
        // 57600 samples at 96000 Hz and 4800 at 8000 Hz.
        h.engine.prepare (fs, 64);
        EXPECT_EQ (h.engine.getVoice (1).echoLine.buffer.size(), (size_t) (0.6f * (float) fs));
        auto l = testNoise (8192, 0.5f, 5), r = testNoise (8192, 0.5f, 6);
        // Blocks of 1024 after a prepare that announced 64.
        h.process (l, r, 1024);
        EXPECT_LT (peak (l), 1.0f) << fs;
        EXPECT_GT (rms (l), 0.01f) << fs;
    }
}

TEST (GorvelEngine, ResonanceMeterFollowsTheLeftVoiceOnly)
{
    for (const int channel : { 0, 1 })
    {
        Harness h;
        h.set ("gurgle", 0.0f);
        h.engine.prepare (44100.0, 512);
        const auto noise = testNoise (512, 0.5f, 13);
        const auto silence = std::vector<float> (512, 0.0f);
        float highest = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            // Noise on one channel and zeros on the other for 40 blocks.
            auto l = channel == 0 ? noise : silence, r = channel == 1 ? noise : silence;
            h.process (l, r, 512);
            highest = std::fmax (highest, h.engine.telemetry.levels[2].load());
        }
        // Feeding the left channel must lift the meter above 0.05. Feeding only the right channel
        // must leave it at exactly 0.
        if (channel == 0)
            EXPECT_GT (highest, 0.05f);
        else
            EXPECT_EQ (highest, 0.0f);
    }
}

// Both voices blow the same air: without spread and turbulence the channels match exactly; full spread
// lengthens the right echo by a quarter.
TEST (GorvelEngine, SpreadAloneSetsTheChannelsApart)
{
    {
        Harness h;
        h.set ("spread", 0.0f);
        h.set ("turbulence", 0.0f);
        h.engine.prepare (44100.0, 512);
        auto l = testNoise (44100, 0.5f, 17), r = l;
        h.process (l, r, 512);
        // Identical inputs must give bit-identical channels when spread and turbulence are off.
        EXPECT_EQ (l, r);
    }

    const double fs = 44100.0;
    Harness h;
    apply (h, stillBottle);
    // Turns off everything but the echo and sets it to 200 ms with no damping, so the click's
    // first echo is the loudest later sample.
    apply (h, { { "spread", 1.0f }, { "blow", 0.0f }, { "neck", 1.0f }, { "hollowbass", 0.0f }, { "whistle", 0.0f },
                { "subblow", 0.0f }, { "glassres", 0.0f }, { "mix", 1.0f }, { "cork", 0.0f }, { "hollowecho", 1.0f },
                { "echodamp", 0.0f }, { "echotime", 200.0f } });
    h.engine.prepare (fs, 512);
    std::vector<float> l (22050, 0.0f), r (22050, 0.0f);
    // A single click at sample 0 on both channels.
    l[0] = r[0] = 1.0f;
    h.process (l, r, 512);

    auto loudestAfter = [] (const std::vector<float>& x, size_t from)
    {
        // Returns the index of the largest absolute value from from onward. On a tie, the earliest
        // index wins.
        size_t best = from;
        for (size_t i = from; i < x.size(); ++i)
            if (std::fabs (x[i]) > std::fabs (x[best]))
                best = i;
        return best;
    };
    // The first echo of a click lands at the echo time, 25 % later on the right.
    EXPECT_NEAR ((double) loudestAfter (l, 4000), 0.2 * fs, 60.0);
    EXPECT_NEAR ((double) loudestAfter (r, 4000), 0.25 * fs, 60.0);
}

// The engine works a run of samples at a time, in passes; how a host splits its blocks (and so where runs
// start and end) must not change a single bit, also while parameters glide, when a non-finite input resets
// the voices in the middle of a run, and when the lines are shorter than a run.
TEST (GorvelEngine, OutputIsTheSameBitForBitHoweverTheBlocksAreSplit)
{
    struct Case { const char* name; double fs; Settings settings; int nanAt; };
    const Settings everything { { "hollowbass", 1.0f }, { "whistle", 0.8f }, { "subblow", 1.0f }, { "glassres", 1.0f },
                                { "overdrive", 0.7f }, { "hollowecho", 0.8f }, { "turbulence", 1.0f }, { "swirl", 1.0f },
                                { "gurgle", 1.0f }, { "pulserate", 6.0f }, { "spread", 1.0f }, { "echotime", 10.0f } };
    // nanAt of -1 means no NaN. At 600 Hz the echo line holds only 360 samples.
    const std::vector<Case> cases {
        { "defaults", 44100.0, {}, -1 },
        { "every stage, shortest echo", 48000.0, everything, -1 },
        { "a NaN inside a run", 44100.0, everything, 3001 },
        { "lines shorter than a run", 600.0, everything, -1 },
    };

    // Halfway through, several rows jump, so the smoothing moves them sample by sample for a while;
    // the stages switch on and off on the way.
    const Settings jump { { "deepres", 700.0f }, { "glassres", 0.0f }, { "subblow", 0.0005f }, { "whistle", 1.0f },
                          { "hollowbass", 0.0f }, { "airspeed", 0.9f }, { "echotime", 300.0f }, { "cork", 0.9f },
                          { "liquid", 0.8f }, { "overdrive", 0.0f }, { "mix", 0.3f } };

    for (const auto& c : cases)
    {
        // Each render builds a fresh harness, so only the block split differs between renders.
        auto render = [&c, &jump] (int blockSize)
        {
            Harness h;
            apply (h, c.settings);
            h.engine.prepare (c.fs, 512);
            const int total = 8192;
            auto l = testNoise (total, 0.5f, 31), r = testNoise (total, 0.5f, 32);
            if (c.nanAt >= 0)
                l[(size_t) c.nanAt] = nanValue;
            // The jump always lands at sample 4096, because the last block of the first half is
            // cut short. With blocks of 37, 4096 = 110 × 37 + 26, so that block is 26 samples.
            // With blocks of 100, it is 96.
            for (const auto& [from, to] : { std::pair { 0, total / 2 }, std::pair { total / 2, total } })
            {
                if (from > 0)
                    apply (h, jump);
                for (int start = from; start < to; start += blockSize)
                    h.engine.process (l.data() + start, r.data() + start, std::min (blockSize, to - start));
            }
            // Appends the right channel so one comparison covers both channels.
            l.insert (l.end(), r.begin(), r.end());
            return l;
        };

        // One sample per call is the reference every split must match.
        const auto reference = render (1);
        for (const int blockSize : { 512, 64, 37, 100 })
        {
            const auto split = render (blockSize);
            ASSERT_EQ (split.size(), reference.size());
            size_t firstDifference = 0;
            // memcmp compares bits. NaN outputs then count as equal, and +0 and -0 count as
            // different, which == would treat the other way round.
            while (firstDifference < split.size() && std::memcmp (&split[firstDifference], &reference[firstDifference], sizeof (float)) == 0)
                ++firstDifference;
            EXPECT_EQ (firstDifference, split.size()) << c.name << ", blocks of " << blockSize;
        }
    }
}

namespace
{
// The golden renders' settings; pressure lifts both loops above unity gain, so that render is chaotic.
struct GoldenCase { const char* file; GoldenKind kind; Settings settings; };
// The kind tells the golden comparison whether the render is stable or chaotic. How each kind is
// compared lives in GoldenFile.
const std::vector<GoldenCase> goldenCases {
    { "gorvel_defaults.f32", GoldenKind::stable, {} },
    { "gorvel_full.f32", GoldenKind::chaotic,
      { { "hollowbass", 1.0f }, { "whistle", 0.8f }, { "subblow", 1.0f }, { "glassres", 1.0f }, { "overdrive", 0.7f },
        { "hollowecho", 0.8f }, { "morphjuice", 0.6f }, { "scream", 1.0f }, { "pressurebtn", 1.0f },
        { "turbulence", 1.0f }, { "swirl", 1.0f }, { "gurgle", 1.0f }, { "pulserate", 6.0f }, { "spread", 1.0f },
        { "echotime", 250.0f } } },
};
constexpr int goldenRate = 44100;

// The golden renders' input and output, the blocks of the given size.
std::pair<std::vector<float>, std::vector<float>> renderGolden (const GoldenCase& c, int blockSize)
{
    // Two seconds at 44100 Hz, 88200 samples per channel.
    const int fs = goldenRate, total = 2 * fs;
    auto tone = testSine (total, 220.0f, (float) fs, 0.3f);
    auto noise = testNoise (total, 0.4f, 99);
    std::vector<float> l (total), r (total);
    for (int i = 0; i < total; ++i)
    {
        // A held tone, then a noise burst, then silence for the tails.
        const float toneGate = i < fs / 2 ? 1.0f : 0.0f;
        // The noise sounds from sample 26460 to 39689. The tone stops at 22050. Silence follows
        // from 39690 to the end.
        const float noiseGate = i >= (6 * fs) / 10 && i < (9 * fs) / 10 ? 1.0f : 0.0f;
        l[(size_t) i] = tone[(size_t) i] * toneGate + noise[(size_t) i] * noiseGate;
        // While the tone sounds, the right channel adds its own noise, so the two channels differ.
        r[(size_t) i] = 0.5f * l[(size_t) i] + 0.5f * noise[(size_t) i] * toneGate;
    }

    Harness h;
    apply (h, c.settings);
    // Prepared for 512 even when the render then uses blocks of 37.
    h.engine.prepare (fs, 512);
    h.process (l, r, blockSize);
    return { std::move (l), std::move (r) };
}
} // namespace

// Guards the sound against accidental change; regenerate deliberately with HV_REGENERATE_GOLDEN=1.
// The renders run on the path the CPU picks.
TEST (GorvelEngine, MatchesGoldenRenders)
{
    for (const auto& c : goldenCases)
    {
        const auto [l, r] = renderGolden (c, 512);
        // Uses the same 512-sample blocks the golden files were made with.
        expectMatchesGolden (c.file, l, r, goldenRate, c.kind);
    }
}

// The AVX path is the SSE2 path's source on wider lanes; odd blocks also run its shorter tails.
TEST (GorvelEngine, AvxAndSse2PathsSoundTheSameBitForBit)
{
    // Without AVX there is only one path, so there is nothing to compare.
    if (! cpu::detail::supportsAvx())
        GTEST_SKIP() << "no AVX here";

    for (const auto& c : goldenCases)
        for (const int blockSize : { 512, 37 })
        {
            // Runs the same render once on each path. The pair comes back SSE2 first, then AVX.
            const auto [sse2, avx] = renderOnEachPath ([&] { return renderGolden (c, blockSize); });
            for (const auto& [a, b] : { std::pair { &sse2.first, &avx.first }, std::pair { &sse2.second, &avx.second } })
            {
                ASSERT_EQ (a->size(), b->size());
                // Both channels must match bit for bit, in blocks of 512 and in blocks of 37.
                EXPECT_EQ (std::memcmp (a->data(), b->data(), a->size() * sizeof (float)), 0) << c.file << ", blocks of " << blockSize;
            }
        }
}
