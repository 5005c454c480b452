#include "engines/WistrelEngine.h"

#include "engines/CpuDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

template class FramedEngine<WistrelEngine>;

namespace
{
// Row indices of the filter-warp table.
namespace Row
{
    enum : int
    {
        cutoff1, cutoff2, resonance, bandpass, warp, mutation, speed, depth, shape, sweep, jitter, squeak,
        feedback, drive, scream, respeak, squelch, morph, twist, pinch, mix, spread, fbtime, damp,
        input, output, ceiling
    };
}

// Optional stages cost nothing until their amount passes this.
constexpr float stageThreshold = 0.001f;

constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

inline float clampTo (float x, float lo, float hi) noexcept { return std::min (std::max (x, lo), hi); }

// out[i] = fastSin (x[i]) for from <= i < to, vectorised when every argument is in range.
inline void sineRun (const float* x, float* out, int from, int to) noexcept
{
    int outOfRange = 0;
    for (int i = from; i < to; ++i)
        outOfRange += ! inFastSinRange (x[i]);

    if (outOfRange == 0)
        for (int i = from; i < to; ++i)
            out[i] = fastSinInRange (x[i]);
    else
        for (int i = from; i < to; ++i)
            out[i] = fastSin (x[i]);
}

// std::round (half away from zero) without the library call; exact for every float.
inline float roundHalfAway (float x) noexcept
{
    if (! (std::fabs (x) < 1.0e9f))
        return std::round (x);
    const auto r = (float) (std::int64_t) ((double) std::fabs (x) + 0.5);
    return std::copysign (r, x);
}
}

struct WistrelEngine::RowValues
{
    RowValues() = default;

    RowValues (const float* p, bool scream, bool respeak) noexcept : rows (p)
    {
        jitter = p[Row::jitter];
        jitterCoefficient = 0.0005f * (1.0f + 40.0f * jitter);
        jitterRate = 1.5f * jitter;
        jitterDepth = 0.6f * jitter;
        // Written so that NaN selects shape 0.
        const float s = p[Row::shape] > 0.0f ? (p[Row::shape] < 4.0f ? p[Row::shape] : 4.0f) : 0.0f;
        shapeIndex = std::min ((int) s, 3);
        shapeFraction = s - (float) shapeIndex;
        spreadOffset = 0.5f * p[Row::spread];
        speed = p[Row::speed];

        g = p[Row::feedback] * 1.3f * (respeak ? 1.08f : 1.0f) * (scream ? 1.1f : 1.0f);
        const float rho = respeak ? std::min (0.6f * p[Row::resonance] + 0.4f, 1.0f) : p[Row::resonance];
        const float q = respeak ? 0.995f : 0.97f;
        k1 = 2.0f * (1.0f - q * rho);
        k2 = 2.0f * (1.0f - 0.85f * rho);
        damping = 0.05f + 0.93f * (1.0f - p[Row::damp]);
        driveGain = 1.0f + 14.0f * p[Row::drive];
        driveLevel = 1.0f + 1.5f * p[Row::drive];
        input = p[Row::input];
        fbtime = p[Row::fbtime];
        cutoff1 = p[Row::cutoff1];
        cutoff2 = p[Row::cutoff2];
        depth = p[Row::depth];
        sweep = p[Row::sweep];
        squelchScale = 24.0f * p[Row::squelch];
        b = p[Row::bandpass];

        warp = p[Row::warp];
        warpFeedbackGain = 0.7f * warp;
        mutation = p[Row::mutation];
        mutationDry = 1.0f - mutation;
        mutationWet = 1.4f * mutation;
        squeak = p[Row::squeak];
        squeakP = scream ? 240.0f * squeak + 160.0f : 70.0f * squeak + 6.0f;
        squeakDamping = 1.0f / squeakP;
        squeakGain = 40.0f * squeak + 8.0f;
        squeakMix = squeak + (scream ? 0.5f : 0.0f);
        twist = p[Row::twist];
        twistOffset = 0.5f * twist;
        twistGain = 1.0f + 6.0f * twist;
        twistLevel = 1.0f + twist;
        morph = p[Row::morph];
        morphGain = 1.0f + 7.0f * morph;
        pinch = p[Row::pinch];
        pinchPeriod = 1.0f + 40.0f * pinch * pinch;
        pinchAmount = std::min (1.5f * pinch, 1.0f);

        const bool twisting = twist > stageThreshold, pinching = pinch > stageThreshold;
        twistCentre = twisting ? softSaturate (twistOffset) : 0.0f;
        pinchStep = pinching ? fastExp2 (15.0f - 13.0f * pinch) : 1.0f;

        switches = shapeIndex
                 | (g > 0.95f ? ditherOn : 0) // keeps a self-oscillating loop from settling into silence
                 | (warp > stageThreshold ? warpOn : 0)
                 | (mutation > stageThreshold ? mutationOn : 0)
                 | (squeak > stageThreshold || scream ? squeakOn : 0)
                 | (twisting ? twistOn : 0)
                 | (morph > stageThreshold ? morphOn : 0)
                 | (pinching ? pinchOn : 0);
    }

