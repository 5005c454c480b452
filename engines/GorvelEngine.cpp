#include "engines/GorvelEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace Row
{
    enum : int
    {
        blow, airspeed, neck, deepres, hollowbass, whistle, pulserate, airflow, swirl, turbulence,
        gurgle, subblow, overdrive, glassres, scream, pressurebtn, cork, morphjuice, liquid, hollowecho,
        mix, spread, echotime, echodamp, input, output, ceiling
    };
}

constexpr float twoPi = 6.2831855f;

// Optional stages cost nothing while their amount is at or below this.
constexpr float stageThreshold = 0.001f;

// Lines never hold a non-finite value, so one bad sample cannot ring on forever.
inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

inline float wrapPhase (float phase) noexcept { return phase - std::floor (phase); }

// Plain comparisons: the library fmin/fmax are calls here, and every argument is finite.
inline float minOf (float a, float b) noexcept { return b < a ? b : a; }
inline float maxOf (float a, float b) noexcept { return b > a ? b : a; }

inline float clampUnit (float x) noexcept { return minOf (maxOf (x, -1.0f), 1.0f); }
} // namespace

void GorvelEngine::Voice::Coefficients::update (const float* sm, float fs) noexcept
{
    const bool newRate = ! (fs == rate);
    if (newRate)
    {
        rate = fs;
        attack = onePoleTime (0.005f, fs);
        release = onePoleTime (0.15f, fs);
        glassCorner = onePoleCorner (2000.0f, fs);
    }

    if (! (sm[Row::liquid] == liquid))
    {
        liquid = sm[Row::liquid];
        liquidScale = std::exp2 (2.0f * liquid);
    }

    if (! (sm[Row::airspeed] == airspeed))
    {
        airspeed = sm[Row::airspeed];
        airCutoff = 500.0f * std::exp2 (4.0f * airspeed);
    }

    // 16 kHz in the loops and 20 kHz after the drive with the cork out; 1 kHz and 625 Hz fully in.
    if (newRate || ! (sm[Row::cork] == cork))
    {
        cork = sm[Row::cork];
        loopDamp = onePoleCorner (std::fmax (1.0f, 16000.0f * std::exp2 (-4.0f * cork)), fs);
        toneDamp = onePoleCorner (std::fmax (1.0f, 20000.0f * std::exp2 (-5.0f * cork)), fs);
    }

    if (newRate || ! (sm[Row::echodamp] == echodamp))
    {
        echodamp = sm[Row::echodamp];
        echoDamp = onePoleCorner (std::fmax (1.0f, 500.0f + 12000.0f * (1.0f - echodamp)), fs);
    }
}

