#include "engines/ZelvikEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float halfPi = 1.5707964f;

// Optional shaper stages run only above this amount, so a knob at zero costs nothing.
constexpr float stageThreshold = 0.001f;

// Rows of the squash table.
namespace Row
{
constexpr int squash = 0, cutoff = 1, resonance = 2, meskdrive = 3, subdeep = 4, bandpass = 5, speed = 6, depth = 7,
              pressure = 8, squeeze = 9, pulse = 10, zelvik = 11, punch = 12, subbass = 13, squelch = 16, juice = 17,
              morph = 18, clip = 19, release = 22, lowcut = 23;
}

// Level in dB, never below the floor (the rule of juce::Decibels::gainToDecibels).
float gainToDecibels (float gain, float floorDb) noexcept
{
    return gain > 0.0f ? std::max (floorDb, fastLog10 (gain) * 20.0f) : floorDb;
}

// Pulse shaping: the exponent falls from 1 (a sine) towards 0.08 (nearly a square).
float shapeLfo (float raw, float exponent) noexcept
{
    const float v = std::clamp (raw, -1.0f, 1.0f);
    const float magnitude = std::fabs (v);
    const float shaped = exponent == 1.0f ? magnitude : fastPow (magnitude, exponent);
    return v >= 0.0f ? shaped : -shaped;
}
} // namespace

void ZelvikEngine::Coefficients::setSampleRate (float fs) noexcept
{
    sampleRate = fs;
    subFollow = onePoleCorner (150.0f, fs);
    subSmooth = onePoleCorner (90.0f, fs);
    bassSmooth = onePoleCorner (100.0f, fs);
    fastAttack = onePoleTime (0.001f, fs);
    fastRelease = onePoleTime (0.04f, fs);
    slowAttack = onePoleTime (0.025f, fs);
    slowRelease = onePoleTime (0.25f, fs);
}

ZelvikEngine::GainComputer ZelvikEngine::GainComputer::at (float squash, float zelvik, float pressure, float lfo) noexcept
{
    GainComputer g;
    g.threshold = -3.0f - 24.0f * squash - 9.0f * zelvik + 12.0f * pressure * lfo;
    g.slope = 1.0f - 1.0f / (1.0f + 8.0f * squash + 12.0f * zelvik);
    g.makeUp = 0.3f * g.slope * std::max (0.0f, -g.threshold - 3.0f);
    return g;
}

float ZelvikEngine::GainComputer::reduction (float levelDb) const noexcept
{
    const float over = levelDb - threshold;
    if (over > 3.0f)
        return slope * over;
    if (over > -3.0f)
        return slope * (over + 3.0f) * (over + 3.0f) / 12.0f;
    return 0.0f;
}

float ZelvikEngine::dampingFor (float resonance, bool screamOn) noexcept
{
    const float r = screamOn ? std::max (resonance, 0.97f) : resonance;
    return 2.0f * (1.0f - 0.98f * std::min (r, 0.985f));
}

float ZelvikEngine::limiterStep (float& gain, float peak, float ceilingGain, float recovery) noexcept
{
    const float target = peak > ceilingGain ? ceilingGain / peak : 1.0f;
    if (gain > target)
    {
        gain = target;
    }
    else
    {
        // Recovers towards 1, not towards the target, but never past the target: a held peak
        // would otherwise poke through the ceiling every other sample.
        onePoleStep (gain, 1.0f, recovery);
        gain = std::min (gain, target);
    }
    return gain;
}

