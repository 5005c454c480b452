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

void GorvelEngine::Coefficients::update (const float* sm, float fs) noexcept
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

void GorvelEngine::processVoices (const float* sm, const float* input, const float* lfo, const float* walk, const float* spreadAmount,
                                  float* output) noexcept
{
    // The two voices run stage by stage in lockstep, so that their dependency chains overlap.
    const float fs = sampleRate;
    coefficients.update (sm, fs);
    const auto& c = coefficients;
    const float gurgleLift = sm[Row::gurgle] * gurgleEnvelope;

    float x[2], fres[2], air[2], excitation[2];
    for (int v = 0; v < 2; ++v)
    {
        auto& voice = voices[v];
        x[v] = input[v] * sm[Row::input];
        envelopeStep (voice.inputEnvelope, x[v], c.attack, c.release);

        const float f0 = sm[Row::deepres] * c.liquidScale
                       * (1.0f + 0.08f * sm[Row::swirl] * lfo[v] + 0.04f * sm[Row::turbulence] * walk[v] + 0.3f * gurgleLift);
        fres[v] = f0 > 2000.0f ? 2000.0f : (f0 >= 20.0f ? f0 : 20.0f);
    }

    // Both voices draw the same noise into the same band-pass (same seed, same cutoff, cleared together),
    // so the right voice's air filter and noise are copies of the left's.
    voices[0].airFilter.process (voices[0].noise.uniform (-1.0f, 1.0f), c.airCutoff, 1.2f, fs);
    voices[1].airFilter = voices[0].airFilter;
    voices[1].noise = voices[0].noise;

    for (int v = 0; v < 2; ++v)
    {
        // The air only blows while the input, a switch or a gurgle burst drives it.
        air[v] = voices[v].airFilter.bp * sm[Row::blow]
               * (4.0f * voices[v].inputEnvelope + (pressureOn ? 0.04f : 0.0f) + (screamOn ? 0.03f : 0.0f) + 0.5f * gurgleLift)
               * (1.0f + sm[Row::airflow] * lfo[v]) * (1.0f + 0.5f * sm[Row::turbulence] * walk[v])
               * (screamOn ? 2.0f : 1.0f);
        excitation[v] = 0.5f * x[v] + air[v];
    }

    // Pressure pushes the loop gain above 1: the saturator alone bounds the ringing.
    const float loopGain = pressureOn ? 1.03f : 0.985f - 0.3f * sm[Row::neck];
    float res[2], hollow[2] {}, whistleOut[2] {}, sub[2] {}, glass[2] {};
    for (int v = 0; v < 2; ++v)
    {
        auto& voice = voices[v];
        const float period = fs / fres[v];

        onePoleStep (voice.tubeDamp, voice.tubeLine.read (period), c.loopDamp);
        const float tube = softSaturate (loopGain * voice.tubeDamp + excitation[v]);
        voice.tubeLine.write (finiteOrZero (tube));

        // Negative feedback over half a period rings at the same pitch with odd harmonics only.
        onePoleStep (voice.halfDamp, voice.halfLine.read (0.5f * period), c.loopDamp);
        const float half = softSaturate (excitation[v] - loopGain * voice.halfDamp);
        voice.halfLine.write (finiteOrZero (half));

        res[v] = 0.6f * (tube + (half - tube) * sm[Row::morphjuice]);
        voice.resonanceLevel = std::fabs (res[v]);
    }

    if (sm[Row::hollowbass] > stageThreshold)
        for (int v = 0; v < 2; ++v)
        {
            voices[v].hollowFilter.process (excitation[v], 0.5f * fres[v], 0.06f, fs);
            hollow[v] = voices[v].hollowFilter.bp * 0.06f * sm[Row::hollowbass] * 6.0f;
        }

    if (sm[Row::whistle] > stageThreshold)
        for (int v = 0; v < 2; ++v)
        {
            auto& filter = voices[v].whistleFilter;
            filter.process (0.1f * x[v] + 3.0f * air[v], minOf (9000.0f, 8.0f * fres[v]), 0.015f, fs);
            whistleOut[v] = softSaturate (filter.bp * 0.015f * 20.0f) * sm[Row::whistle];
        }

    if (sm[Row::subblow] > stageThreshold)
        for (int v = 0; v < 2; ++v)
        {
            auto& voice = voices[v];
            voice.subPhase = wrapPhase (voice.subPhase + 0.5f * fres[v] / fs);
            sub[v] = fastSin (twoPi * voice.subPhase) * minOf (1.0f, 3.0f * voice.inputEnvelope) * sm[Row::subblow] * 0.8f;
        }

    if (sm[Row::glassres] > stageThreshold)
    {
        // Only the input above about 2 kHz strikes the glass.
        constexpr float modeRatios[3] = { 2.76f, 5.4f, 8.93f };
        float glassIn[2], modeSum[2] { 0.0f, 0.0f };
        for (int v = 0; v < 2; ++v)
        {
            onePoleStep (voices[v].glassLowpass, x[v], c.glassCorner);
            glassIn[v] = (x[v] - voices[v].glassLowpass) * sm[Row::glassres];
        }
        for (int j = 0; j < 3; ++j)
            for (int v = 0; v < 2; ++v)
            {
                voices[v].glassModes[j].process (glassIn[v], minOf (0.4f * fs, 2.0f * fres[v] * modeRatios[j]), 0.003f, fs);
                modeSum[v] += voices[v].glassModes[j].bp;
            }
        for (int v = 0; v < 2; ++v)
            glass[v] = 0.003f * modeSum[v] * 30.0f * sm[Row::glassres];
    }

    const float overdrive = sm[Row::overdrive];
    for (int v = 0; v < 2; ++v)
    {
        auto& voice = voices[v];
        const float driven = softSaturate ((glass[v] + hollow[v] + res[v] + whistleOut[v] + sub[v]) * (1.0f + 10.0f * overdrive)) / (1.0f + 1.5f * overdrive);
        onePoleStep (voice.toneLowpass, driven, c.toneDamp);

        // The echo keeps a little feedback even when it is not heard.
        const float echoDelay = fs * sm[Row::echotime] * 0.001f * (1.0f + 0.25f * spreadAmount[v]);
        onePoleStep (voice.echoLowpass, voice.echoLine.read (echoDelay), c.echoDamp);
        voice.echoLine.write (finiteOrZero (voice.toneLowpass + voice.echoLowpass * (0.2f + 0.65f * sm[Row::hollowecho])));
        const float y = voice.toneLowpass + voice.echoLowpass * sm[Row::hollowecho];

        const float wet = voice.dcBlocker.process (y);
        output[v] = ::outputStage (x[v], wet, sm[Row::mix], sm[Row::output], sm[Row::ceiling]);
    }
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

void GorvelEngine::processRun (float* left, float* right, int n, SmoothedRun rows) noexcept
{
    for (int i = 0; i < n; ++i)
        processSample (rows.at (i), left[i], right[i], left[i], right[i]);
}

void GorvelEngine::processSample (const float* p, float inL, float inR, float& outL, float& outR) noexcept
{
    const float fs = sampleRate;
    const float turbulence = p[Row::turbulence];

    jitter += (0.5f * lfoNoise.uniform (-1.0f, 1.0f) - jitter) * 0.0005f * (1.0f + 20.0f * turbulence);

    lfoPhase += (1.0f + 0.75f * turbulence * jitter) * p[Row::pulserate] / fs;
    if (lfoPhase >= 1.0f)
    {
        lfoPhase = wrapPhase (lfoPhase);
        lfoNoise.uniform (-1.0f, 1.0f); // unused, but the jitter draws that follow depend on it
    }

    const float offset = 0.3f * turbulence * jitter;
    const float lfoL = clampUnit (fastSin (twoPi * lfoPhase) + offset);
    const float lfoR = clampUnit (fastSin (twoPi * wrapPhase (lfoPhase + 0.35f * p[Row::spread])) + offset);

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
    if (7.0f * p[Row::gurgle] / fs > burstDraw)
        gurgleEnvelope = 1.0f;
    gurgleEnvelope *= gurgleDecay;

    const float input[2] { inL, inR }, lfo[2] { lfoL, lfoR }, walk[2] { walkValue, -walkValue };
    const float spreadAmount[2] { 0.0f, p[Row::spread] };
    float output[2];
    processVoices (p, input, lfo, walk, spreadAmount, output);
    outL = output[0];
    outR = output[1];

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