    enum Switch : int { ditherOn = 4, warpOn = 8, mutationOn = 16, squeakOn = 32, twistOn = 64, morphOn = 128, pinchOn = 256 };
    bool has (int s) const noexcept { return (switches & s) != 0; }

    const float* rows = nullptr;
    int switches = 0; // the LFO shape index in the low bits, the optional stages above
    int shapeIndex = 0;
    float jitter = 0, jitterCoefficient = 0, jitterRate = 0, jitterDepth = 0, shapeFraction = 0, spreadOffset = 0, speed = 0;
    float g = 0, k1 = 0, k2 = 0, damping = 0, driveGain = 0, driveLevel = 0, input = 0, fbtime = 0;
    float cutoff1 = 0, cutoff2 = 0, depth = 0, sweep = 0, squelchScale = 0, b = 0;
    float warp = 0, warpFeedbackGain = 0, mutation = 0, mutationDry = 0, mutationWet = 0;
    float squeak = 0, squeakP = 0, squeakDamping = 0, squeakGain = 0, squeakMix = 0;
    float twist = 0, twistOffset = 0, twistGain = 0, twistLevel = 0, twistCentre = 0;
    float morph = 0, morphGain = 0, pinch = 0, pinchPeriod = 0, pinchStep = 1, pinchAmount = 0;
};

void WistrelEngine::prepare (double newSampleRate, int)
{
    sampleRate = (float) newSampleRate;
    avxPath = cpu::chosenPath() == cpu::Path::avx;

    for (auto& voice : voices)
    {
        voice.delay.resize ((int) (sampleRate * 0.5f));
        voice.reset();
    }

    smoothingReady = false;
}

void WistrelEngine::reset()
{
    for (auto& voice : voices)
        voice.reset();
}

void WistrelEngine::Voice::reset() noexcept
{
    filter1.clear();
    filter2.clear();
    squeakFilter.clear();
    std::fill (std::begin (allpassState), std::end (allpassState), 0.0f);
    warpFeedback = 0.0f;
    delay.clear();
    feedbackFiltered = 0.0f;
    envelope = 0.0f;
    dc.clear();
    pinchHeld = 0.0f;
    pinchCounter = 0.0f;
    mutationPhase = 0.0f;
    squeakLevel = 0.0f;
    feedbackLevel = 0.0f;
}

void WistrelEngine::beginBlock (bool screamOn, bool respeakOn) noexcept
{
    scream = screamOn;
    respeak = respeakOn;
    squeakPeak = 0.0f;
    feedbackPeak = 0.0f;
}

void WistrelEngine::processRun (float* left, float* right, int n, SmoothedRun rows) noexcept
{
    if (rows.isConstant())
    {
        const RowValues values (rows.at (0), scream, respeak);
        processRunOnPath<false> (left, right, n, &values);
        return;
    }

    // Moving rows: each sample's own values, and the run split where a stage switches on or off.
    RowValues values[maxRunLength];
    for (int i = 0; i < n; ++i)
        values[i] = RowValues (rows.at (i), scream, respeak);

    for (int from = 0; from < n;)
    {
        int to = from + 1;
        while (to < n && values[to].switches == values[from].switches)
            ++to;
        processRunOnPath<true> (left + from, right + from, to - from, values + from);
        from = to;
    }
}