float ZelvikEngine::Channel::processFilter (float input, const float* sm, float lfo, bool screamOn, const Coefficients& c) noexcept
{
    const float x = input * sm[ParamRow::input];

    onePoleStep (lowCutState, x, c.lowCut);
    const float h = x - lowCutState;

    // The bias makes the drive asymmetric; subtracting its own saturation keeps silence at 0.
    const float d = sm[Row::meskdrive];
    const float bias = 0.15f * d;
    const float driven = (softSaturate (h * (1.0f + 10.0f * d) + bias) - softSaturate (bias)) / (1.0f + 2.0f * d);

    // Sub-octave: a flip-flop toggled on each rising zero crossing of the 150 Hz low-pass.
    onePoleStep (subFollow, driven, c.subFollow);
    if (subFollow > 0.0f && subPrevious <= 0.0f)
        subSign = -subSign;
    subPrevious = subFollow;
    envelopeStep (subEnvelope, subFollow, 0.01f, 0.001f);
    onePoleStep (subSmooth, subEnvelope * subSign, c.subSmooth);
    float s = driven + 2.0f * sm[Row::subdeep] * subSmooth;

    onePoleStep (bassSmooth, s, c.bassSmooth);
    s = s + 2.0f * sm[Row::subbass] * bassSmooth;

    envelopeStep (squelchEnvelope, s, 0.01f, 0.0005f);
    const float octaves = 20.0f * sm[Row::squelch] * squelchEnvelope + 4.0f * sm[Row::depth] * lfo;
    const float cutoff = sm[Row::cutoff] * fastExp2 (octaves);
    const float k = dampingFor (sm[Row::resonance] + 0.5f * sm[Row::squeeze] * (0.5f * lfo + 0.5f), screamOn);

    if (screamOn)
        s = softSaturate (3.0f * s);

    filter.process (s, cutoff, k, c.sampleRate);

    // Low-pass to band-pass to high-pass; the band-pass is scaled by the damping to keep its level.
    const float b = sm[Row::bandpass];
    const float bandpass = 1.6f * k * filter.bp;
    if (b < 0.5f)
        return filter.lp + (bandpass - filter.lp) * (2.0f * b);
    return bandpass + (filter.hp - bandpass) * (2.0f * (b - 0.5f));
}

float ZelvikEngine::Channel::processShaper (float input, const float* sm, bool screamOn, const Coefficients& c) noexcept
{
    float x = input;

    envelopeStep (fastEnvelope, x, c.fastAttack, c.fastRelease);
    envelopeStep (slowEnvelope, x, c.slowAttack, c.slowRelease);
    const float transient = std::clamp ((fastEnvelope - slowEnvelope) / (slowEnvelope + 0.0001f), 0.0f, 1.5f);
    x = x * (1.0f + 2.0f * sm[Row::punch] * transient);

    if (const float s = sm[Row::zelvik]; s > stageThreshold)
    {
        const float y = softSaturate ((1.0f + 20.0f * s) * x) * (screamOn ? 0.8f : 0.6f) / (1.0f + 1.5f * s);
        x = x + (y - x) * s;
    }

    if (const float j = sm[Row::juice]; j > stageThreshold)
        x = x + (fastSin (halfPi * (1.0f + 6.0f * j) * x) - x) * j;

    if (const float m = sm[Row::morph]; m > stageThreshold)
    {
        const float u = std::clamp (x, -1.0f, 1.0f);
        x = x + (4.0f * u * u * u - 3.0f * u - x) * 0.8f * m;
    }

    if (const float q = sm[Row::clip]; q > stageThreshold)
    {
        const float th = 1.0f / (1.0f + 6.0f * q);
        x = (1.0f + 2.0f * q) * std::clamp (x, -th, th);
    }

    return dc.process (x);
}

void ZelvikEngine::prepare (double newSampleRate, int)
{
    smoothingReady = false;
    sampleRate = (float) newSampleRate;
    reset();
}

void ZelvikEngine::reset()
{
    for (auto& channel : channels)
        channel = Channel {};
    detectorEnv = 0.0f;
    limiterGain = 1.0f;
}

