#include "engines/WistrelEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// std::round (half away from zero) without the library call; exact for every float.
inline float roundHalfAway (float x) noexcept
{
    if (! (std::fabs (x) < 1.0e9f))
        return std::round (x);
    const auto r = (float) (std::int64_t) ((double) std::fabs (x) + 0.5);
    return std::copysign (r, x);
}
}

void WistrelEngine::prepare (double newSampleRate, int)
{
    sampleRate = (float) newSampleRate;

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
    for (int i = 0; i < n; ++i)
        processSample (rows.at (i), left[i], right[i], left[i], right[i]);
}

void WistrelEngine::processSample (const float* p, float inL, float inR, float& outL, float& outR) noexcept
{
    const float fs = sampleRate;

    // LFO: jitter noise every sample, one more draw for the sample-and-hold target on each wrap.
    const float r = noise.uniform (-1.0f, 1.0f);
    onePoleStep (jitterState, 0.5f * r, 0.0005f * (1.0f + 40.0f * p[Row::jitter]));
    lfoPhase += (1.0f + 1.5f * p[Row::jitter] * jitterState) * p[Row::speed] / fs;

    if (lfoPhase >= 1.0f)
    {
        lfoPhase -= std::floor (lfoPhase);
        sampleHoldOld = sampleHoldNew;
        sampleHoldNew = noise.uniform (-1.0f, 1.0f);
    }

    // Written so that NaN selects shape 0.
    const float s = p[Row::shape] > 0.0f ? (p[Row::shape] < 4.0f ? p[Row::shape] : 4.0f) : 0.0f;
    const int shapeIndex = std::min ((int) s, 3);
    const float shapeFraction = s - (float) shapeIndex;
    const float jitterOffset = 0.6f * p[Row::jitter] * jitterState;

    const float uL = lfoPhase - std::floor (lfoPhase);
    const float shiftedR = lfoPhase + 0.5f * p[Row::spread];
    const float uR = shiftedR - std::floor (shiftedR);
    lfoLeft = lfoValue (uL, shapeIndex, shapeFraction, jitterOffset);
    const float lfoRight = lfoValue (uR, shapeIndex, shapeFraction, jitterOffset);

    const float input[2] { inL, inR }, lfo[2] { lfoLeft, lfoRight };
    float output[2];
    processVoices (p, input, lfo, output);
    outL = output[0];
    outR = output[1];

    squeakPeak = std::max (squeakPeak, std::fabs (voices[0].squeakLevel));
    feedbackPeak = std::max (feedbackPeak, std::fabs (voices[0].feedbackLevel));
}

float WistrelEngine::lfoValue (float u, int shapeIndex, float shapeFraction, float jitterOffset) const noexcept
{
    const auto shapeAt = [this, u] (int index) noexcept
    {
        switch (index)
        {
            case 0:  return fastSin (twoPi * u);
            case 1:  return 1.0f - 4.0f * std::fabs (u - 0.5f);
            case 2:  return 2.0f * u - 1.0f;
            case 3:  return u < 0.5f ? 1.0f : -1.0f;
            default: return sampleHoldOld + (sampleHoldNew - sampleHoldOld) * std::min (8.0f * u, 1.0f);
        }
    };

    const float value = (1.0f - shapeFraction) * shapeAt (shapeIndex) + shapeFraction * shapeAt (shapeIndex + 1) + jitterOffset;
    return clampTo (value, -1.0f, 1.0f);
}