template <bool moving>
void WistrelEngine::processRunOnPath (float* left, float* right, int n, const RowValues* values) noexcept
{
#if HV_AVX_PATH
    if (avxPath)
    {
        processRunAvx<moving> (left, right, n, values);
        return;
    }
#endif
    processRunSse2<moving> (left, right, n, values);
}

// Both copies flattened: the passes and every helper they call are compiled into one function, so that the
// AVX copy runs none of them in their SSE2 form (and the SSE2 copy saves the calls too).
template <bool moving>
HV_FLATTEN void WistrelEngine::processRunSse2 (float* left, float* right, int n, const RowValues* values) noexcept
{
    processRunOf<moving> (left, right, n, values);
}

#if HV_AVX_PATH
// Without FMA, so that every operation rounds as on the SSE2 path.
template <bool moving>
__attribute__ ((target ("avx"))) HV_FLATTEN void WistrelEngine::processRunAvx (float* left, float* right, int n, const RowValues* values) noexcept
{
    processRunOf<moving> (left, right, n, values);
}
#endif

// One run's passes: each member function a step of the effect, called in the order the sound travels.
// What does not depend on the voices' feedback is computed for the whole run first (LFO, delay times), then the
// run goes in chunks through the voices' stages. The stages take the voices c0 <= c < c1: both in lockstep
// (their recurrences interleaved, so that their chains overlap) or, after a reset, one alone; the bounds are
// compile-time constants, so that the lockstep values stay in registers.
template <bool moving>
struct WistrelEngine::RunStages
{
    RunStages (WistrelEngine& e, float* left, float* right, int numSamples, const RowValues* rowValues) noexcept
        : engine (e), voices (e.voices), runs (e.runs), values (rowValues), n (numSamples), fs (e.sampleRate),
          io { left, right }, scream (e.scream)
    {
    }

    WistrelEngine& engine;
    Voice (&voices)[2];
    VoiceRun (&runs)[2];
    const RowValues* const values;
    const int n;
    const float fs;
    float* const io[2];
    const bool scream;

    // The stage switches hold for the run (processRun splits a run where one changes).
    const RowValues& v0 = values[0];
    const bool dither = v0.has (RowValues::ditherOn), warpOn = v0.has (RowValues::warpOn);
    const bool mutationOn = v0.has (RowValues::mutationOn), squeakOn = v0.has (RowValues::squeakOn);
    const bool twistOn = v0.has (RowValues::twistOn), morphOn = v0.has (RowValues::morphOn), pinchOn = v0.has (RowValues::pinchOn);

    // reach[i]: the delay sample i reads at, the shorter of the two voices'.
    float reach[maxRunLength];
    std::int32_t runStart[2] {};

    // Sample i's values; while the rows hold still, the same for every sample.
    const RowValues& V (int i) const noexcept { return values[moving ? i : 0]; }

    void process() noexcept;

    void lfo() noexcept;
    void delayTimes() noexcept;

    // Up to the filters: all that the voices' own recurrences, the input and the delay line as it was before the
    // chunk decide.
    template <int c0, int c1> void envelopes (int from, int to, float (&envelope)[2][maxRunLength]) noexcept;
    template <int c0, int c1> void filterCoefficients (int from, int to, const float (&envelope)[2][maxRunLength]) noexcept;
    template <int c0, int c1> void feedbackAndDrive (int from, int to) noexcept;

    // From the filters to the output.
    template <int c0, int c1> void filtersAndWarp (int from, int to) noexcept;
    template <int c0, int c1> void mutation (int from, int to) noexcept;
    template <int c0, int c1> void squeak (int from, int to) noexcept;
    template <int c0, int c1> void twist (int from, int to) noexcept;
    template <int c0, int c1> void morph (int from, int to) noexcept;
    template <int c0, int c1> void pinch (int from, int to) noexcept;
    template <int c0, int c1> void delayWriteAndDcBlocker (int from, int to) noexcept;
    template <int c0, int c1> void output (int from, int to) noexcept;

