/*
 * Tests the Wistrel engine through EngineHarness: each render builds a fresh harness, sets
 * parameters by ID, prepares, and processes a stereo pair in place with a given block size.
 * Because nothing is shared between renders but the constant setting tables, two renders of the
 * same input can be compared with exact float equality. The groups cover bounded output across
 * settings and sample rates, non-finite samples and parameter values, independence from block size
 * and automation timing, LFO shapes, single stages, run-path helpers against per-sample
 * primitives, golden renders, and AVX against SSE2.
 */
#include "engines/CpuDispatch.h"
#include "engines/WistrelEngine.h"

#include "EngineHarness.h"
#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Harness = EngineHarness<WistrelEngine>;
using Settings = std::vector<std::pair<const char*, float>>;

// The largest magnitude allowed at a 0 dB ceiling; the bound test scales it by the ceiling's
// linear gain.
constexpr float saturationPeak = 1.0161290f;

// Converts dB to linear amplitude: -0.3 dB gives about 0.966, and -24 dB gives about 0.063.
float ceilingGain (float dB) { return std::pow (10.0f, dB * 0.05f); }

struct Stereo
{
    std::vector<float> left, right;
};

// Fixed, different seeds give channels that are uncorrelated yet identical from run to run.
Stereo noisePair (int numSamples, float amplitude)
{
    return { testNoise (numSamples, amplitude, 11), testNoise (numSamples, amplitude, 23) };
}

// Every optional stage quiet and the LFO and envelope out of the cutoffs: the bare filter path.
const Settings bareFilters { { "warp", 0.0f }, { "mutation", 0.0f }, { "squeak", 0.0f }, { "twist", 0.0f },
                             { "morph", 0.0f }, { "pinch", 0.0f }, { "depth", 0.0f }, { "squelch", 0.0f },
                             { "feedback", 0.0f }, { "drive", 0.0f }, { "resonance", 0.0f }, { "mix", 1.0f } };

void applySettings (Harness& h, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        h.set (id, value);
}

// The signal is taken by value, processed in place and returned. A new harness per call means no
// state leaks between renders, and the block size is also the size passed to prepare.
Stereo render (const Settings& settings, Stereo signal, float sampleRate = 44100.0f, int blockSize = 512)
{
    Harness h;
    applySettings (h, settings);
    h.engine.prepare (sampleRate, blockSize);
    h.process (signal.left, signal.right, blockSize);
    return signal;
}

// Measures from index `from` to the end, so an opening transient can be skipped; for example, size
// / 2 measures the second half. The sum is kept in double to limit rounding.
float rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return (float) std::sqrt (sum / (double) (x.size() - from));
}