float GorvelEngine::Voice::process (float input, const float* sm, float lfo, float walk, float gurgleEnv,
                                    bool screamOn, bool pressureOn, float spreadAmount, float fs) noexcept
{
    coefficients.update (sm, fs);
    const auto& c = coefficients;

    const float x = input * sm[Row::input];

    envelopeStep (inputEnvelope, x, c.attack, c.release);

    const float gurgleLift = sm[Row::gurgle] * gurgleEnv;
    const float f0 = sm[Row::deepres] * c.liquidScale
                   * (1.0f + 0.08f * sm[Row::swirl] * lfo + 0.04f * sm[Row::turbulence] * walk + 0.3f * gurgleLift);
    const float fres = f0 > 2000.0f ? 2000.0f : (f0 >= 20.0f ? f0 : 20.0f);

    // The air only blows while the input, a switch or a gurgle burst drives it.
    airFilter.process (noise.uniform (-1.0f, 1.0f), c.airCutoff, 1.2f, fs);
    const float air = airFilter.bp * sm[Row::blow]
                    * (4.0f * inputEnvelope + (pressureOn ? 0.04f : 0.0f) + (screamOn ? 0.03f : 0.0f) + 0.5f * gurgleLift)
                    * (1.0f + sm[Row::airflow] * lfo) * (1.0f + 0.5f * sm[Row::turbulence] * walk)
                    * (screamOn ? 2.0f : 1.0f);
    const float excitation = 0.5f * x + air;

    // Pressure pushes the loop gain above 1: the saturator alone bounds the ringing.
    const float loopGain = pressureOn ? 1.03f : 0.985f - 0.3f * sm[Row::neck];
    const float period = fs / fres;

    onePoleStep (tubeDamp, tubeLine.read (period), c.loopDamp);
    const float tube = softSaturate (loopGain * tubeDamp + excitation);
    tubeLine.write (finiteOrZero (tube));

    // Negative feedback over half a period rings at the same pitch with odd harmonics only.
    onePoleStep (halfDamp, halfLine.read (0.5f * period), c.loopDamp);
    const float half = softSaturate (excitation - loopGain * halfDamp);
    halfLine.write (finiteOrZero (half));

    const float res = 0.6f * (tube + (half - tube) * sm[Row::morphjuice]);
    resonanceLevel = std::fabs (res);

    float hollow = 0.0f;
    if (sm[Row::hollowbass] > stageThreshold)
    {
        hollowFilter.process (excitation, 0.5f * fres, 0.06f, fs);
        hollow = hollowFilter.bp * 0.06f * sm[Row::hollowbass] * 6.0f;
    }

    float whistleOut = 0.0f;
    if (sm[Row::whistle] > stageThreshold)
    {
        whistleFilter.process (0.1f * x + 3.0f * air, minOf (9000.0f, 8.0f * fres), 0.015f, fs);
        whistleOut = softSaturate (whistleFilter.bp * 0.015f * 20.0f) * sm[Row::whistle];
    }

    float sub = 0.0f;
    if (sm[Row::subblow] > stageThreshold)
    {
        subPhase = wrapPhase (subPhase + 0.5f * fres / fs);
        sub = std::sin (twoPi * subPhase) * minOf (1.0f, 3.0f * inputEnvelope) * sm[Row::subblow] * 0.8f;
    }

    float glass = 0.0f;
    if (sm[Row::glassres] > stageThreshold)
    {
        // Only the input above about 2 kHz strikes the glass.
        onePoleStep (glassLowpass, x, c.glassCorner);
        const float glassIn = (x - glassLowpass) * sm[Row::glassres];
        constexpr float modeRatios[3] = { 2.76f, 5.4f, 8.93f };
        float modeSum = 0.0f;
        for (int j = 0; j < 3; ++j)
        {
            glassModes[j].process (glassIn, minOf (0.4f * fs, 2.0f * fres * modeRatios[j]), 0.003f, fs);
            modeSum += glassModes[j].bp;
        }
        glass = 0.003f * modeSum * 30.0f * sm[Row::glassres];
    }

    const float overdrive = sm[Row::overdrive];
    const float driven = softSaturate ((glass + hollow + res + whistleOut + sub) * (1.0f + 10.0f * overdrive))
                       / (1.0f + 1.5f * overdrive);

    onePoleStep (toneLowpass, driven, c.toneDamp);

    // The echo keeps a little feedback even when it is not heard.
    const float echoDelay = fs * sm[Row::echotime] * 0.001f * (1.0f + 0.25f * spreadAmount);
    onePoleStep (echoLowpass, echoLine.read (echoDelay), c.echoDamp);
    echoLine.write (finiteOrZero (toneLowpass + echoLowpass * (0.2f + 0.65f * sm[Row::hollowecho])));
    const float y = toneLowpass + echoLowpass * sm[Row::hollowecho];

    const float wet = dcBlocker.process (y);
    return ::outputStage (x, wet, sm[Row::mix], sm[Row::output], sm[Row::ceiling]);
}

void GorvelEngine::Voice::reset() noexcept
{
    tubeLine.clear();
    halfLine.clear();
    echoLine.clear();
    tubeDamp = halfDamp = toneLowpass = echoLowpass = glassLowpass = 0.0f;
    airFilter.clear();
    hollowFilter.clear();
    whistleFilter.clear();
    for (auto& mode : glassModes)
        mode.clear();
    inputEnvelope = 0.0f;
    dcBlocker.clear();
    subPhase = 0.0f;
    resonanceLevel = 0.0f;
}