    template <int c0, int c1>
    void voicesThroughChunk (int from, int to) noexcept
    {
        float envelope[2][maxRunLength];
        envelopes<c0, c1> (from, to, envelope);
        filterCoefficients<c0, c1> (from, to, envelope);
        feedbackAndDrive<c0, c1> (from, to);

        filtersAndWarp<c0, c1> (from, to);
        if (mutationOn)
            mutation<c0, c1> (from, to);
        if (squeakOn)
            squeak<c0, c1> (from, to);
        if (twistOn)
            twist<c0, c1> (from, to);
        if (morphOn)
            morph<c0, c1> (from, to);
        if (pinchOn)
            pinch<c0, c1> (from, to);
        delayWriteAndDcBlocker<c0, c1> (from, to);
        output<c0, c1> (from, to);
    }

    int nextNonFiniteInput (int c, int from, int to) const noexcept;
    void finishSample (int i, int to) noexcept;
    void levelsOfChunk (int from, int to) noexcept;
};

template <bool moving>
void WistrelEngine::processRunOf (float* left, float* right, int n, const RowValues* values) noexcept
{
    RunStages<moving> (*this, left, right, n, values).process();
}

template <bool moving>
void WistrelEngine::RunStages<moving>::process() noexcept
{
    lfo();
    delayTimes();

    for (int c = 0; c < 2; ++c)
        runStart[c] = voices[c].delay.writePos;

    // The run in chunks, each as long as every read of it lies before the chunk's first write (the
    // sample j on from the chunk's start reads at a delay of j + 2 or more): then nothing feeds back
    // within a chunk, and each stage can take the whole chunk at once.
    for (int from = 0; from < n;)
    {
        int to = from + 1;
        while (to < n && reach[to] >= (float) (to - from + 2))
            ++to;

        voicesThroughChunk<0, 2> (from, to);

        int nonFinite = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < to; ++i)
                nonFinite += ! (std::isfinite (runs[c].wet[i]) && std::isfinite (runs[c].out[i]));

        if (nonFinite == 0)
        {
            // The usual case, in passes: every voice carries on through the chunk.
            for (int c = 0; c < 2; ++c)
                std::copy (runs[c].out + from, runs[c].out + to, io[c] + from);
            levelsOfChunk (from, to);
        }
        else
        {
            for (int i = from; i < to; ++i)
                finishSample (i, to);
        }

        from = to;
    }
}

// The LFO: jitter noise every sample, one more draw for the sample-and-hold target on each wrap.
template <bool moving>
void WistrelEngine::RunStages<moving>::lfo() noexcept
{
    auto& e = engine;
    const int shapeIndex = v0.shapeIndex;

    float phase[maxRunLength], jitterOffset[maxRunLength], holdOld[maxRunLength], holdNew[maxRunLength];
    for (int i = 0; i < n; ++i)
    {
        const float r = e.noise.uniform (-1.0f, 1.0f);
        onePoleStep (e.jitterState, 0.5f * r, V (i).jitterCoefficient);
        e.lfoPhase += (1.0f + V (i).jitterRate * e.jitterState) * V (i).speed / fs;

        if (e.lfoPhase >= 1.0f)
        {
            e.lfoPhase -= std::floor (e.lfoPhase);
            e.sampleHoldOld = e.sampleHoldNew;
            e.sampleHoldNew = e.noise.uniform (-1.0f, 1.0f);
        }
        phase[i] = e.lfoPhase;
        jitterOffset[i] = V (i).jitterDepth * e.jitterState;
        holdOld[i] = e.sampleHoldOld;
        holdNew[i] = e.sampleHoldNew;
    }

    float u[2][maxRunLength];
    for (int i = 0; i < n; ++i)
    {
        u[0][i] = phase[i] - std::floor (phase[i]);
        const float shiftedR = phase[i] + V (i).spreadOffset;
        u[1][i] = shiftedR - std::floor (shiftedR);
    }

    // Both shapes of the blend for all the run, then the blend.
    for (int c = 0; c < 2; ++c)
    {
        float shapes[2][maxRunLength];
        for (int s = 0; s < 2; ++s)
            lfoShape (shapeIndex + s, u[c], holdOld, holdNew, shapes[s], n);
        for (int i = 0; i < n; ++i)
            runs[c].lfo[i] = clampTo ((1.0f - V (i).shapeFraction) * shapes[0][i] + V (i).shapeFraction * shapes[1][i] + jitterOffset[i], -1.0f, 1.0f);
    }
    e.lfoLeft = runs[0].lfo[n - 1];
}