// Exact float comparison over a's length only, so b must be at least as long. Any NaN in either
// vector makes the two differ.
bool sameSamples (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
{
    for (size_t i = from; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

//==============================================================================
// Loud noise through every corner of the parameter space stays finite and under the ceiling.

struct BoundCase
{
    const char* name;
    Settings settings;
};

// Parameterised over (settings case, sample rate) pairs.
class WistrelBounded : public testing::TestWithParam<std::tuple<BoundCase, float>>
{
};

TEST_P (WistrelBounded, LoudNoiseStaysFiniteAndUnderTheCeiling)
{
    const auto& [bound, sampleRate] = GetParam();
    // Input is driven +24 dB and output +12 dB. A case's own entries are applied after these two
    // and could override them.
    Settings settings { { "input", 24.0f }, { "output", 12.0f } };
    settings.insert (settings.end(), bound.settings.begin(), bound.settings.end());

    // -0.3 dB is assumed unless the case sets its own ceiling, as the "lowest" case does with -24.
    float ceilingDb = -0.3f;
    for (const auto& [id, value] : settings)
        if (std::string (id) == "ceiling")
            ceilingDb = value;

    // 0.4 s at each rate: 3200 samples at 8 kHz and 153600 at 384 kHz.
    const int numSamples = (int) (sampleRate * 0.4f);
    const auto out = render (settings, noisePair (numSamples, 1.0f), sampleRate);
    // With a -0.3 dB ceiling the limit is about 1.0161290 × 0.966 ≈ 0.9816. The factor 1.000001
    // adds only a rounding margin.
    const float limit = saturationPeak * ceilingGain (ceilingDb) * 1.000001f;

    for (const auto* channel : { &out.left, &out.right })
        for (size_t i = 0; i < channel->size(); ++i)
        {
            ASSERT_TRUE (std::isfinite ((*channel)[i])) << "sample " << i;
            ASSERT_LE (std::fabs ((*channel)[i]), limit) << "sample " << i;
        }
    // Without this check, an engine that fell silent would pass the bound trivially.
    EXPECT_GT (rms (out.left, out.left.size() / 2), 0.01f) << "the engine fell silent";
}

const BoundCase boundCases[] {
    { "defaults", {} },
    { "warp", { { "warp", 1.0f } } },
    { "mutation", { { "mutation", 1.0f } } },
    { "squeak", { { "squeak", 1.0f } } },
    { "twist", { { "twist", 1.0f } } },
    { "morph", { { "morph", 1.0f } } },
    { "pinch", { { "pinch", 1.0f } } },
    { "switches", { { "scream", 1.0f }, { "respeak", 1.0f }, { "feedback", 1.0f }, { "resonance", 1.0f } } },
    { "everything", { { "warp", 1.0f }, { "mutation", 1.0f }, { "squeak", 1.0f }, { "twist", 1.0f }, { "morph", 1.0f },
                      { "pinch", 1.0f }, { "scream", 1.0f }, { "respeak", 1.0f }, { "feedback", 1.0f },
                      { "resonance", 1.0f }, { "drive", 1.0f }, { "jitter", 1.0f }, { "depth", 1.0f },
                      { "sweep", 1.0f }, { "squelch", 1.0f }, { "shape", 4.0f } } },
    { "lowest", { { "cutoff1", 20.0f }, { "cutoff2", 20.0f }, { "speed", 0.02f }, { "fbtime", 0.2f },
                  { "damp", 1.0f }, { "feedback", 1.0f }, { "bandpass", 1.0f }, { "ceiling", -24.0f } } },
    { "highest", { { "cutoff1", 20000.0f }, { "cutoff2", 20000.0f }, { "speed", 20.0f }, { "fbtime", 250.0f },
                   { "damp", 0.0f }, { "feedback", 1.0f }, { "jitter", 1.0f }, { "depth", 1.0f }, { "sweep", 1.0f },
                   { "spread", 1.0f }, { "shape", 2.5f } } },
};

// 11 settings cases times 4 rates gives 44 tests, named like "lowest_8000".
INSTANTIATE_TEST_SUITE_P (Settings, WistrelBounded,
                          testing::Combine (testing::ValuesIn (boundCases), testing::Values (8000.0f, 44100.0f, 96000.0f, 384000.0f)),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param).name) + "_"
                                   + std::to_string ((int) std::get<1> (info.param));
                          });

//==============================================================================
// A non-finite input sample silences that channel for one sample and restarts its voice alone.