void WistrelEngine::processVoices (const float* p, const float* input, const float* lfo, float* output) noexcept
{
    // The two voices run stage by stage in lockstep, so that their dependency chains overlap.
    const float fs = sampleRate;

    const float g = p[Row::feedback] * 1.3f * (respeak ? 1.08f : 1.0f) * (scream ? 1.1f : 1.0f);
    const float rho = respeak ? std::min (0.6f * p[Row::resonance] + 0.4f, 1.0f) : p[Row::resonance];
    const float q = respeak ? 0.995f : 0.97f;
    const float k1 = 2.0f * (1.0f - q * rho);
    const float k2 = 2.0f * (1.0f - 0.85f * rho);

    float dry[2], fc1[2], fc2[2], y[2];
    for (int c = 0; c < 2; ++c)
    {
        auto& voice = voices[c];
        const float d = input[c] * p[Row::input];
        dry[c] = d;
        envelopeStep (voice.envelope, d, 0.01f, 0.0005f);

        // Feedback delay, its time wobbling slightly with the LFO.
        const float t = clampTo ((1.0f + 0.02f * lfo[c] * p[Row::jitter]) * p[Row::fbtime] * 0.001f * fs, 2.0f, 0.49f * fs);
        onePoleStep (voice.feedbackFiltered, voice.delay.read (t), 0.05f + 0.93f * (1.0f - p[Row::damp]));

        float f = voice.feedbackFiltered;
        if (g > 0.95f)
            f += voice.noise.uniform (-0.0001f, 0.0001f); // keeps a self-oscillating loop from settling into silence
        voice.feedbackLevel = softSaturate (g * f);

        const float v = softSaturate ((d + voice.feedbackLevel) * (1.0f + 14.0f * p[Row::drive])) / (1.0f + 1.5f * p[Row::drive]);
        y[c] = 1.25f * softSaturate (0.8f * v);

        // Filters, swept by the LFO and the input envelope.
        const float m = 6.0f * lfo[c] * p[Row::depth] * p[Row::sweep] + 24.0f * p[Row::squelch] * voice.envelope;
        fc1[c] = p[Row::cutoff1] * fastExp2 (m);
        fc2[c] = p[Row::cutoff2] * fastExp2 (0.8f * m);
    }

    for (int c = 0; c < 2; ++c)
        voices[c].filter1.process (y[c], fc1[c], k1, fs);

    const float b = p[Row::bandpass];
    for (int c = 0; c < 2; ++c)
    {
        auto& filter2 = voices[c].filter2;
        filter2.process (voices[c].filter1.lp, fc2[c], k2, fs);
        const float bp = filter2.bp * k2 * 1.6f;
        y[c] = b < 0.5f ? filter2.lp + 2.0f * b * (bp - filter2.lp)
                        : bp + 2.0f * (b - 0.5f) * (filter2.hp - bp);
    }

    const float warp = p[Row::warp];
    if (warp > stageThreshold)
    {
        float kappa[2], a[2];
        for (int c = 0; c < 2; ++c)
        {
            // kappa = (tan - 1) / (tan + 1), with tan = N / D.
            const auto [N, D] = tanRatio (pi * clampTo (0.5f * fc1[c], 60.0f, 0.4f * fs) / fs);
            kappa[c] = (float) ((N - D) / (N + D));
            a[c] = y[c] + 0.7f * warp * voices[c].warpFeedback;
        }
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 2; ++c)
            {
                float& state = voices[c].allpassState[k];
                const float out = kappa[c] * a[c] + state;
                state = a[c] - kappa[c] * out;
                a[c] = out;
            }
        for (int c = 0; c < 2; ++c)
        {
            voices[c].warpFeedback = softSaturate (a[c]);
            y[c] += (a[c] - y[c]) * warp;
        }
    }

    const float mutation = p[Row::mutation];
    if (mutation > stageThreshold)
        for (int c = 0; c < 2; ++c)
        {
            auto& phase = voices[c].mutationPhase;
            phase += clampTo (0.25f * fc2[c], 5.0f, 5000.0f) / fs;
            phase -= std::floor (phase);
            y[c] = (1.0f - mutation) * y[c] + 1.4f * mutation * y[c] * fastSin (twoPi * phase);
        }

    const float squeak = p[Row::squeak];
    if (squeak > stageThreshold || scream)
    {
        const float P = scream ? 240.0f * squeak + 160.0f : 70.0f * squeak + 6.0f;
        for (int c = 0; c < 2; ++c)
        {
            auto& voice = voices[c];
            const float fq = clampTo (2.0f * fc1[c] + 400.0f, 300.0f, 9000.0f);
            voice.squeakFilter.process (y[c] * (scream ? 2.5f : 1.0f), fq, 1.0f / P, fs);
            voice.squeakLevel = softSaturate (voice.squeakFilter.bp / P * (40.0f * squeak + 8.0f));
            y[c] += voice.squeakLevel * (squeak + (scream ? 0.5f : 0.0f)) * 1.5f;
        }
    }

    const float twist = p[Row::twist];
    if (twist > stageThreshold)
    {
        const float w = 0.5f * twist;
        for (auto& value : y)
            value = (softSaturate (value * (1.0f + 6.0f * twist) + w) - softSaturate (w)) / (1.0f + twist);
    }

    const float morph = p[Row::morph];
    if (morph > stageThreshold)
        for (auto& value : y)
            value += morph * (fastSin ((1.0f + 7.0f * morph) * value * pi * 0.5f) - value);

    const float pinch = p[Row::pinch];
    if (pinch > stageThreshold)
    {
        const float T = 1.0f + 40.0f * pinch * pinch;
        const float Q = fastExp2 (15.0f - 13.0f * pinch);
        for (int c = 0; c < 2; ++c)
        {
            auto& voice = voices[c];
            voice.pinchCounter += 1.0f;
            if (voice.pinchCounter >= T)
            {
                voice.pinchCounter -= T;
                voice.pinchHeld = y[c];
            }
            const float crushed = roundHalfAway (Q * voice.pinchHeld) / Q;
            y[c] += std::min (1.5f * pinch, 1.0f) * (crushed - y[c]);
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        auto& voice = voices[c];

        // The loop never carries a non-finite value; the DC blocker still sees y so the voice notices it.
        voice.delay.write (std::isfinite (y[c]) ? y[c] : 0.0f);
        const float wet = voice.dc.process (y[c]);
        const float out = outputStage (p, dry[c], wet);

        // A non-finite input makes the dry part non-finite too, so the sample becomes silence
        // rather than the dry signal; the other channel carries on.
        if (std::isfinite (wet) && std::isfinite (out))
        {
            output[c] = out;
        }
        else
        {
            voice.reset();
            output[c] = 0.0f;
        }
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