// The gained input, and the feedback delay times wobbling slightly with the LFO; the dither for strong feedback.
template <bool moving>
void WistrelEngine::RunStages<moving>::delayTimes() noexcept
{
    std::fill (reach, reach + n, std::numeric_limits<float>::infinity());
    for (int c = 0; c < 2; ++c)
    {
        auto& run = runs[c];
        for (int i = 0; i < n; ++i)
        {
            run.dry[i] = io[c][i] * V (i).input;
            run.delayTime[i] = clampTo ((1.0f + 0.02f * run.lfo[i] * V (i).jitter) * V (i).fbtime * 0.001f * fs, 2.0f, 0.49f * fs);
        }

        const auto size = (std::int32_t) voices[c].delay.buffer.size();
        if (size >= 4) // a smaller line reads silence
            for (int i = 0; i < n; ++i)
                reach[i] = std::min (reach[i], std::min (run.delayTime[i], (float) (size - 3)));

        if (dither)
            for (int i = 0; i < n; ++i)
                run.dither[i] = voices[c].noise.uniform (-0.0001f, 0.0001f);
    }
}

// The input envelope, which opens the filters with "squelch".
template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::envelopes (int from, int to, float (&envelope)[2][maxRunLength]) noexcept
{
    for (int i = from; i < to; ++i)
        for (int c = c0; c < c1; ++c)
        {
            envelopeStep (voices[c].envelope, runs[c].dry[i], 0.01f, 0.0005f);
            envelope[c][i] = voices[c].envelope;
        }
}

// The filters' cutoffs, swept by the LFO and the input envelope, and the coefficients of every filter that
// follows them: the two resonant filters, the warp's all-pass stages and the squeak band.
template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::filterCoefficients (int from, int to, const float (&envelope)[2][maxRunLength]) noexcept
{
    for (int c = c0; c < c1; ++c)
    {
        auto& run = runs[c];

        float m[maxRunLength], fc1[maxRunLength];
        for (int i = from; i < to; ++i)
            m[i] = 6.0f * run.lfo[i] * V (i).depth * V (i).sweep + V (i).squelchScale * envelope[c][i];
        int outOfExpRange = 0;
        for (int i = from; i < to; ++i)
            outOfExpRange += ! (std::fabs (m[i]) <= 1000.0f);
        if (outOfExpRange == 0) // fastExp2 without its library fallback, so that the loop vectorises
            for (int i = from; i < to; ++i)
            {
                fc1[i] = V (i).cutoff1 * (float) fastmath::exp2Double ((double) m[i]);
                run.fc2[i] = V (i).cutoff2 * (float) fastmath::exp2Double ((double) (0.8f * m[i]));
            }
        else
            for (int i = from; i < to; ++i)
            {
                fc1[i] = V (i).cutoff1 * fastExp2 (m[i]);
                run.fc2[i] = V (i).cutoff2 * fastExp2 (0.8f * m[i]);
            }

        for (int i = from; i < to; ++i)
        {
            run.filter1.set (i, svfCoefficients (fc1[i], V (i).k1, fs));
            run.filter2.set (i, svfCoefficients (run.fc2[i], V (i).k2, fs));
        }

        if (warpOn)
            for (int i = from; i < to; ++i)
            {
                // kappa = (tan - 1) / (tan + 1), with tan = N / D.
                const auto [N, D] = tanRatio (pi * clampTo (0.5f * fc1[i], 60.0f, 0.4f * fs) / fs);
                run.kappa[i] = (float) ((N - D) / (N + D));
            }

        if (squeakOn)
            for (int i = from; i < to; ++i)
                run.squeak.set (i, svfCoefficients (clampTo (2.0f * fc1[i] + 400.0f, 300.0f, 9000.0f), V (i).squeakDamping, fs));
    }
}