void GorvelEngine::prepare (double newSampleRate, int)
{
    sampleRate = (float) newSampleRate;

    // One period at 20 Hz, and an echo of 400 ms stretched by 25 % on the right.
    const int loopLength = std::max (8, 8 + (int) (sampleRate / 15.0f));
    const int echoLength = std::max (8, (int) (0.6f * sampleRate));

    for (auto& voice : voices)
    {
        voice.tubeLine.resize (loopLength);
        voice.halfLine.resize (loopLength);
        voice.echoLine.resize (echoLength);
        voice.reset();
    }

    smoothingReady = false;
}

void GorvelEngine::reset()
{
    for (auto& voice : voices)
        voice.reset();
    gurgleEnvelope = 0.0f;
}

void GorvelEngine::beginBlock (bool screamSwitch, bool pressureSwitch) noexcept
{
    screamOn = screamSwitch;
    pressureOn = pressureSwitch;
    gurgleDecay = std::exp (-1.0f / (0.045f * sampleRate));
    resonancePeak = 0.0f;
}

void GorvelEngine::processSample (float inL, float inR, float& outL, float& outR) noexcept
{
    const float fs = sampleRate;
    const float turbulence = smoothed[Row::turbulence];

    jitter += (0.5f * lfoNoise.uniform (-1.0f, 1.0f) - jitter) * 0.0005f * (1.0f + 20.0f * turbulence);

    lfoPhase += (1.0f + 0.75f * turbulence * jitter) * smoothed[Row::pulserate] / fs;
    if (lfoPhase >= 1.0f)
    {
        lfoPhase = wrapPhase (lfoPhase);
        lfoNoise.uniform (-1.0f, 1.0f); // unused, but the jitter draws that follow depend on it
    }

    const float offset = 0.3f * turbulence * jitter;
    const float lfoL = clampUnit (std::sin (twoPi * lfoPhase) + offset);
    const float lfoR = clampUnit (std::sin (twoPi * wrapPhase (lfoPhase + 0.35f * smoothed[Row::spread])) + offset);

    const float walkRate = 30.0f * turbulence + 3.0f;
    if (--walkCountdown <= 0)
    {
        walkTarget = walkNoise.uniform (-1.0f, 1.0f);
        walkCountdown = (std::int32_t) (fs / maxOf (walkRate, 0.1f));
    }
    if (! (walkRate == walkGlideRate && fs == walkGlideFs))
    {
        walkGlideRate = walkRate;
        walkGlideFs = fs;
        walkGlide = onePoleCorner (maxOf (2.0f * walkRate, 1.0f), fs);
    }
    walkValue += (walkTarget - walkValue) * walkGlide;

    const float burstDraw = gurgleNoise.uniform (0.0f, 1.0f);
    if (7.0f * smoothed[Row::gurgle] / fs > burstDraw)
        gurgleEnvelope = 1.0f;
    gurgleEnvelope *= gurgleDecay;

    outL = voices[0].process (inL, smoothed, lfoL, walkValue, gurgleEnvelope, screamOn, pressureOn, 0.0f, fs);
    outR = voices[1].process (inR, smoothed, lfoR, -walkValue, gurgleEnvelope, screamOn, pressureOn,
                              smoothed[Row::spread], fs);

    if (! std::isfinite (outL) || ! std::isfinite (outR))
    {
        reset();
        outL = outR = 0.0f;
    }

    resonancePeak = maxOf (resonancePeak, voices[0].resonanceLevel);
    leftLfo = lfoL;
}

float GorvelEngine::traceValueA() const noexcept
{
    return smoothed[Row::airflow] * leftLfo;
}

float GorvelEngine::traceValueB() const noexcept
{
    return walkValue * smoothed[Row::turbulence] + leftLfo * smoothed[Row::swirl]
         + smoothed[Row::gurgle] * gurgleEnvelope;
}

void GorvelEngine::publishLevels() noexcept
{
    telemetry.levels[2].exchange (resonancePeak);
}