void ZelvikEngine::beginBlock (bool screamSwitch, bool limiterSwitch) noexcept
{
    scream = screamSwitch;
    limiterOn = limiterSwitch;
    detectorAttack = onePoleTime (0.001f, sampleRate);
    limiterRecovery = onePoleTime (0.06f, sampleRate);
    coefficients.setSampleRate (sampleRate);
    lowCutFor = releaseFor = unset;
    maxReductionDb = 0.0f;
}

void ZelvikEngine::followSmoothedCoefficients (const float* sm) noexcept
{
    if (sm[Row::lowcut] != lowCutFor)
    {
        lowCutFor = sm[Row::lowcut];
        coefficients.lowCut = onePoleCorner (std::max (lowCutFor, 1.0f), sampleRate);
    }

    if (sm[Row::release] != releaseFor)
    {
        releaseFor = sm[Row::release];
        detectorRelease = onePoleTime (std::max (releaseFor, 0.01f) * 0.001f, sampleRate);
    }
}

void ZelvikEngine::processRun (float* left, float* right, int n, SmoothedRun rows) noexcept
{
    for (int i = 0; i < n; ++i)
        processSample (rows.at (i), left[i], right[i], left[i], right[i]);
}

void ZelvikEngine::processSample (const float* sm, float inL, float inR, float& outL, float& outR) noexcept
{
    followSmoothedCoefficients (sm);

    // LFO; spread puts the right channel up to half a cycle ahead.
    lfoPhase += sm[Row::speed] / sampleRate;
    if (lfoPhase >= 1.0f)
        lfoPhase -= std::floor (lfoPhase);
    if (! (lfoPhase >= 0.0f))
        lfoPhase = 0.0f; // reset() keeps the phase, so a phase spoilt by a bad sample rate must not stick
    const float pulseExponent = 1.0f - 0.92f * sm[Row::pulse];
    const float rightPhase = lfoPhase + 0.5f * sm[ParamRow::spread];
    lfoLeft = shapeLfo (fastSin (twoPi * lfoPhase), pulseExponent);
    const float lfoRight = shapeLfo (fastSin (twoPi * (rightPhase - std::floor (rightPhase))), pulseExponent);

    // Tone stage.
    const float fL = channels[0].processFilter (inL, sm, lfoLeft, scream, coefficients);
    const float fR = channels[1].processFilter (inR, sm, lfoRight, scream, coefficients);

    // Stereo-linked compressor; "pressure" lets the LFO move the threshold.
    envelopeStep (detectorEnv, std::max (std::fabs (fL), std::fabs (fR)), detectorAttack, detectorRelease);
    const auto curve = GainComputer::at (sm[Row::squash], sm[Row::zelvik], sm[Row::pressure], lfoLeft);
    reductionDb = curve.reduction (gainToDecibels (detectorEnv, -90.0f));
    const float gainDb = curve.makeUp - reductionDb;
    const float gain = gainDb > -100.0f ? fastPow10 (gainDb * 0.05f) : 0.0f;
    maxReductionDb = std::max (maxReductionDb, reductionDb);

    // Shaper.
    float zL = channels[0].processShaper (gain * fL, sm, scream, coefficients);
    float zR = channels[1].processShaper (gain * fR, sm, scream, coefficients);

    // Limiter; while it is off its gain stays frozen.
    if (limiterOn)
    {
        const float g = limiterStep (limiterGain, std::max (std::fabs (zL), std::fabs (zR)), sm[ParamRow::ceiling], limiterRecovery);
        zL *= g;
        zR *= g;
    }

    outL = outputStage (sm, inL * sm[ParamRow::input], zL);
    outR = outputStage (sm, inR * sm[ParamRow::input], zR);

    if (! (std::isfinite (outL) && std::isfinite (outR)))
    {
        reset();
        outL = outR = 0.0f;
    }
}

void ZelvikEngine::publishLevels() noexcept
{
    // The lowest pure reduction factor of the block (no make-up); 1 for a block without reduction.
    telemetry.levels[2].exchange (decibelsToGain (-maxReductionDb, -100.0f));
}