// The delay read and its damping, the fed-back level and the drive into the filters; beside them the mutation
// oscillator's phase: two recurrences in one loop, so that their chains overlap. Each read is as of its own
// sample i, when the write position has moved on by i - from.
template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::feedbackAndDrive (int from, int to) noexcept
{
    float phase[2][maxRunLength], filtered[2][maxRunLength];
    std::int32_t writeNow[2];
    for (int c = c0; c < c1; ++c)
        writeNow[c] = voices[c].delay.writePos;

    for (int i = from; i < to; ++i)
        for (int c = c0; c < c1; ++c)
        {
            auto& voice = voices[c];
            if (mutationOn)
            {
                voice.mutationPhase += clampTo (0.25f * runs[c].fc2[i], 5.0f, 5000.0f) / fs;
                voice.mutationPhase -= std::floor (voice.mutationPhase);
                phase[c][i] = voice.mutationPhase;
            }

            auto& delay = voice.delay;
            const auto size = (std::int32_t) delay.buffer.size();
            onePoleStep (voice.feedbackFiltered, delay.read (runs[c].delayTime[i]), V (i).damping);
            filtered[c][i] = dither ? voice.feedbackFiltered + runs[c].dither[i] : voice.feedbackFiltered;
            delay.writePos = size > 0 && delay.writePos + 1 == size ? 0 : delay.writePos + 1;
        }

    for (int c = c0; c < c1; ++c)
    {
        auto& run = runs[c];
        if (mutationOn)
        {
            for (int i = from; i < to; ++i)
                phase[c][i] *= twoPi;
            sineRun (phase[c], run.mutationSine, from, to);
        }
        voices[c].delay.writePos = writeNow[c];
        for (int i = from; i < to; ++i)
        {
            run.feedbackLevel[i] = softSaturate (V (i).g * filtered[c][i]);
            const float v = softSaturate ((run.dry[i] + run.feedbackLevel[i]) * V (i).driveGain) / V (i).driveLevel;
            run.signal[i] = 1.25f * softSaturate (0.8f * v);
        }
    }
}

// The two resonant filters in series with their low-pass/band-pass/high-pass blend, then the warp's all-pass
// chain with its saturated feedback: recurrences, so sample by sample with the voices in lockstep.
template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::filtersAndWarp (int from, int to) noexcept
{
    for (int i = from; i < to; ++i)
    {
        for (int c = c0; c < c1; ++c)
            voices[c].filter1.step (runs[c].signal[i], runs[c].filter1.at (i), V (i).k1);

        for (int c = c0; c < c1; ++c)
        {
            auto& filter2 = voices[c].filter2;
            const float k2 = V (i).k2, b = V (i).b;
            filter2.step (voices[c].filter1.lp, runs[c].filter2.at (i), k2);
            const float bp = filter2.bp * k2 * 1.6f;
            runs[c].signal[i] = b < 0.5f ? filter2.lp + 2.0f * b * (bp - filter2.lp)
                                         : bp + 2.0f * (b - 0.5f) * (filter2.hp - bp);
        }

        if (warpOn)
        {
            float a[2];
            for (int c = c0; c < c1; ++c)
                a[c] = runs[c].signal[i] + V (i).warpFeedbackGain * voices[c].warpFeedback;
            for (int k = 0; k < 4; ++k)
                for (int c = c0; c < c1; ++c)
                {
                    const float kappa = runs[c].kappa[i];
                    float& state = voices[c].allpassState[k];
                    const float out = kappa * a[c] + state;
                    state = a[c] - kappa * out;
                    a[c] = out;
                }
            for (int c = c0; c < c1; ++c)
            {
                voices[c].warpFeedback = softSaturate (a[c]);
                runs[c].signal[i] += (a[c] - runs[c].signal[i]) * V (i).warp;
            }
        }
    }

    for (int c = c0; c < c1; ++c)
        voices[c].feedbackLevel = runs[c].feedbackLevel[to - 1];
}

