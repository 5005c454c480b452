#include "engines/WistrelEngine.h"

#include <algorithm>
#include <cmath>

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

void WistrelEngine::processSample (float inL, float inR, float& outL, float& outR) noexcept
{
    const float* p = smoothed;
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

    outL = runVoice (voices[0], inL, lfoLeft);
    outR = runVoice (voices[1], inR, lfoRight);

    squeakPeak = std::max (squeakPeak, std::fabs (voices[0].squeakLevel));
    feedbackPeak = std::max (feedbackPeak, std::fabs (voices[0].feedbackLevel));
}

float WistrelEngine::lfoValue (float u, int shapeIndex, float shapeFraction, float jitterOffset) const noexcept
{
    const auto shapeAt = [this, u] (int index) noexcept
    {
        switch (index)
        {
            case 0:  return std::sin (twoPi * u);
            case 1:  return 1.0f - 4.0f * std::fabs (u - 0.5f);
            case 2:  return 2.0f * u - 1.0f;
            case 3:  return u < 0.5f ? 1.0f : -1.0f;
            default: return sampleHoldOld + (sampleHoldNew - sampleHoldOld) * std::min (8.0f * u, 1.0f);
        }
    };

    const float value = (1.0f - shapeFraction) * shapeAt (shapeIndex) + shapeFraction * shapeAt (shapeIndex + 1) + jitterOffset;
    return clampTo (value, -1.0f, 1.0f);
}

float WistrelEngine::runVoice (Voice& voice, float x, float lfo) noexcept
{
    float dry = 0.0f;
    const float wet = voice.process (x, smoothed, lfo, scream, respeak, sampleRate, dry);
    const float out = outputStage (dry, wet);

    // A non-finite input makes the dry part non-finite too, so the sample becomes silence
    // rather than the dry signal; the other channel carries on.
    if (std::isfinite (wet) && std::isfinite (out))
        return out;

    voice.reset();
    return 0.0f;
}

float WistrelEngine::Voice::process (float x, const float* p, float lfo, bool scream, bool respeak, float fs, float& dry) noexcept
{
    const float d = x * p[Row::input];
    dry = d;
    envelopeStep (envelope, d, 0.01f, 0.0005f);

    // Feedback delay, its time wobbling slightly with the LFO.
    const float t = clampTo ((1.0f + 0.02f * lfo * p[Row::jitter]) * p[Row::fbtime] * 0.001f * fs, 2.0f, 0.49f * fs);
    onePoleStep (feedbackFiltered, delay.read (t), 0.05f + 0.93f * (1.0f - p[Row::damp]));

    const float g = p[Row::feedback] * 1.3f * (respeak ? 1.08f : 1.0f) * (scream ? 1.1f : 1.0f);
    float f = feedbackFiltered;
    if (g > 0.95f)
        f += noise.uniform (-0.0001f, 0.0001f); // keeps a self-oscillating loop from settling into silence
    feedbackLevel = softSaturate (g * f);

    const float v = softSaturate ((d + feedbackLevel) * (1.0f + 14.0f * p[Row::drive])) / (1.0f + 1.5f * p[Row::drive]);

    // Filters, swept by the LFO and the input envelope.
    const float m = 6.0f * lfo * p[Row::depth] * p[Row::sweep] + 24.0f * p[Row::squelch] * envelope;
    const float fc1 = p[Row::cutoff1] * std::exp2 (m);
    const float fc2 = p[Row::cutoff2] * std::exp2 (0.8f * m);

    const float rho = respeak ? std::min (0.6f * p[Row::resonance] + 0.4f, 1.0f) : p[Row::resonance];
    const float q = respeak ? 0.995f : 0.97f;
    const float k1 = 2.0f * (1.0f - q * rho);
    const float k2 = 2.0f * (1.0f - 0.85f * rho);

    filter1.process (1.25f * softSaturate (0.8f * v), fc1, k1, fs);
    filter2.process (filter1.lp, fc2, k2, fs);

    const float bp = filter2.bp * k2 * 1.6f;
    const float b = p[Row::bandpass];
    float y = b < 0.5f ? filter2.lp + 2.0f * b * (bp - filter2.lp)
                       : bp + 2.0f * (b - 0.5f) * (filter2.hp - bp);

    const float warp = p[Row::warp];
    if (warp > stageThreshold)
    {
        const float fa = clampTo (0.5f * fc1, 60.0f, 0.4f * fs);
        const float tau = std::tan (pi * fa / fs);
        const float kappa = (tau - 1.0f) / (tau + 1.0f);
        float a = y + 0.7f * warp * warpFeedback;
        for (auto& state : allpassState)
        {
            const float out = kappa * a + state;
            state = a - kappa * out;
            a = out;
        }
        warpFeedback = softSaturate (a);
        y += (a - y) * warp;
    }

    const float mutation = p[Row::mutation];
    if (mutation > stageThreshold)
    {
        const float fm = clampTo (0.25f * fc2, 5.0f, 5000.0f);
        mutationPhase += fm / fs;
        mutationPhase -= std::floor (mutationPhase);
        y = (1.0f - mutation) * y + 1.4f * mutation * y * std::sin (twoPi * mutationPhase);
    }

    const float squeak = p[Row::squeak];
    if (squeak > stageThreshold || scream)
    {
        const float P = scream ? 240.0f * squeak + 160.0f : 70.0f * squeak + 6.0f;
        const float fq = clampTo (2.0f * fc1 + 400.0f, 300.0f, 9000.0f);
        squeakFilter.process (y * (scream ? 2.5f : 1.0f), fq, 1.0f / P, fs);
        squeakLevel = softSaturate (squeakFilter.bp / P * (40.0f * squeak + 8.0f));
        y += squeakLevel * (squeak + (scream ? 0.5f : 0.0f)) * 1.5f;
    }

    const float twist = p[Row::twist];
    if (twist > stageThreshold)
    {
        const float w = 0.5f * twist;
        y = (softSaturate (y * (1.0f + 6.0f * twist) + w) - softSaturate (w)) / (1.0f + twist);
    }

    const float morph = p[Row::morph];
    if (morph > stageThreshold)
        y += morph * (std::sin ((1.0f + 7.0f * morph) * y * pi * 0.5f) - y);

    const float pinch = p[Row::pinch];
    if (pinch > stageThreshold)
    {
        pinchCounter += 1.0f;
        const float T = 1.0f + 40.0f * pinch * pinch;
        if (pinchCounter >= T)
        {
            pinchCounter -= T;
            pinchHeld = y;
        }
        const float Q = std::exp2 (15.0f - 13.0f * pinch);
        const float crushed = std::round (Q * pinchHeld) / Q;
        y += std::min (1.5f * pinch, 1.0f) * (crushed - y);
    }

    // The loop never carries a non-finite value; the DC blocker still sees y so the voice notices it.
    delay.write (std::isfinite (y) ? y : 0.0f);
    return dc.process (y);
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