TEST (WistrelNonFinite, InputSampleSilencesItsVoiceOnly)
{
    const int n = 4000, bad = 1500;
    const auto signal = noisePair (n, 0.5f);

    // With the defaults a voice fed silence keeps all-zero state, so a reference whose left input
    // is silent up to the bad sample shows exactly what a freshly reset left voice must output.
    auto reference = signal;
    // Left samples 0 through bad, inclusive, are zeroed: bad + 1 samples.
    std::fill (reference.left.begin(), reference.left.begin() + bad + 1, 0.0f);
    const auto expected = render ({}, reference);

    for (float badValue : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        auto input = signal;
        input.left[bad] = badValue;
        const auto out = render ({}, input);

        for (size_t i = 0; i < (size_t) n; ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << badValue << " at " << i;
        // The bad sample itself must come out as exactly zero.
        EXPECT_EQ (out.left[bad], 0.0f) << badValue;
        // The right voice must not notice the left channel's bad sample at all.
        EXPECT_TRUE (sameSamples (out.right, expected.right)) << "right channel disturbed by " << badValue;
        // From the sample after the bad one, the left output must equal the reference bit for bit.
        EXPECT_TRUE (sameSamples (out.left, expected.left, bad + 1)) << "left voice did not restart cleanly after " << badValue;
        // The restarted left voice must still produce sound, not stay silent.
        EXPECT_GT (rms (out.left, bad + 1), 0.01f);
    }
}

TEST (WistrelNonFinite, ParameterValuesNeverReachTheSound)
{
    const auto signal = noisePair (3000, 0.5f);
    const auto expected = render ({}, signal);

    // Until the first block is smoothed the frame falls back to the defaults.
    Settings allBad;
    // Every parameter the engine declares is set to NaN.
    for (const auto& spec : WistrelEngine::getParamSpecs())
        allBad.push_back ({ spec.id, std::numeric_limits<float>::quiet_NaN() });
    EXPECT_TRUE (sameSamples (render (allBad, signal).left, expected.left));

    // Out-of-range shapes clamp to the ends of the blend.
    const auto sine = render ({ { "shape", 0.0f } }, signal);
    const auto hold = render ({ { "shape", 4.0f } }, signal);
    // Shape -3 must equal shape 0, and 1e9 must equal 4, exactly.
    EXPECT_TRUE (sameSamples (render ({ { "shape", -3.0f } }, signal).left, sine.left));
    EXPECT_TRUE (sameSamples (render ({ { "shape", 1.0e9f } }, signal).left, hold.left));
}

//==============================================================================
// Robustness of the block interface.

TEST (WistrelBlocks, BlockSizeDoesNotChangeTheSound)
{
    const Settings busy { { "warp", 0.6f }, { "mutation", 0.5f }, { "pinch", 0.3f }, { "scream", 1.0f }, { "feedback", 0.8f } };
    auto signal = noisePair (20000, 0.5f);
    const auto reference = render (busy, signal, 44100.0f, 512);

    // A feedback time shorter than a run, where each sample reads what the run has just written, and
    // non-finite inputs in the middle of runs, next to each other and on a run's last sample.
    auto shortLoop = busy;
    shortLoop.insert (shortLoop.end(), { { "fbtime", 0.5f }, { "squeak", 0.8f }, { "twist", 0.4f }, { "morph", 0.3f } });
    auto broken = signal;
    // Samples 3000 and 3001 are adjacent, 3070 stands alone, 3135 (3071 + 64) is paired with an
    // infinity on the right channel, and 9000 is far away.
    for (int i : { 3000, 3001, 3070, 3071 + 64, 9000 })
        broken.left[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
    broken.right[3071 + 64] = std::numeric_limits<float>::infinity();

    // Each of the four pairs gets its own 512-sample reference. Sizes 1, 37 and 8192 cover single
    // samples, an odd size that does not divide 512, and one block larger than the reference's.
    for (const auto& [settings, input] : { std::pair { busy, signal }, std::pair { busy, broken },
                                           std::pair { shortLoop, signal }, std::pair { shortLoop, broken } })
    {
        const auto expected = render (settings, input, 44100.0f, 512);
        for (int blockSize : { 1, 37, 8192 })
        {
            const auto out = render (settings, input, 44100.0f, blockSize);
            EXPECT_TRUE (sameSamples (out.left, expected.left) && sameSamples (out.right, expected.right)) << blockSize;
        }
    }

    // Empty blocks in between change nothing but the published levels.
    Harness h;
    applySettings (h, busy);
    // The engine is prepared for 64 samples but then fed 500-sample blocks, each preceded by a
    // zero-length call.
    h.engine.prepare (44100.0, 64);
    auto left = signal.left, right = signal.right;
    for (size_t start = 0; start < left.size(); start += 500)
    {
        h.engine.process (left.data() + start, right.data() + start, 0);
        // 20000 samples split into exactly 40 blocks of 500; min would shorten a last partial
        // block.
        h.engine.process (left.data() + start, right.data() + start, (int) std::min<size_t> (500, left.size() - start));
    }
    EXPECT_TRUE (sameSamples (left, reference.left));

    // A zero-length call must publish zero in every level slot.
    h.engine.process (left.data(), right.data(), 0);
    for (int slot = 0; slot < EngineTelemetry::numLevels; ++slot)
        EXPECT_EQ (h.engine.telemetry.levels[slot].load(), 0.0f) << slot;
}

namespace
{
// Under automation every sample has rows of its own, and stages switch on and off inside blocks.
Stereo renderAutomated (Stereo signal, int blockSize)
{
    // Runs one automation schedule at a given block size.
    Harness h;
    applySettings (h, { { "pinch", 0.0f }, { "twist", 0.0f }, { "morph", 0.0f }, { "fbtime", 3.0f } });
    h.engine.prepare (44100.0, 512);
    for (int start = 0; start < (int) signal.left.size(); start += blockSize)
    {
        // Parameters change only at multiples of 512, so the block size must divide 512 for both
        // renders to hit the same change points; with 37, most would be missed.
        if (start % 512 == 0)
        {
            // Each change every 512 samples, so that both renders smooth towards the same targets.
            const int k = start / 512;
            h.set ("cutoff1", 300.0f + 250.0f * (float) (k % 9));
            h.set ("resonance", 0.1f * (float) (k % 10));
            h.set ("warp", k % 3 == 0 ? 0.0f : 0.4f);
            h.set ("pinch", k % 4 == 1 ? 0.5f : 0.0f);
            h.set ("twist", k % 5 == 2 ? 0.6f : 0.0f);
            h.set ("morph", k % 3 == 1 ? 0.3f : 0.0f);
            h.set ("mutation", k % 2 == 0 ? 0.5f : 0.0f);
            h.set ("squeak", k % 6 < 3 ? 0.7f : 0.0f);
            h.set ("shape", 0.5f * (float) (k % 8));
            h.set ("feedback", k % 4 < 2 ? 0.9f : 0.3f); // across the dither's threshold
            h.set ("fbtime", 0.5f + 2.0f * (float) (k % 7));
        }
        // The last block is cut short if the signal length is not a multiple of the block size.
        h.processBlock (signal.left.data() + start, signal.right.data() + start, std::min (blockSize, (int) signal.left.size() - start));
    }
    return signal;
}
} // namespace

TEST (WistrelBlocks, AutomationSoundsTheSameInAnyBlockSize)
{
    // 16384 samples is 32 chunks of 512, so each render sees 32 changes.
    const auto signal = noisePair (16384, 0.5f);

    // One-sample blocks take every sample as a run of its own.
    const auto expected = renderAutomated (signal, 1);
    const auto out = renderAutomated (signal, 512);
    EXPECT_TRUE (sameSamples (out.left, expected.left) && sameSamples (out.right, expected.right));
    EXPECT_GT (rms (out.left, 0), 0.01f);
}

TEST (WistrelBlocks, ProcessBeforePrepareAndRePrepareMidSound)
{
    Harness h;
    h.set ("feedback", 1.0f);
    h.set ("scream", 1.0f);
    auto signal = noisePair (4096, 1.0f);
    h.process (signal.left, signal.right, 4096); // never prepared: the delay line is empty
    for (float x : signal.left)
        ASSERT_TRUE (std::isfinite (x));

    // The rates are in mixed order, so prepare must both grow and shrink the engine's buffers.
    for (double rate : { 44100.0, 8000.0, 384000.0, 96000.0 })
    {
        h.engine.prepare (rate, 16);
        // The test expects the delay buffer to hold half a second of samples: 22050 at 44.1 kHz
        // and 192000 at 384 kHz.
        EXPECT_EQ (h.engine.voices[1].delay.buffer.size(), (size_t) (rate / 2));
        signal = noisePair (8192, 1.0f);
        h.process (signal.left, signal.right, 8192); // longer than prepared
        for (size_t i = 0; i < signal.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (signal.left[i]) && std::isfinite (signal.right[i])) << rate;
        // The second half must still carry sound after re-preparing in the middle of the sound.
        EXPECT_GT (rms (signal.left, 4096), 0.01f) << rate;
    }
}

TEST (WistrelBlocks, PanicSilencesTheNextBlock)
{
    Harness h;
    h.set ("squeak", 1.0f);
    h.set ("feedback", 0.7f);
    h.set ("fbtime", 200.0f);
    h.engine.prepare (44100.0, 512);
    auto loud = noisePair (8192, 1.0f);
    // All 8192 samples are processed in 512-sample blocks, which fills the long feedback loop.
    h.process (loud.left, loud.right, 512);

    // With squeak off the left squeak level holds its last value until a reset clears it.
    h.set ("squeak", 0.0f);
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    h.engine.process (left.data(), right.data(), 512);
    EXPECT_GT (rms (left, 0), 1e-4f) << "the tail should still ring without a reset";
    EXPECT_GT (h.engine.telemetry.levels[3].load(), 0.0f);

    // The request is raised twice, and must act as a single reset.
    h.engine.resetRequested = true;
    h.engine.resetRequested = true;
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    h.engine.process (left.data(), right.data(), 512);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f) << i;
    EXPECT_EQ (h.engine.telemetry.levels[3].load(), 0.0f);
    EXPECT_EQ (h.engine.telemetry.levels[4].load(), 0.0f);
    // Processing consumes the request, so the next block runs normally.
    EXPECT_FALSE (h.engine.resetRequested.load());
}

//==============================================================================
// The LFO, read through trace A (lfo x depth) at exact phases: 25 Hz at 25.6 kHz steps 1/1024 of a cycle,
// and a trace point every 256 samples lands on phases 0.25, 0.5, 0.75, 0 (after the wrap), 0.25 ...

TEST (WistrelLfo, ShapesAtQuarterPhases)
{
    NoiseSource stream (1234);
    for (int i = 0; i < 1024; ++i)
        stream.uniform (-1.0f, 1.0f);
    // Shape 4's fifth point is expected to equal this draw.
    const float firstHold = stream.uniform (-1.0f, 1.0f); // drawn right after the 1024th sample's jitter draw

    struct Case
    {
        float shape;
        float expected[5];
    };
    // Shape 1.5 is expected to be the midpoint of shapes 1 and 2: (0 + -0.5)/2 = -0.25, (1 + 0)/2
    // = 0.5, (0 + 0.5)/2 = 0.25, and (-1 + -1)/2 = -1.
    const Case cases[] {
        { 0.0f, { 1.0f, 0.0f, -1.0f, 0.0f, 1.0f } },
        { 1.0f, { 0.0f, 1.0f, 0.0f, -1.0f, 0.0f } },
        { 2.0f, { -0.5f, 0.0f, 0.5f, -1.0f, -0.5f } },
        { 3.0f, { 1.0f, -1.0f, -1.0f, 1.0f, 1.0f } },
        { 1.5f, { -0.25f, 0.5f, 0.25f, -1.0f, -0.25f } },
        { 4.0f, { 0.0f, 0.0f, 0.0f, 0.0f, firstHold } },
    };

    for (const auto& c : cases)
    {
        Harness h;
        h.set ("speed", 25.0f);
        h.set ("jitter", 0.0f);
        h.set ("depth", 1.0f);
        h.set ("shape", c.shape);
        h.engine.prepare (25600.0, 256);
        // 1280 samples is five trace intervals of 256, hence exactly five trace points.
        std::vector<float> left (1280, 0.0f), right (1280, 0.0f);
        // Blocks of 100 samples put the trace points inside blocks rather than on block edges.
        h.process (left, right, 100);

        ASSERT_EQ (h.engine.telemetry.traceWritePos, 5);
        for (int point = 0; point < 5; ++point)
            EXPECT_NEAR (h.engine.telemetry.traceA[point], c.expected[point], 1e-6f) << "shape " << c.shape << " point " << point;
    }
}

TEST (WistrelLfo, SpreadZeroKeepsTheChannelsIdentical)
{
    const Settings busy { { "warp", 0.8f }, { "mutation", 0.4f }, { "squeak", 0.5f }, { "pinch", 0.2f }, { "shape", 3.5f },
                          { "feedback", 0.9f }, { "scream", 1.0f }, { "respeak", 1.0f }, { "depth", 1.0f }, { "speed", 5.0f } };
    const auto mono = testNoise (20000, 0.7f, 5);

    auto settings = busy;
    settings.push_back ({ "spread", 0.0f });
    // The same mono noise feeds both channels, so any difference between them can only come from
    // spread.
    const auto same = render (settings, { mono, mono });
    EXPECT_TRUE (sameSamples (same.left, same.right));

    // This turns the last entry, spread, up to 1.
    settings.back().second = 1.0f;
    const auto spread = render (settings, { mono, mono });
    EXPECT_FALSE (sameSamples (spread.left, spread.right));
}

//==============================================================================
// Stages and switches.

TEST (WistrelStages, OptionalStagesNeedMoreThanAThousandth)
{
    const auto signal = noisePair (3000, 0.5f);
    const auto off = render (bareFilters, signal);

    for (const char* stage : { "warp", "mutation", "squeak", "twist", "morph", "pinch" })
    {
        auto settings = bareFilters;
        // Each stage alone at 0.001 must leave the output bit-identical, while 0.05 must change
        // it.
        settings.push_back ({ stage, 0.001f });
        EXPECT_TRUE (sameSamples (render (settings, signal).left, off.left)) << stage << " at 0.001";
        settings.back().second = 0.05f;
        EXPECT_FALSE (sameSamples (render (settings, signal).left, off.left)) << stage << " at 0.05";
    }
}

TEST (WistrelStages, FeedbackDitherOnlyAboveUnityGain)
{
    const auto signal = noisePair (2000, 0.5f);
    struct Case
    {
        Settings settings;
        bool drawsDither;
    };
    const Case cases[] {
        { { { "feedback", 0.2f } }, false },
        { { { "feedback", 0.73f } }, false },
        { { { "feedback", 0.73f }, { "scream", 1.0f }, { "respeak", 1.0f } }, true },
    };

    for (const auto& c : cases)
    {
        Harness h;
        applySettings (h, c.settings);
        h.engine.prepare (44100.0, 512);
        auto s = signal;
        h.process (s.left, s.right, 512);
        // The voice's noise state stays at 99u exactly when no dither value was drawn.
        EXPECT_EQ (h.engine.voices[0].noise.state != 99u, c.drawsDither);
        // Both voices must draw the same number of dither values.
        EXPECT_EQ (h.engine.voices[0].noise.state, h.engine.voices[1].noise.state);
    }
}

TEST (WistrelStages, ScreamRunsTheSqueakBandEvenAtZero)
{
    const auto signal = noisePair (2000, 0.5f);
    for (bool scream : { false, true })
    {
        Harness h;
        h.set ("squeak", 0.0f);
        h.set ("scream", scream ? 1.0f : 0.0f);
        h.engine.prepare (44100.0, 512);
        auto s = signal;
        h.process (s.left, s.right, 512);
        // With squeak at zero, the squeak level becomes non-zero only when scream is on, and level
        // slot 3 follows it.
        EXPECT_EQ (h.engine.voices[0].squeakLevel != 0.0f, scream);
        EXPECT_EQ (h.engine.telemetry.levels[3].load() > 0.0f, scream);
    }
}

TEST (WistrelStages, FullPinchHoldsEvery41SamplesInQuarterSteps)
{
    auto settings = bareFilters;
    settings.insert (settings.end(), { { "pinch", 1.0f }, { "bandpass", 0.0f } });
    Harness h;
    applySettings (h, settings);
    h.engine.prepare (44100.0, 512);
    // 400 samples of a 300 Hz sine at 0.9; the right channel gets a copy.
    auto sine = testSine (400, 300.0f, 44100.0f, 0.9f), other = sine;
    h.process (sine, other, 512);

    // The delay line stores the stage's output: quarter steps (to rounding), changing only on every 41st sample.
    const auto& stored = h.engine.voices[0].delay.buffer;
    int changes = 0;
    for (size_t i = 0; i < 400; ++i)
    {
        EXPECT_NEAR (stored[i] * 4.0f, std::round (stored[i] * 4.0f), 1e-5f) << i;
        if (i < 40)
        {
            // Before the first hold, at the 41st sample, the stored value is still zero.
            EXPECT_EQ (stored[i], 0.0f) << i;
        }
        if (i > 0 && std::fabs (stored[i] - stored[i - 1]) > 1e-5f)
        {
            // Changes may occur only where i + 1 is a multiple of 41: i = 40, 81, 122 and so on.
            EXPECT_EQ ((i + 1) % 41, 0u) << i;
            ++changes;
        }
    }
    // 400 samples allow up to 9 changes; more than 3 shows the hold really steps.
    EXPECT_GT (changes, 3);
}

TEST (WistrelStages, FilterBlendPassesAndStopsTheRightBands)
{
    struct Case
    {
        const char* name;
        float bandpass, cutoff1, cutoff2, passHz, stopHz;
    };
    const Case cases[] {
        { "low-pass", 0.0f, 1000.0f, 1000.0f, 200.0f, 8000.0f },
        { "high-pass", 1.0f, 20000.0f, 1000.0f, 8000.0f, 200.0f },
    };

    const auto gainAt = [] (const Case& c, float hz)
    {
        auto settings = bareFilters;
        settings.insert (settings.end(), { { "bandpass", c.bandpass }, { "cutoff1", c.cutoff1 }, { "cutoff2", c.cutoff2 } });
        const auto sine = testSine (8820, hz, 44100.0f, 0.05f);
        // 0.2 s of sine is rendered and the second half measured. Dividing by the input RMS, 0.05
        // / √2 ≈ 0.0354, makes 1.0 mean unity gain.
        return rms (render (settings, { sine, sine }).left, 4410) / (0.05f / std::sqrt (2.0f));
    };

    for (const auto& c : cases)
    {
        EXPECT_GT (gainAt (c, c.passHz), 0.5f) << c.name;
        EXPECT_LT (gainAt (c, c.stopHz), 0.1f) << c.name;
    }
}

//==============================================================================
// The run path computes filter coefficients and sines ahead with helpers that must match the per-sample
// primitives to the bit, or a run's length would change the sound.

TEST (WistrelRunHelpers, SplitFilterAndInRangeSineMatchThePrimitives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases include a NaN cutoff, a negative cutoff and very small and very large damping, so
    // the two filter forms must agree on degenerate input as well.
    const std::tuple<float, float, float> filters[] { { 1000.0f, 0.01f, 44100.0f }, { 20000.0f, 2.0f, 44100.0f },
                                                      { 5.0f, 0.3f, 8000.0f },      { nan, 0.0025f, 96000.0f },
                                                      { -40.0f, 1.0f, 48000.0f },   { 3000.0f, 4.0f, 8000.0f } };
    const auto input = testNoise (300, 1.0f, 9);
    for (const auto& [cutoff, k, rate] : filters)
    {
        TptSvf whole, split;
        const auto coefficients = svfCoefficients (cutoff, k, rate);
        for (float x : input)
        {
            whole.process (x, cutoff, k, rate);
            split.step (x, coefficients, k);
        }
        // All five state values must be equal exactly, not just the outputs.
        EXPECT_TRUE (whole.lp == split.lp && whole.bp == split.bp && whole.hp == split.hp && whole.s1 == split.s1 && whole.s2 == split.s2)
            << cutoff << " Hz, k " << k;
    }

    for (int i = -200000; i <= 200000; ++i)
    {
        // This covers 400001 points from about -99980 to 99980, with small offsets off the 0.4999
        // grid.
        const float x = (float) i * 0.4999f + 1.0e-3f * (float) (i % 7);
        ASSERT_TRUE (inFastSinRange (x));
        ASSERT_EQ (fastSinInRange (x), fastSin (x)) << x;
    }
    // A value just past the tested span must fall outside the fast range, and so must NaN.
    EXPECT_FALSE (inFastSinRange (1.0001e5f));
    EXPECT_FALSE (inFastSinRange (nan));
}

//==============================================================================
// Golden renders guard the sound against accidental change; regenerate with HV_REGENERATE_GOLDEN=1.

namespace
{
// Two seconds at 44.1 kHz: the left channel is noise plus a 110 Hz sine at 0.4, and the right is a
// 220 Hz sine at 0.5.
Stereo goldenSignal()
{
    const int n = 88200;
    Stereo signal { testNoise (n, 0.3f, 7), testSine (n, 220.0f, 44100.0f, 0.5f) };
    for (int i = 0; i < n; ++i)
        signal.left[(size_t) i] += 0.4f * std::sin (6.2831853f * 110.0f * (float) i / 44100.0f);
    return signal;
}

// Scream and respeak lift the feedback loop above unity gain: that render is chaotic.
const std::tuple<const char*, GoldenKind, Settings> goldenSettings[] {
    { "wistrel_defaults.f32", GoldenKind::stable, {} },
    { "wistrel_everything.f32", GoldenKind::chaotic,
      { { "warp", 0.7f }, { "mutation", 0.4f }, { "squeak", 0.6f }, { "twist", 0.5f },
        { "morph", 0.3f }, { "pinch", 0.2f }, { "scream", 1.0f }, { "respeak", 1.0f },
        { "feedback", 0.8f }, { "depth", 0.9f }, { "speed", 3.0f }, { "shape", 2.5f },
        { "jitter", 0.6f }, { "spread", 0.7f }, { "fbtime", 120.0f } } },
    // The sharpest stable resonance, where the filters' coefficient precision shows.
    { "wistrel_resonant.f32", GoldenKind::stable, { { "resonance", 1.0f }, { "respeak", 1.0f }, { "feedback", 0.0f } } },
};
} // namespace

TEST (WistrelGolden, TwoSecondsAtEachSetting)
{
    const auto signal = goldenSignal();
    for (const auto& [file, kind, values] : goldenSettings)
    {
        const auto out = render (values, signal);
        // The kind is passed through, so the comparison can treat a stable render differently from
        // a chaotic one.
        expectMatchesGolden (file, out.left, out.right, 44100.0, kind);
    }
}

//==============================================================================
// The AVX copy of the run passes must round every operation as the SSE2 copy does, even where the sound
// is chaotic and a difference of one ulp would grow to full scale.

TEST (WistrelPaths, AvxAndSse2GiveTheSameSamples)
{
    if (! cpu::detail::supportsAvx())
        GTEST_SKIP() << "this CPU has no AVX";

    const auto expectSame = [] (const std::pair<Stereo, Stereo>& out, const std::string& what)
    {
        EXPECT_TRUE (sameSamples (out.first.left, out.second.left) && sameSamples (out.first.right, out.second.right)) << what;
        // Also requires sound, so two silent paths cannot agree trivially.
        EXPECT_GT (rms (out.first.left, 0), 0.01f) << what;
    };

    const auto signal = goldenSignal();
    for (const auto& [file, kind, values] : goldenSettings)
        expectSame (renderOnEachPath ([&, &settings = values] { return render (settings, signal, 44100.0f, 512); }), file);

    // Odd block sizes, a loop shorter than a run and non-finite input; moving rows.
    const Settings shortLoop { { "warp", 0.6f }, { "mutation", 0.5f }, { "pinch", 0.3f }, { "scream", 1.0f }, { "feedback", 0.8f },
                               { "fbtime", 0.5f }, { "squeak", 0.8f }, { "twist", 0.4f }, { "morph", 0.3f } };
    auto broken = noisePair (20000, 0.5f);
    for (int i : { 3000, 3001, 3070, 9000 })
        broken.left[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
    // 96 kHz with 37-sample blocks puts runs at odd lengths around the NaNs.
    expectSame (renderOnEachPath ([&] { return render (shortLoop, broken, 96000.0f, 37); }), "short loop, non-finite input");
    expectSame (renderOnEachPath ([&] { return renderAutomated (noisePair (16384, 0.5f), 512); }), "automated");
}