// Ring modulation by the mutation oscillator.
template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::mutation (int from, int to) noexcept
{
    for (int c = c0; c < c1; ++c)
    {
        auto& run = runs[c];
        for (int i = from; i < to; ++i)
            run.signal[i] = V (i).mutationDry * run.signal[i] + V (i).mutationWet * run.signal[i] * run.mutationSine[i];
    }
}

// The squeak band: a narrow resonant band, saturated and added back.
template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::squeak (int from, int to) noexcept
{
    const float squeakInput = scream ? 2.5f : 1.0f;
    for (int i = from; i < to; ++i)
        for (int c = c0; c < c1; ++c)
        {
            auto& filter = voices[c].squeakFilter;
            filter.step (runs[c].signal[i] * squeakInput, runs[c].squeak.at (i), V (i).squeakDamping);
            runs[c].squeakBand[i] = filter.bp;
        }
    for (int c = c0; c < c1; ++c)
    {
        auto& run = runs[c];
        for (int i = from; i < to; ++i)
        {
            run.squeakLevel[i] = softSaturate (run.squeakBand[i] / V (i).squeakP * V (i).squeakGain);
            run.signal[i] += run.squeakLevel[i] * V (i).squeakMix * 1.5f;
        }
        voices[c].squeakLevel = run.squeakLevel[to - 1];
    }
}

// Asymmetric saturation.
template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::twist (int from, int to) noexcept
{
    for (int c = c0; c < c1; ++c)
        for (int i = from; i < to; ++i)
        {
            float& value = runs[c].signal[i];
            value = (softSaturate (value * V (i).twistGain + V (i).twistOffset) - V (i).twistCentre) / V (i).twistLevel;
        }
}

// The sine shaper.
template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::morph (int from, int to) noexcept
{
    for (int c = c0; c < c1; ++c)
    {
        auto& run = runs[c];
        float x[maxRunLength], sine[maxRunLength];
        for (int i = from; i < to; ++i)
            x[i] = V (i).morphGain * run.signal[i] * pi * 0.5f;
        sineRun (x, sine, from, to);
        for (int i = from; i < to; ++i)
            run.signal[i] += V (i).morph * (sine[i] - run.signal[i]);
    }
}

// Sample-rate and bit reduction.
template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::pinch (int from, int to) noexcept
{
    // While the rows hold, the crushed value changes only with the held one.
    const auto crush = [this] (int i, float held) noexcept { return roundHalfAway (V (i).pinchStep * held) / V (i).pinchStep; };
    float crushed[2];
    for (int c = c0; c < c1; ++c)
        crushed[c] = crush (from, voices[c].pinchHeld);

    for (int i = from; i < to; ++i)
        for (int c = c0; c < c1; ++c)
        {
            auto& voice = voices[c];
            float& value = runs[c].signal[i];
            voice.pinchCounter += 1.0f;
            if (voice.pinchCounter >= V (i).pinchPeriod)
            {
                voice.pinchCounter -= V (i).pinchPeriod;
                voice.pinchHeld = value;
                if constexpr (! moving)
                    crushed[c] = crush (i, value);
            }
            if constexpr (moving)
                crushed[c] = crush (i, voice.pinchHeld);
            value += V (i).pinchAmount * (crushed[c] - value);
        }
}

template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::delayWriteAndDcBlocker (int from, int to) noexcept
{
    for (int i = from; i < to; ++i)
        for (int c = c0; c < c1; ++c)
        {
            // The loop never carries a non-finite value; the DC blocker still sees it so the voice notices.
            const float y = runs[c].signal[i];
            voices[c].delay.write (std::isfinite (y) ? y : 0.0f);
            runs[c].wet[i] = voices[c].dc.process (y);
        }
}

template <bool moving>
template <int c0, int c1>
void WistrelEngine::RunStages<moving>::output (int from, int to) noexcept
{
    for (int c = c0; c < c1; ++c)
    {
        auto& run = runs[c];
        for (int i = from; i < to; ++i)
            run.out[i] = outputStage (V (i).rows, run.dry[i], run.wet[i]);
    }
}

