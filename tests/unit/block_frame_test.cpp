/*
 * Drives the shared block frame, FramedEngine, through a probe engine that adds no effect of its
 * own, so each test sees only what the frame does. A test sets parameters by ID on the harness,
 * prepares the engine and processes vectors. The frame smooths the rows and splits each block into
 * runs for processRun, and the probe records those runs, the gain each sample saw and each block's
 * switches. The tests then check smoothing, run splitting, the output stage, meters, held levels,
 * the scope and trace rings, reset requests and non-finite values.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

// A minimal engine on the shared frame: wet is the dry signal times a gain taken from row 0,
// so every test below sees the frame itself and nothing of a real effect.
class FrameProbeEngine : public FramedEngine<FrameProbeEngine>
{
public:
    // Twenty generic rows, then eight named ones; the tests reach rows only by ID, apart from
    // ParamRow::input in processRun.
    static const ParamSpecTable& getParamSpecs()
    {
        // Built on the first call only; a function-local static is initialised once even when
        // several threads call.
        static const ParamSpecTable table = []
        {
            ParamSpecTable t;
            static const char* ids[] { "p0",  "p1",  "p2",  "p3",  "p4",  "p5",  "p6",  "p7",  "p8",  "p9",
                                       "p10", "p11", "p12", "p13", "swa", "swb", "p16", "p17", "p18", "p19" };
            for (auto* id : ids)
                t.push_back ({ id, id, 0.0f, 1.0f, 0.0f, ParamKind::percent });
            // Row 0 is the probe's gain, so a default of 1 makes the wet path equal the driven dry
            // one; the non-finite test relies on this default.
            t[0].defaultValue = 1.0f;
            t.push_back ({ "mix", "Mix", 0.0f, 1.0f, 1.0f, ParamKind::percent });
            t.push_back ({ "spread", "Spread", 0.0f, 1.0f, 0.0f, ParamKind::percent });
            t.push_back ({ "p22", "p22", 0.0f, 1.0f, 0.0f, ParamKind::percent });
            t.push_back ({ "p23", "p23", 0.0f, 1.0f, 0.0f, ParamKind::percent });
            t.push_back ({ "input", "Input", -24.0f, 24.0f, 0.0f, ParamKind::decibels });
            // The output row's -36 dB floor is the value the output-stage test expects to mute
            // completely, while -35.9 dB still passes sound.
            t.push_back ({ "output", "Output", -36.0f, 12.0f, 0.0f, ParamKind::decibels });
            t.push_back ({ "ceiling", "Ceiling", -24.0f, 0.0f, 0.0f, ParamKind::decibels });
            t.push_back ({ "bypass", "Bypass", 0.0f, 1.0f, 0.0f, ParamKind::toggle });
            return t;
        }();
        return table;
    }

    // Clearing smoothingReady makes the next block start the rows at their block values instead of
    // gliding, as the first-sample test checks after each prepare.
    void prepare (double newSampleRate, int) override
    {
        sampleRate = (float) newSampleRate;
        smoothingReady = false;
    }

    // Counted so the reset test can see a doubled request consumed once.
    void reset() override { ++resets; }

    int resets = 0;
    // traceValueA reports this count, so each trace entry shows how many samples had run when it
    // was written.
    int samplesSeen = 0;
    bool lastSwitchA = false, lastSwitchB = false;
    float lastSmoothedGain = 0.0f;
    struct Run
    {
        int length;
        bool constant;
    };
    // One entry per processRun call, in order; together with gains the tests check coverage of the
    // block and that constant runs really hold still.
    std::vector<Run> runs;
    std::vector<float> gains; // row 0 as each sample saw it

private:
    friend class FramedEngine<FrameProbeEngine>;

    // Called once per block with the swa and swb switches, as the switch test shows.
    void beginBlock (bool a, bool b) { lastSwitchA = a; lastSwitchB = b; }

    void processRun (float* left, float* right, int n, SmoothedRun rows)
    {
        // Recorded first, so gains grows by exactly this run's length and stays aligned with runs.
        runs.push_back ({ n, rows.isConstant() });
        for (int i = 0; i < n; ++i)
        {
            const float* p = rows.at (i);
            const float gain = p[0];
            gains.push_back (gain);
            lastSmoothedGain = gain;
            ++samplesSeen;
            // Dry is the input times the input row and wet is that dry times row 0, so at mix 0
            // only the dry reaches outputStage.
            left[i] = outputStage (p, left[i] * p[ParamRow::input], left[i] * p[ParamRow::input] * gain);
            right[i] = outputStage (p, right[i] * p[ParamRow::input], right[i] * p[ParamRow::input] * gain);
        }
    }

    // Trace point A takes samplesSeen; B's fixed 5 is clamped to 1 by the frame, as the scope and
    // trace test expects.
    float traceValueA() const { return (float) samplesSeen; }
    float traceValueB() const { return 5.0f; }
    void publishLevels() {}
};

using Harness = EngineHarness<FrameProbeEngine>;

TEST (BlockFrame, MixZeroWithUnityGainsIsTheSoftSaturatedDry)
{
    Harness h;
    // With mix 0 the wet path must not reach the output; the expected values pass 12345 as wet, so
    // any leak would show.
    h.set ("mix", 0.0f);
    h.set ("p0", 0.0f);
    // Set before prepare, so the first block takes these values exactly, with no glide.
    h.engine.prepare (48000.0, 64);
    std::vector<float> l { 0.1f, -0.5f, 0.9f }, r { 0.2f, 0.3f, -0.05f };
    const auto inL = l, inR = r;
    h.process (l, r, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        // Output and ceiling at 0 dB are gain 1; the third argument is the mix, as the other tests
        // call outputStage.
        EXPECT_FLOAT_EQ (l[i], outputStage (inL[i], 12345.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_FLOAT_EQ (r[i], outputStage (inR[i], 12345.0f, 0.0f, 1.0f, 1.0f));
    }
}

TEST (BlockFrame, FirstSampleAfterPrepareUsesBlockValuesExactly)
{
    Harness h;
    h.set ("p0", 0.25f);
    h.engine.prepare (44100.0, 16);
    std::vector<float> l (4, 0.0f), r (4, 0.0f);
    h.process (l, r, 4);
    // Exact equality: the first sample after prepare takes the block value with no smoothing step.
    EXPECT_EQ (h.engine.lastSmoothedGain, 0.25f);

    // From then on it glides: a change moves only part of the way within one sample.
    h.set ("p0", 1.0f);
    std::vector<float> one (1, 0.0f), two (1, 0.0f);
    h.process (one, two, 1);
    EXPECT_GT (h.engine.lastSmoothedGain, 0.25f);
    // The 0.26 bound lets one sample cover at most 0.01 of the 0.75 step.
    EXPECT_LT (h.engine.lastSmoothedGain, 0.26f);

    // A new prepare jumps again.
    h.engine.prepare (44100.0, 16);
    h.process (one, two, 1);
    EXPECT_EQ (h.engine.lastSmoothedGain, 1.0f);
}

TEST (BlockFrame, OutputAtItsMinimumMutesAndCeilingBoundsTheOutput)
{
    struct Case { float outputDb, ceilingDb, expectedMaxAbs; bool silent; };
    // The audible bounds are 1.016129 times the ceiling gain, at 0 dB and at -24 dB alike, so the
    // ceiling scales the whole output stage.
    const Case cases[] {
        { -36.0f,  0.0f, 0.0f, true },
        { -35.9f,  0.0f, 1.0161290f, false },
        { 12.0f, -24.0f, 1.016129f * decibelsToGain (-24.0f, -100.0f), false },
    };
    for (const auto& c : cases)
    {
        Harness h;
        h.set ("output", c.outputDb);
        h.set ("ceiling", c.ceilingDb);
        // +24 dB drives the unit-peak noise to about 15.8 times full scale, so saturation and the
        // ceiling set the peak.
        h.set ("input", 24.0f);
        h.engine.prepare (48000.0, 512);
        auto l = testNoise (4096, 1.0f, 3), r = testNoise (4096, 1.0f, 4);
        h.process (l, r, 512);
        float peak = 0.0f;
        for (size_t i = 0; i < l.size(); ++i)
            peak = std::max ({ peak, std::fabs (l[i]), std::fabs (r[i]) });
        // At the output minimum even a driven input must give exact zeros.
        if (c.silent)
            EXPECT_EQ (peak, 0.0f);
        else
        {
            EXPECT_GT (peak, 0.0f);
            EXPECT_LE (peak, c.expectedMaxAbs);
        }
    }
}

TEST (BlockFrame, MetersAndClipFlag)
{
    struct Case { float outPeakFactor; bool clip; };
    // The clip threshold lies between 0.85 and 0.86 times the ceiling gain; each case sits just to
    // one side of it.
    for (const Case c : { Case { 0.86f, true }, Case { 0.85f, false } })
    {
        Harness h;
        h.set ("mix", 0.0f);
        h.set ("ceiling", -6.0f);
        h.engine.prepare (48000.0, 64);
        const float lim = decibelsToGain (-6.0f, -100.0f);
        // Find the input whose saturated output is the wanted multiple of the ceiling gain.
        float lo = 0.0f, hi = 2.0f * lim;
        // Bisection: 60 halvings of 0 to 2 lim leave lo just under and hi just over the input
        // giving the target output.
        for (int i = 0; i < 60; ++i)
        {
            const float mid = 0.5f * (lo + hi);
            (outputStage (mid, 0.0f, 0.0f, 1.0f, lim) < c.outPeakFactor * lim ? lo : hi) = mid;
        }
        const float x = c.clip ? hi : lo;
        // Only left sample 1 is loud, negated so the meters must take magnitudes.
        std::vector<float> l { 0.01f, -x, 0.0f }, r { -0.02f, 0.0f, 0.0f };
        h.process (l, r, 3);
        // levels[0] is the block's input peak, levels[1] its output peak.
        EXPECT_FLOAT_EQ (h.engine.telemetry.levels[0].load(), x);
        EXPECT_EQ (h.engine.telemetry.levels[1].load(), std::fabs (l[1]));
        EXPECT_EQ (h.engine.telemetry.clip.load(), c.clip);
    }
}

// A display polls every 33 ms, dozens of small blocks apart: what it reads must cover all of them.
TEST (BlockFrame, HeldLevelsGatherEveryBlockSinceTheReaderLastLooked)
{
    // Two block sizes, so the held values cannot depend on how many blocks fill 33 ms.
    for (int blockSize : { 32, 64 })
    {
        SCOPED_TRACE (blockSize);
        Harness h;
        h.set ("mix", 0.0f);
        h.engine.prepare (48000.0, blockSize);
        auto& t = h.engine.telemetry;
        // readHeld advances this position, so a second read with it sees only newer blocks.
        std::uint32_t seen = t.heldSequence;

        // 33 ms of blocks; the 5th clips (a saturated 3.0 is 1.0, above 0.85 x the ceiling), the rest are quiet.
        const auto run = [&] (int blocks, int loud)
        {
            for (int b = 0; b < blocks; ++b)
            {
                std::vector<float> l ((size_t) blockSize, b == loud ? 3.0f : 0.01f), r = l;
                h.process (l, r, blockSize);
            }
        };
        // 1584 samples is 33 ms at 48 kHz: 49 blocks of 32 or 24 of 64, with block 4 loud.
        run (1584 / blockSize, 4);
        // The last block was quiet, so only the held read may still show the clip.
        ASSERT_FALSE (t.clip.load());
        auto held = t.readHeld (seen);
        EXPECT_TRUE (held.clip);
        EXPECT_EQ (held.levels[0], 3.0f);
        EXPECT_EQ (held.levels[1], softSaturate (3.0f));

        // Nothing played since: the newest block again, as the last-block values show it.
        held = t.readHeld (seen);
        EXPECT_FALSE (held.clip);
        EXPECT_EQ (held.levels[0], 0.01f);

        // A reader further behind than the ring holds gets the newest blocks, without the ones it lost.
        run (EngineTelemetry::heldBlocks + 8, 0);
        held = t.readHeld (seen);
        EXPECT_FALSE (held.clip);
        EXPECT_EQ (held.levels[0], 0.01f);
    }
}

TEST (BlockFrame, HeldGainsKeepTheirLowestAndADamagedValueHidesNothing)
{
    EngineTelemetry t;
    // Bit 2 holds levels[2] at its lowest; levels[0] keeps its highest.
    t.lowestHeldLevels = 1 << 2;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Block { float input, gain; };
    std::uint32_t seen = 0;
    // Finite inputs 0.2, 0.5, 0.1 give 0.5 and finite gains 1.0, 0.3, 0.9 give 0.3; each NaN is
    // skipped.
    for (const auto b : { Block { 0.2f, 1.0f }, Block { 0.5f, 0.3f }, Block { 0.1f, nan }, Block { nan, 0.9f } })
    {
        t.levels[0] = b.input;
        t.levels[2] = b.gain;
        t.holdBlock();
    }
    const auto held = t.readHeld (seen);
    EXPECT_EQ (held.levels[0], 0.5f);
    EXPECT_EQ (held.levels[2], 0.3f);
    EXPECT_EQ (seen, 4u);
}

TEST (BlockFrame, ScopeAndTracePositionsCarryAcrossOddBlocks)
{
    Harness h;
    h.engine.prepare (48000.0, 512);
    // Blocks of 100 never line up with the 256-sample trace step or the scope size, so positions
    // must carry across block ends.
    std::vector<float> l (100, 0.5f), r (100, 0.25f);
    int processed = 0;
    std::vector<int> traceBlocks;
    for (int block = 1; block <= 9; ++block)
    {
        const int before = h.engine.telemetry.traceWritePos;
        auto bl = l, br = r;
        h.process (bl, br, 100);
        processed += 100;
        if (h.engine.telemetry.traceWritePos != before)
            traceBlocks.push_back (block);
    }
    // Trace points at samples 256, 512 and 768 fall inside blocks 3 (201 to 300), 6 (501 to 600)
    // and 8 (701 to 800).
    EXPECT_EQ (traceBlocks, (std::vector<int> { 3, 6, 8 }));
    EXPECT_EQ (h.engine.telemetry.scopeWritePos, processed % EngineTelemetry::scopeSize);
    // These counts show each trace point is taken at its own sample, not at the end of its block.
    EXPECT_EQ (h.engine.telemetry.traceA[0], 256.0f);
    EXPECT_EQ (h.engine.telemetry.traceA[1], 512.0f);
    EXPECT_EQ (h.engine.telemetry.traceB[0], 1.0f); // clamped
    // The scope stores the mean of both outputs; with gain 1 at mix 1 each output is the saturated
    // input.
    EXPECT_FLOAT_EQ (h.engine.telemetry.scope[0], 0.5f * (softSaturate (0.5f) + softSaturate (0.25f)));

    // Both rings wrap.
    std::vector<float> big (EngineTelemetry::scopeSize * 33, 0.0f), big2 = big;
    h.process (big, big2, 997);
    EXPECT_EQ (h.engine.telemetry.scopeWritePos, (processed + (int) big.size()) % EngineTelemetry::scopeSize);
    EXPECT_EQ (h.engine.telemetry.traceWritePos, ((processed + (int) big.size()) / 256) % EngineTelemetry::traceSize);
}

// Engines work a run at a time and hoist what depends on the rows when a run says they hold still,
// so the runs must be short, cover the block, and be marked constant only when no row moves.
TEST (BlockFrame, RunsCoverTheBlockAndAreConstantOnlyWhileEveryRowHolds)
{
    Harness h;
    h.set ("p0", 0.0f);
    h.engine.prepare (48000.0, 4096);
    std::vector<float> l (4096, 0.1f), r (4096, 0.1f);
    // This first block after prepare settles on p0 = 0 at once, so the glide below starts from
    // exactly 0.
    h.process (l, r, 100); // settles on the start value at once

    h.set ("p0", 1.0f);
    h.engine.runs.clear();
    h.engine.gains.clear();
    l.assign (4096, 0.1f);
    r = l;
    // Called on the engine directly so all 4000 samples arrive as one block and all splitting is
    // the frame's.
    h.engine.process (l.data(), r.data(), 4000);

    int covered = 0;
    bool seenConstant = false;
    for (const auto& run : h.engine.runs)
    {
        EXPECT_GE (run.length, 1);
        EXPECT_LE (run.length, 64);
        const auto first = h.engine.gains.begin() + covered;
        // A constant run must hold one gain; a moving run after a constant one would mean the rows
        // started moving again.
        if (run.constant)
            EXPECT_TRUE (std::all_of (first, first + run.length, [&] (float g) { return g == *first; }));
        else
            EXPECT_FALSE (seenConstant) << "a run after the rows came to rest is marked moving";
        seenConstant |= run.constant;
        covered += run.length;
    }
    EXPECT_EQ (covered, 4000);
    ASSERT_EQ (h.engine.gains.size(), 4000u);

    // The glide is the frame's one-pole at every sample, whatever the run boundaries.
    const float a = onePoleTime (0.03f, 48000.0f);
    float expected = 0.0f;
    for (int i = 0; i < 4000; ++i)
    {
        expected += (1.0f - expected) * a;
        ASSERT_EQ (h.engine.gains[(size_t) i], expected) << "sample " << i;
    }
    EXPECT_FALSE (h.engine.runs.front().constant);

    // Once at rest, the following blocks run on constant rows from their first sample.
    for (int b = 0; b < 40; ++b)
        h.process (l, r, 4096);
    // 40 blocks of 4096 are about 3.4 s, over a hundred 30 ms time constants, so every row has
    // settled.
    h.engine.runs.clear();
    h.engine.process (l.data(), r.data(), 512);
    EXPECT_TRUE (std::all_of (h.engine.runs.begin(), h.engine.runs.end(), [] (const auto& run) { return run.constant; }));
}

TEST (BlockFrame, ResetRequestConsumedOnceEvenByAnEmptyBlock)
{
    Harness h;
    h.engine.prepare (48000.0, 64);
    // Two requests before one block still mean one reset.
    h.engine.resetRequested.exchange (true);
    h.engine.resetRequested.exchange (true);
    h.engine.telemetry.levels[0].store (0.7f);
    h.engine.telemetry.clip.store (true);
    // An empty block with null buffers still consumes the request and clears the meters and clip
    // flag, running no samples.
    h.engine.process (nullptr, nullptr, 0);
    EXPECT_EQ (h.engine.resets, 1);
    EXPECT_FALSE (h.engine.resetRequested.load());
    EXPECT_EQ (h.engine.telemetry.levels[0].load(), 0.0f);
    EXPECT_FALSE (h.engine.telemetry.clip.load());
    EXPECT_EQ (h.engine.samplesSeen, 0);

    h.engine.process (nullptr, nullptr, 0);
    EXPECT_EQ (h.engine.resets, 1);
}

TEST (BlockFrame, SwitchesAreReadOncePerBlockWithoutSmoothing)
{
    Harness h;
    h.engine.prepare (48000.0, 64);
    std::vector<float> l (8, 0.0f), r (8, 0.0f);
    h.set ("swa", 1.0f);
    h.process (l, r, 8);
    EXPECT_TRUE (h.engine.lastSwitchA);
    EXPECT_FALSE (h.engine.lastSwitchB);
    h.set ("swa", 0.5f);
    // Switches take effect in the block they are set; 0.5 reads as off and 0.51 as on.
    h.set ("swb", 0.51f);
    h.process (l, r, 8);
    EXPECT_FALSE (h.engine.lastSwitchA);
    EXPECT_TRUE (h.engine.lastSwitchB);
}

TEST (BlockFrame, NonFiniteParameterValuesDoNotPoisonTheSmoothing)
{
    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        // Before the first block: the row default stands in.
        Harness h;
        h.set ("p0", bad);
        h.set ("output", bad);
        h.engine.prepare (48000.0, 64);
        std::vector<float> l (64, 0.3f), r (64, -0.3f);
        h.process (l, r, 64);
        // p0's default of 1 stands in for the bad value.
        EXPECT_EQ (h.engine.lastSmoothedGain, 1.0f);
        for (float x : l)
            EXPECT_TRUE (std::isfinite (x));
        // Output's default 0 dB stands in as gain 1, and at mix 1 dry and wet are both 0.3.
        EXPECT_FLOAT_EQ (l[0], outputStage (0.3f, 0.3f, 1.0f, 1.0f, 1.0f));

        // Later: the last finite smoothed value holds, and a finite value glides on from there.
        h.set ("p0", 0.5f);
        h.set ("output", 0.0f);
        h.process (l, r, 64);
        // Partway between 1 and 0.5 after 64 samples of glide.
        const float held = h.engine.lastSmoothedGain;
        h.set ("p0", bad);
        h.process (l, r, 64);
        // The bad value freezes the glide at the last finite smoothed value.
        EXPECT_EQ (h.engine.lastSmoothedGain, held);
        for (float x : l)
            EXPECT_TRUE (std::isfinite (x));
        h.set ("p0", 0.5f);
        h.process (l, r, 64);
        EXPECT_TRUE (std::isfinite (h.engine.lastSmoothedGain));
        // Gliding on toward 0.5 lowers the gain, so smoothing resumed from the held value.
        EXPECT_LT (h.engine.lastSmoothedGain, held);
    }
}

TEST (BlockFrame, ProcessBeforePrepareIsSafe)
{
    Harness h;
    // No prepare has run, so the frame works from its constructed state.
    auto l = testNoise (300, 1.0f, 9), r = testNoise (300, 1.0f, 10);
    h.process (l, r, 300);
    for (size_t i = 0; i < l.size(); ++i)
        EXPECT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i]));
}