// The left voice's squeak and feedback levels for the LED ladders.
template <bool moving>
void WistrelEngine::RunStages<moving>::levelsOfChunk (int from, int to) noexcept
{
    float squeakRunPeak = std::fabs (voices[0].squeakLevel), feedbackRunPeak = 0.0f;
    for (int i = from; i < to; ++i)
    {
        if (squeakOn)
            squeakRunPeak = std::max (squeakRunPeak, std::fabs (runs[0].squeakLevel[i]));
        feedbackRunPeak = std::max (feedbackRunPeak, std::fabs (runs[0].feedbackLevel[i]));
    }
    engine.squeakPeak = std::max (engine.squeakPeak, squeakRunPeak);
    engine.feedbackPeak = std::max (engine.feedbackPeak, feedbackRunPeak);
}

// Such a sample resets its voice whatever came before it, so a voice worked again after a reset need go
// no further than its next one: a stream of bad input then costs one pass, not one per sample.
template <bool moving>
int WistrelEngine::RunStages<moving>::nextNonFiniteInput (int c, int from, int to) const noexcept
{
    while (from < to && std::isfinite (runs[c].dry[from]))
        ++from;
    return from;
}

// A chunk with a non-finite result, sample by sample. A non-finite input makes the dry part non-finite too,
// so the sample becomes silence rather than the dry signal, and its voice starts afresh from the next sample
// on; the other channel carries on.
template <bool moving>
void WistrelEngine::RunStages<moving>::finishSample (int i, int to) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        auto& run = runs[c];
        if (std::isfinite (run.wet[i]) && std::isfinite (run.out[i]))
        {
            io[c][i] = run.out[i];
            continue;
        }

        auto& voice = voices[c];
        voice.reset();
        io[c][i] = 0.0f;
        run.feedbackLevel[i] = 0.0f;
        run.squeakLevel[i] = 0.0f;
        const auto size = (std::int32_t) voice.delay.buffer.size();
        voice.delay.writePos = size > 0 ? (runStart[c] + i + 1) % size : 0;

        const int until = nextNonFiniteInput (c, i + 1, to);
        if (i + 1 < until && c == 0)
            voicesThroughChunk<0, 1> (i + 1, until);
        else if (i + 1 < until)
            voicesThroughChunk<1, 2> (i + 1, until);
    }

    const float squeakLevel = squeakOn ? runs[0].squeakLevel[i] : voices[0].squeakLevel;
    engine.squeakPeak = std::max (engine.squeakPeak, std::fabs (squeakLevel));
    engine.feedbackPeak = std::max (engine.feedbackPeak, std::fabs (runs[0].feedbackLevel[i]));
}

void WistrelEngine::lfoShape (int index, const float* u, const float* holdOld, const float* holdNew, float* out, int n) noexcept
{
    switch (index)
    {
        case 0:
        {
            float x[maxRunLength];
            for (int i = 0; i < n; ++i)
                x[i] = twoPi * u[i];
            sineRun (x, out, 0, n);
            break;
        }
        case 1:
            for (int i = 0; i < n; ++i)
                out[i] = 1.0f - 4.0f * std::fabs (u[i] - 0.5f);
            break;
        case 2:
            for (int i = 0; i < n; ++i)
                out[i] = 2.0f * u[i] - 1.0f;
            break;
        case 3:
            for (int i = 0; i < n; ++i)
                out[i] = u[i] < 0.5f ? 1.0f : -1.0f;
            break;
        default:
            for (int i = 0; i < n; ++i)
                out[i] = holdOld[i] + (holdNew[i] - holdOld[i]) * std::min (8.0f * u[i], 1.0f);
            break;
    }
}

float WistrelEngine::traceValueA() const noexcept
{
    return lfoLeft * smoothed[Row::depth];
}

float WistrelEngine::traceValueB() const noexcept
{
    return 4.0f * smoothed[Row::squelch] * voices[0].envelope + lfoLeft * smoothed[Row::depth] * smoothed[Row::sweep];
}

void WistrelEngine::publishLevels() noexcept
{
    telemetry.levels[3].exchange (squeakPeak);
    telemetry.levels[4].exchange (feedbackPeak);
}
