#include "engines/GorvelEngine.h"

#include "engines/CpuDispatch.h"
#include "engines/GorvelLanes.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <iterator>

// Every pass also comes compiled for AVX (no FMA: the same results), taken where the CPU has it.

namespace
{
using namespace lanes;

namespace Row
{
    enum : int
    {
        blow, airspeed, neck, deepres, hollowbass, whistle, pulserate, airflow, swirl, turbulence,
        gurgle, subblow, overdrive, glassres, scream, pressurebtn, cork, morphjuice, liquid, hollowecho,
        mix, spread, echotime, echodamp, input, output, ceiling
    };
}

// Optional stages cost nothing while their amount is at or below this.
constexpr float stageThreshold = 0.001f;

// Lines never hold a non-finite value, so one bad sample cannot ring on forever.
inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

inline float wrapPhase (float phase) noexcept { return phase - std::floor (phase); }

// wrapPhase for a phase that has just stepped past 1 at most (the usual case), without the floor,
// which costs a dozen instructions without SSE4.1; the same result for every input.
inline float wrapStep (float phase) noexcept
{
    if (phase >= 0.0f && phase < 2.0f)
        return phase >= 1.0f ? phase - 1.0f : phase;
    return wrapPhase (phase);
}

// Plain comparisons: the library fmin/fmax are calls here, and every argument is finite.
inline float minOf (float a, float b) noexcept { return b < a ? b : a; }
inline float maxOf (float a, float b) noexcept { return b > a ? b : a; }

inline float clampUnit (float x) noexcept { return minOf (maxOf (x, -1.0f), 1.0f); }


// DelayBuffer::read's and write's positions for every sample of a run, the line written once per sample.
[[gnu::always_inline]] inline void tapsForRun (const DelayBuffer& line, const float* delaySamples, int from, int n, GorvelEngine::LineTaps& taps) noexcept
{
    const auto size = (std::int32_t) line.buffer.size();
    if (size < 4)
    {
        // Never prepared: silence is read, and the one discarded slot is written.
        std::fill (taps.write + from, taps.write + n + 1, 0);
        std::fill (taps.first + from, taps.first + n, 0);
        std::fill (taps.second + from, taps.second + n, 0);
        std::fill (taps.frac + from, taps.frac + n, 0.0f);
        return;
    }

    std::int32_t w = line.writePos;
    if (size > GorvelEngine::maxRunLength)
    {
        // At most one wrap in a run: no sample depends on the one before, so the loops vectorise.
        for (int i = from; i <= n; ++i)
        {
            const std::int32_t next = w + (i - from);
            taps.write[i] = next >= size ? next - size : next;
        }
    }
    else
    {
        for (int i = from; i <= n; ++i)
        {
            taps.write[i] = w;
            w = w + 1 == size ? 0 : w + 1;
        }
    }

    const float maxDelay = (float) (size - 3), sizeF = (float) size;
    for (int i = from; i < n; ++i)
    {
        const float ds = delaySamples[i];
        const float atLeastOne = ds >= 1.0f ? ds : 1.0f;
        const float d = ds > maxDelay ? maxDelay : atLeastOne;
        const float back = (float) taps.write[i] - d;
        const float pos = back + (back < 0.0f ? sizeF : 0.0f);
        const auto j = (std::int32_t) pos;
        taps.frac[i] = pos - (float) j;
        const std::int32_t first = j >= size ? j - size : j;
        taps.first[i] = first;
        taps.second[i] = first + 1 >= size ? first + 1 - size : first + 1;
    }
}

constexpr float silentLine[2] {};

// A line as the sample loop sees it: never-prepared lines read silence and write nowhere that is heard.
struct LineAccess
{
    const float* readFrom;
    float* writeTo;

    LineAccess (DelayBuffer& line, float& discard) noexcept
        : readFrom (line.buffer.size() >= 4 ? line.buffer.data() : silentLine),
          writeTo (line.buffer.empty() ? &discard : line.buffer.data())
    {
    }

    float read (const GorvelEngine::LineTaps& t, int i) const noexcept
    {
        const float a = readFrom[t.first[i]];
        const float b = readFrom[t.second[i]];
        return a + (b - a) * t.frac[i];
    }

    void write (const GorvelEngine::LineTaps& t, int i, float x) const noexcept { writeTo[t.write[i]] = x; }
};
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

void GorvelEngine::Voice::reset() noexcept
{
    tubeLine.clear();
    halfLine.clear();
    echoLine.clear();
    tubeDamp = halfDamp = toneLowpass = echoLowpass = glassLowpass = 0.0f;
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
    avxPath = cpu::chosenPath() == cpu::Path::avx;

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
    airFilter.clear();

    smoothingReady = false;
}

void GorvelEngine::reset()
{
    for (auto& voice : voices)
        voice.reset();
    airFilter.clear();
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
    if (n <= 0)
        return;
#if HV_AVX_PATH
    if (avxPath)
        return processRunAvx (left, right, n, rows);
#endif
    passesForRun<4> (left, right, n, rows);
}

template <int W>
[[gnu::always_inline]] inline void GorvelEngine::passesForRun (float* left, float* right, int n, SmoothedRun rows) noexcept
{
    // After a reset inside the run, the voices' passes start again from the sample after it. A sample whose
    // gained input is not finite mutes and resets whatever the voices do, so the passes stop before it and
    // it costs only the reset: a stream of bad input must not cost a pass per sample.
    rowsForRun (n, rows);
    modulatorsForRun (n, rows);
    for (int from = 0; from < n;)
    {
        // x - x is 0 exactly for finite x: the count vectorises, the search runs only when there is a bad sample.
        const float* const inputGain = run.rows[runInput];
        int faults = 0;
        for (int i = from; i < n; ++i)
        {
            const float l = left[i] * inputGain[i], r = right[i] * inputGain[i];
            faults += (l - l) + (r - r) == 0.0f ? 0 : 1;
        }
        int bad = n;
        if (faults > 0)
            for (bad = from; std::isfinite (left[bad] * inputGain[bad]) && std::isfinite (right[bad] * inputGain[bad]);)
                ++bad;

        if (bad > from)
        {
            voicesInputForRun (left, right, from, bad);
            from = voicesForRun<W> (left, right, from, bad, rows);
        }
        else
        {
            left[from] = right[from] = 0.0f;
            reset();
            for (auto& voice : voices)
                for (auto* line : { &voice.tubeLine, &voice.halfLine, &voice.echoLine })
                    line->writePos = line->buffer.empty() ? 0 : (line->writePos + 1) % (std::int32_t) line->buffer.size();
            ++from;
        }
    }
}

[[gnu::always_inline]] inline void GorvelEngine::modulatorsForRun (int n, SmoothedRun rows) noexcept
{
    const float fs = sampleRate;
    const auto& rw = run.rows;

    // What the chains below only read, first, so that its division stays off them.
    for (int i = 0; i < n; ++i)
        run.gurgleChance[i] = 7.0f * rw[runGurgle][i] / fs;

    for (int i = 0; i < n; ++i)
    {
        const float turbulence = rw[runTurbulence][i];

        jitter += (0.5f * lfoNoise.uniform (-1.0f, 1.0f) - jitter) * 0.0005f * (1.0f + 20.0f * turbulence);

        lfoPhase += (1.0f + 0.75f * turbulence * jitter) * rows.at (i)[Row::pulserate] / fs;
        if (lfoPhase >= 1.0f)
        {
            lfoPhase = wrapPhase (lfoPhase);
            lfoNoise.uniform (-1.0f, 1.0f); // unused, but the jitter draws that follow depend on it
        }
        run.lfoPhase[0][i] = lfoPhase;
        run.lfoOffset[i] = jitter; // scaled below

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
        run.walk[0][i] = walkValue;
        run.walk[1][i] = -walkValue;

        const float burstDraw = gurgleNoise.uniform (0.0f, 1.0f);
        run.gurgleHit[i] = run.gurgleChance[i] > burstDraw;

        run.airNoise[i] = airNoise.uniform (-1.0f, 1.0f);
    }
    for (int i = 0; i < n; ++i)
    {
        run.lfoPhase[1][i] = wrapStep (run.lfoPhase[0][i] + 0.35f * rw[runSpread][i]);
        run.lfoOffset[i] = 0.3f * rw[runTurbulence][i] * run.lfoOffset[i];
    }

    for (int v = 0; v < 2; ++v)
    {
        sinOfTurns (run.lfoPhase[v], run.lfo[v], 0, n, avxPath);
        for (int i = 0; i < n; ++i)
            run.lfo[v][i] = clampUnit (run.lfo[v][i] + run.lfoOffset[i]);
    }
    leftLfo = run.lfo[0][n - 1];
}

[[gnu::always_inline]] inline void GorvelEngine::rowsForRun (int n, SmoothedRun rows) noexcept
{
    static constexpr int rowOf[] = { Row::input, Row::deepres, Row::swirl, Row::turbulence, Row::gurgle, Row::blow,
                                     Row::airflow, Row::subblow, Row::glassres, Row::hollowbass, Row::whistle,
                                     Row::echotime, Row::spread, Row::overdrive, Row::hollowecho, Row::mix,
                                     Row::output, Row::ceiling };
    static_assert (std::size (rowOf) == runLiquidScale);

    const float fs = sampleRate;
    auto& c = coefficients;
    if (rows.isConstant())
    {
        c.update (rows.base, fs);
        for (int r = 0; r < runLiquidScale; ++r)
            std::fill (run.rows[r], run.rows[r] + n, rows.base[rowOf[r]]);
        std::fill (run.rows[runLiquidScale], run.rows[runLiquidScale] + n, c.liquidScale);
        std::fill (run.rows[runAirCutoff], run.rows[runAirCutoff] + n, c.airCutoff);
        std::fill (run.rows[runLoopDamp], run.rows[runLoopDamp] + n, c.loopDamp);
        std::fill (run.rows[runToneDamp], run.rows[runToneDamp] + n, c.toneDamp);
        std::fill (run.rows[runEchoDamp], run.rows[runEchoDamp] + n, c.echoDamp);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float* p = rows.at (i);
        c.update (p, fs);
        for (int r = 0; r < runLiquidScale; ++r)
            run.rows[r][i] = p[rowOf[r]];
        run.rows[runLiquidScale][i] = c.liquidScale;
        run.rows[runAirCutoff][i] = c.airCutoff;
        run.rows[runLoopDamp][i] = c.loopDamp;
        run.rows[runToneDamp][i] = c.toneDamp;
        run.rows[runEchoDamp][i] = c.echoDamp;
    }
}

[[gnu::always_inline]] inline void GorvelEngine::voicesInputForRun (const float* left, const float* right, int from, int n) noexcept
{
    const float fs = sampleRate;
    const auto& c = coefficients;
    const auto& rw = run.rows;
    const float* input[2] { left, right };

    // The short recurrences that only the input and the modulators drive, in one loop so that they overlap:
    // the gurgle envelope, the air band-pass, and each voice's input envelope and glass strike.
    {
        float gurgle = gurgleEnvelope;
        TptSvf air = airFilter;
        // The air filter's cutoff only moves with its row, so its coefficients are mostly computed once.
        float airCutoff = Coefficients::unset;
        SvfCoefficients airCoefficients;
        float inputEnvelope[2] { voices[0].inputEnvelope, voices[1].inputEnvelope };
        float glassLowpass[2] { voices[0].glassLowpass, voices[1].glassLowpass };

        for (int i = from; i < n; ++i)
        {
            if (run.gurgleHit[i])
                gurgle = 1.0f;
            gurgle *= gurgleDecay;
            run.gurgleLift[i] = rw[runGurgle][i] * gurgle;

            if (! (rw[runAirCutoff][i] == airCutoff))
            {
                airCutoff = rw[runAirCutoff][i];
                airCoefficients = svfCoefficients (airCutoff, 1.2f, fs);
            }
            air.step (run.airNoise[i], airCoefficients, 1.2f);
            run.airBand[i] = air.bp;

            const float glassres = rw[runGlassres][i];
            for (int v = 0; v < 2; ++v)
            {
                auto& vr = run.voice[v];
                const float x = input[v][i] * rw[runInput][i];
                vr.x[i] = x;
                envelopeStep (inputEnvelope[v], x, c.attack, c.release);
                vr.envelope[i] = inputEnvelope[v];

                // Only the input above about 2 kHz strikes the glass.
                vr.glassIn[i] = 0.0f;
                if (glassres > stageThreshold)
                {
                    onePoleStep (glassLowpass[v], x, c.glassCorner);
                    vr.glassIn[i] = (x - glassLowpass[v]) * glassres;
                }
            }
        }

        gurgleEnvelope = gurgle;
        airFilter = air;
        for (int v = 0; v < 2; ++v)
        {
            voices[v].inputEnvelope = inputEnvelope[v];
            voices[v].glassLowpass = glassLowpass[v];
        }
    }

    const float pressureAir = pressureOn ? 0.04f : 0.0f, screamAir = screamOn ? 0.03f : 0.0f;
    const float screamGain = screamOn ? 2.0f : 1.0f;

    bool hollowOn = false, whistleOn = false, glassOn = false;
    for (int i = from; i < n; ++i)
    {
        hollowOn |= rw[runHollowbass][i] > stageThreshold;
        whistleOn |= rw[runWhistle][i] > stageThreshold;
        glassOn |= rw[runGlassres][i] > stageThreshold;
    }

    for (int v = 0; v < 2; ++v)
    {
        auto& voice = voices[v];
        auto& vr = run.voice[v];
        const float* lfo = run.lfo[v];
        const float* walk = run.walk[v];

        for (int i = from; i < n; ++i)
        {
            const float gurgleLift = run.gurgleLift[i];
            const float f0 = rw[runDeepres][i] * rw[runLiquidScale][i]
                           * (1.0f + 0.08f * rw[runSwirl][i] * lfo[i] + 0.04f * rw[runTurbulence][i] * walk[i] + 0.3f * gurgleLift);
            vr.fres[i] = f0 > 2000.0f ? 2000.0f : (f0 >= 20.0f ? f0 : 20.0f);

            // The air only blows while the input, a switch or a gurgle burst drives it.
            const float air = run.airBand[i] * rw[runBlow][i]
                            * (4.0f * vr.envelope[i] + pressureAir + screamAir + 0.5f * gurgleLift)
                            * (1.0f + rw[runAirflow][i] * lfo[i]) * (1.0f + 0.5f * rw[runTurbulence][i] * walk[i])
                            * screamGain;
            vr.excitation[i] = 0.5f * vr.x[i] + air;
            vr.whistleIn[i] = 0.1f * vr.x[i] + 3.0f * air;
            vr.delay[i] = fs / vr.fres[i];
        }
        tapsForRun (voice.tubeLine, vr.delay, from, n, vr.tube);
        for (int i = from; i < n; ++i)
            vr.delay[i] *= 0.5f;
        tapsForRun (voice.halfLine, vr.delay, from, n, vr.half);

        for (int i = from; i < n; ++i)
        {
            const float spreadAmount = v == 0 ? 0.0f : rw[runSpread][i];
            vr.delay[i] = fs * rw[runEchotime][i] * 0.001f * (1.0f + 0.25f * spreadAmount);
        }
        tapsForRun (voice.echoLine, vr.delay, from, n, vr.echo);

        if (whistleOn || glassOn || hollowOn)
            filterCoefficientsForRun (vr, from, n);
    }

    // Both voices' sub phases in one loop, so that their chains overlap.
    // Their steps first, in a vectorised loop: the division stays off the chains.
    for (int v = 0; v < 2; ++v)
        for (int i = from; i < n; ++i)
            run.voice[v].subPhase[i] = 0.5f * run.voice[v].fres[i] / fs;
    float subPhase[2] { voices[0].subPhase, voices[1].subPhase };
    for (int i = from; i < n; ++i)
        if (rw[runSubblow][i] > stageThreshold)
            for (int v = 0; v < 2; ++v)
            {
                subPhase[v] = wrapStep (subPhase[v] + run.voice[v].subPhase[i]);
                run.voice[v].subPhase[i] = subPhase[v];
            }
    for (int v = 0; v < 2; ++v)
    {
        auto& vr = run.voice[v];
        voices[v].subPhase = subPhase[v];
        sinOfTurns (vr.subPhase, vr.sub, from, n, avxPath);
        for (int i = from; i < n; ++i)
        {
            const float subblow = rw[runSubblow][i];
            const float sub = vr.sub[i] * minOf (1.0f, 3.0f * vr.envelope[i]) * subblow * 0.8f;
            vr.sub[i] = subblow > stageThreshold ? sub : 0.0f;
        }
    }
}

// The five filters' coefficients for a run: their cutoffs and tan arguments as svfCoefficients has them
// (floats, a vector at a time), then the double part two (SSE2) or eight (AVX) samples at a time.
[[gnu::always_inline]] inline void GorvelEngine::filterCoefficientsForRun (VoiceRun& vr, int from, int n) noexcept
{
    const float fs = sampleRate, highest = 0.45f * fs;
    constexpr float modeRatios[3] = { 2.76f, 5.4f, 8.93f };
    for (int i = from; i < n; ++i)
    {
        const float fres = vr.fres[i];
        const float cutoff[numFilters] { minOf (0.4f * fs, 2.0f * fres * modeRatios[0]), minOf (0.4f * fs, 2.0f * fres * modeRatios[1]),
                                         minOf (0.4f * fs, 2.0f * fres * modeRatios[2]), 0.5f * fres, minOf (9000.0f, 8.0f * fres) };
        for (int j = 0; j < numFilters; ++j)
        {
            const float atLeastTen = cutoff[j] >= 10.0f ? cutoff[j] : 10.0f;
            const float fc = cutoff[j] > highest ? highest : atLeastTen;
            vr.tanArg[j][i] = 3.1415927f * fc / fs;
        }
    }

    const FilterRows rows { vr.tanArg, vr.bankH, vr.bankGh, vr.bankG2h, vr.whistle };
#if HV_AVX_PATH
    if (avxPath)
        return filterCoefficientsAvx (rows, from, n);
#endif
    filterCoefficientsLoop<2> (rows, from, n);
}

// The two resonator loops, sample by sample, both voices' side by side: [left tube, left half, right tube,
// right half]. The half loop's negative feedback is a negative gain (x - g d is x + (-g) d, bit for bit).
[[gnu::always_inline]] inline void GorvelEngine::loopsForRun (int from, int n, SmoothedRun rows) noexcept
{
    const auto& rw = run.rows;
    {
        const LineAccess lines[4] { { voices[0].tubeLine, discardedWrite }, { voices[0].halfLine, discardedWrite },
                                    { voices[1].tubeLine, discardedWrite }, { voices[1].halfLine, discardedWrite } };
        const LineTaps* const taps[4] { &run.voice[0].tube, &run.voice[0].half, &run.voice[1].tube, &run.voice[1].half };
        __m128 damp = _mm_set_ps (voices[1].halfDamp, voices[1].tubeDamp, voices[0].halfDamp, voices[0].tubeDamp);
        for (int i = from; i < n; ++i)
        {
            const float* sm = rows.at (i);

            // Pressure pushes the loop gain above 1: the saturator alone bounds the ringing.
            const float loopGain = pressureOn ? 1.03f : 0.985f - 0.3f * sm[Row::neck];

            float first[4], second[4], frac[4];
            for (int k = 0; k < 4; ++k)
            {
                first[k] = lines[k].readFrom[taps[k]->first[i]];
                second[k] = lines[k].readFrom[taps[k]->second[i]];
                frac[k] = taps[k]->frac[i];
            }
            const __m128 a = _mm_loadu_ps (first);
            const __m128 read = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (second), a), _mm_loadu_ps (frac)));
            damp = _mm_add_ps (damp, _mm_mul_ps (_mm_sub_ps (read, damp), _mm_set1_ps (rw[runLoopDamp][i])));

            const float excitationL = run.voice[0].excitation[i], excitationR = run.voice[1].excitation[i];
            const __m128 gain = _mm_set_ps (-loopGain, loopGain, -loopGain, loopGain);
            __m128 y = _mm_add_ps (_mm_mul_ps (gain, damp), _mm_set_ps (excitationR, excitationR, excitationL, excitationL));
            softSaturateLanes (y);
            const __m128 finite = _mm_cmpeq_ps (_mm_sub_ps (y, y), _mm_setzero_ps());
            float out[4], kept[4];
            _mm_storeu_ps (out, y);
            _mm_storeu_ps (kept, _mm_and_ps (finite, y));
            for (int k = 0; k < 4; ++k)
                lines[k].writeTo[taps[k]->write[i]] = kept[k];

            for (int v = 0; v < 2; ++v)
            {
                const float tube = out[2 * v], half = out[2 * v + 1];
                run.voice[v].res[i] = 0.6f * (tube + (half - tube) * sm[Row::morphjuice]);
            }
        }
        float dampOut[4];
        _mm_storeu_ps (dampOut, damp);
        for (int v = 0; v < 2; ++v)
        {
            voices[v].tubeDamp = dampOut[2 * v];
            voices[v].halfDamp = dampOut[2 * v + 1];
        }
    }
}

// The resonant filters that feed back, sample by sample: the glass modes and the hollow filter four at a time,
// the whistle beside them, both voices in one loop, so that all their chains overlap; only the states stay in
// registers, each step's band and low outputs go to arrays.
[[gnu::always_inline]] inline void GorvelEngine::resonatorsForRun (int from, int n) noexcept
{
    const auto& rw = run.rows;
    float whistle1[2], whistle2[2], bank1[2][4], bank2[2][4];
    TptSvf* bank[2][4];
    for (int v = 0; v < 2; ++v)
    {
        auto& voice = voices[v];
        whistle1[v] = voice.whistleFilter.s1;
        whistle2[v] = voice.whistleFilter.s2;
        for (int j = 0; j < 4; ++j)
        {
            bank[v][j] = j < 3 ? &voice.glassModes[j] : &voice.hollowFilter;
            bank1[v][j] = bank[v][j]->s1;
            bank2[v][j] = bank[v][j]->s2;
        }
    }
    int lastHollow = -1, lastWhistle = -1, lastGlass = -1;
    __m128 s1[2] { _mm_loadu_ps (bank1[0]), _mm_loadu_ps (bank1[1]) }, s2[2] { _mm_loadu_ps (bank2[0]), _mm_loadu_ps (bank2[1]) };
    const __m128 two = _mm_set1_ps (2.0f), threshold = _mm_set1_ps (stageThreshold);
    for (int i = from; i < n; ++i)
    {
        const float hollowbass = rw[runHollowbass][i], glassres = rw[runGlassres][i];
        if (glassres > stageThreshold)
            lastGlass = i;
        if (hollowbass > stageThreshold)
            lastHollow = i;
        if (lastGlass == i || lastHollow == i)
        {
            const __m128 on = _mm_cmpgt_ps (_mm_set_ps (hollowbass, glassres, glassres, glassres), threshold);
            for (int v = 0; v < 2; ++v)
            {
                auto& vr = run.voice[v];
                const __m128 x = _mm_set_ps (vr.excitation[i], vr.glassIn[i], vr.glassIn[i], vr.glassIn[i]);
                const __m128 h = _mm_loadu_ps (vr.bankH + 4 * i), gh = _mm_loadu_ps (vr.bankGh + 4 * i);
                const __m128 g2h = _mm_loadu_ps (vr.bankG2h + 4 * i);
                const __m128 xs = _mm_sub_ps (x, s2[v]);
                const __m128 w1 = _mm_add_ps (_mm_mul_ps (h, s1[v]), _mm_mul_ps (gh, xs));
                const __m128 w2 = _mm_add_ps (_mm_add_ps (s2[v], _mm_mul_ps (gh, s1[v])), _mm_mul_ps (g2h, xs));
                _mm_storeu_ps (vr.bankBand + 4 * i, w1);
                _mm_storeu_ps (vr.bankLow + 4 * i, w2);
                s1[v] = _mm_or_ps (_mm_and_ps (on, _mm_sub_ps (_mm_mul_ps (two, w1), s1[v])), _mm_andnot_ps (on, s1[v]));
                s2[v] = _mm_or_ps (_mm_and_ps (on, _mm_sub_ps (_mm_mul_ps (two, w2), s2[v])), _mm_andnot_ps (on, s2[v]));
            }
        }

        if (rw[runWhistle][i] > stageThreshold)
        {
            for (int v = 0; v < 2; ++v)
            {
                auto& vr = run.voice[v];
                const auto& c = vr.whistle;
                const float x = vr.whistleIn[i];
                const float w1 = c.h[i] * whistle1[v] + c.gh[i] * (x - whistle2[v]);
                const float w2 = whistle2[v] + c.gh[i] * whistle1[v] + c.g2h[i] * (x - whistle2[v]);
                vr.whistleBand[i] = w1;
                vr.whistleLow[i] = w2;
                whistle1[v] = 2.0f * w1 - whistle1[v];
                whistle2[v] = 2.0f * w2 - whistle2[v];
            }
            lastWhistle = i;
        }
    }
    for (int v = 0; v < 2; ++v)
    {
        _mm_storeu_ps (bank1[v], s1[v]);
        _mm_storeu_ps (bank2[v], s2[v]);
    }

    for (int v = 0; v < 2; ++v)
    {
        auto& voice = voices[v];
        auto& vr = run.voice[v];

        // What TptSvf::process leaves besides its states: the last step's outputs.
        auto keep = [] (TptSvf& f, float s1, float s2, float x, float k, float band, float low) noexcept
        {
            f.s1 = s1;
            f.s2 = s2;
            f.bp = band;
            f.lp = low;
            f.hp = x - k * band - low;
        };
        if (lastWhistle >= 0)
            keep (voice.whistleFilter, whistle1[v], whistle2[v], vr.whistleIn[lastWhistle], 0.015f, vr.whistleBand[lastWhistle],
                  vr.whistleLow[lastWhistle]);
        for (int j = 0; j < 4; ++j)
        {
            const int last = j < 3 ? lastGlass : lastHollow;
            if (last >= 0)
                keep (*bank[v][j], bank1[v][j], bank2[v][j], j < 3 ? vr.glassIn[last] : vr.excitation[last], filterDamping[j],
                      vr.bankBand[4 * last + j], vr.bankLow[4 * last + j]);
        }

        for (int i = from; i < n; ++i)
        {
            vr.glassSum[i] = 0.0f + vr.bankBand[4 * i] + vr.bankBand[4 * i + 1] + vr.bankBand[4 * i + 2];
            vr.hollowBand[i] = vr.bankBand[4 * i + 3];
        }
    }
}

// The added voices summed and overdriven: W samples at a time, then the rest one by one with the same
// operations in the same order.
template <int W>
[[gnu::always_inline]] inline void GorvelEngine::driveForRun (VoiceRun& vr, int from, int n) noexcept
{
    using L = Lanes<W>;
    using F = typename L::Floats;
    const auto& rw = run.rows;
    const F zero {};
    int i = from;
    for (; i + W <= n; i += W)
    {
        F hollowbass, whistle, glassres, overdrive, hollowBand, whistleBand, glassSum, res, sub;
        L::load (hollowbass, rw[runHollowbass] + i);
        L::load (whistle, rw[runWhistle] + i);
        L::load (glassres, rw[runGlassres] + i);
        L::load (overdrive, rw[runOverdrive] + i);
        L::load (hollowBand, vr.hollowBand + i);
        L::load (whistleBand, vr.whistleBand + i);
        L::load (glassSum, vr.glassSum + i);
        L::load (res, vr.res + i);
        L::load (sub, vr.sub + i);
        F whistleOut = whistleBand * 0.015f * 20.0f;
        softSaturateLanes (whistleOut);
        const F hollow = hollowbass > stageThreshold ? hollowBand * 0.06f * hollowbass * 6.0f : zero;
        whistleOut = whistle > stageThreshold ? whistleOut * whistle : zero;
        const F glass = glassres > stageThreshold ? 0.003f * glassSum * 30.0f * glassres : zero;
        F driven = (glass + hollow + res + whistleOut + sub) * (1.0f + 10.0f * overdrive);
        softSaturateLanes (driven);
        L::store (vr.driven + i, driven / (1.0f + 1.5f * overdrive));
    }
    for (; i < n; ++i)
    {
        const float hollowbass = rw[runHollowbass][i], whistle = rw[runWhistle][i], glassres = rw[runGlassres][i];
        const float hollow = hollowbass > stageThreshold ? vr.hollowBand[i] * 0.06f * hollowbass * 6.0f : 0.0f;
        const float whistleOut = whistle > stageThreshold ? softSaturate (vr.whistleBand[i] * 0.015f * 20.0f) * whistle : 0.0f;
        const float glass = glassres > stageThreshold ? 0.003f * vr.glassSum[i] * 30.0f * glassres : 0.0f;
        const float overdrive = rw[runOverdrive][i];
        vr.driven[i] = softSaturate ((glass + hollow + vr.res[i] + whistleOut + vr.sub[i]) * (1.0f + 10.0f * overdrive)) / (1.0f + 1.5f * overdrive);
    }
}

// Tone, echo and the DC blocker, both voices in one loop so that their chains overlap: the echo is at least
// 10 ms, but a low sample rate makes that shorter than a run.
[[gnu::always_inline]] inline void GorvelEngine::echoForRun (int from, int n) noexcept
{
    const auto& rw = run.rows;
    const LineAccess echoLine[2] { { voices[0].echoLine, discardedWrite }, { voices[1].echoLine, discardedWrite } };
    float toneLowpass[2] { voices[0].toneLowpass, voices[1].toneLowpass };
    float echoLowpass[2] { voices[0].echoLowpass, voices[1].echoLowpass };
    DcBlocker dcBlocker[2] { voices[0].dcBlocker, voices[1].dcBlocker };
    for (int i = from; i < n; ++i)
        for (int v = 0; v < 2; ++v)
        {
            auto& vr = run.voice[v];
            onePoleStep (toneLowpass[v], vr.driven[i], rw[runToneDamp][i]);

            // The echo keeps a little feedback even when it is not heard.
            onePoleStep (echoLowpass[v], echoLine[v].read (vr.echo, i), rw[runEchoDamp][i]);
            echoLine[v].write (vr.echo, i, finiteOrZero (toneLowpass[v] + echoLowpass[v] * (0.2f + 0.65f * rw[runHollowecho][i])));
            const float y = toneLowpass[v] + echoLowpass[v] * rw[runHollowecho][i];
            vr.wet[i] = dcBlocker[v].process (y);
        }
    for (int v = 0; v < 2; ++v)
    {
        voices[v].toneLowpass = toneLowpass[v];
        voices[v].echoLowpass = echoLowpass[v];
        voices[v].dcBlocker = dcBlocker[v];
    }
}

// The output stage, W samples at a time as outputStage, then the rest one by one; returns whether every
// output is finite.
template <int W>
[[gnu::always_inline]] inline bool GorvelEngine::outputForRun (VoiceRun& vr, int from, int n) noexcept
{
    using L = Lanes<W>;
    using F = typename L::Floats;
    const auto& rw = run.rows;
    const F floor = F {} + 0.05f;
    auto finite = floor == floor;
    int i = from;
    for (; i + W <= n; i += W)
    {
        F dry, wet, ceiling, mix, output;
        L::load (dry, vr.x + i);
        L::load (wet, vr.wet + i);
        L::load (ceiling, rw[runCeiling] + i);
        L::load (mix, rw[runMix] + i);
        L::load (output, rw[runOutput] + i);
        // maxNumber (ceiling, 0.05): a NaN ceiling gives 0.05.
        const F lim = ceiling > floor ? ceiling : floor;
        F out = (dry + (wet - dry) * mix) * output / lim;
        softSaturateLanes (out);
        out = lim * out;
        L::store (vr.output + i, out);
        finite &= out - out == F {};
    }
    bool allFinite = true;
    for (int l = 0; l < W; ++l)
        allFinite &= finite[l] != 0;
    for (; i < n; ++i)
    {
        vr.output[i] = ::outputStage (vr.x[i], vr.wet[i], rw[runMix][i], rw[runOutput][i], rw[runCeiling][i]);
        allFinite &= vr.output[i] - vr.output[i] == 0.0f;
    }
    return allFinite;
}

template <int W>
[[gnu::always_inline]] inline int GorvelEngine::voicesForRun (float* left, float* right, int from, int n, SmoothedRun rows) noexcept
{
    // In the order the sound travels; each stage takes the whole range before the next.
    loopsForRun (from, n, rows);
    resonatorsForRun (from, n);
    for (auto& vr : run.voice)
        driveForRun<W> (vr, from, n);
    echoForRun (from, n);
    bool allFinite = true;
    for (auto& vr : run.voice)
        allFinite &= outputForRun<W> (vr, from, n);

    // A non-finite output mutes its sample and clears the voices; the run goes on from the next sample.
    // Everything up to that sample was worked as if sample by sample, and the reset clears the rest.
    int end = n;
    if (! allFinite)
        for (int i = from; i < n; ++i)
            if (! std::isfinite (run.voice[0].output[i]) || ! std::isfinite (run.voice[1].output[i]))
            {
                end = i + 1;
                break;
            }

    for (int i = from; i < end; ++i)
    {
        left[i] = run.voice[0].output[i];
        right[i] = run.voice[1].output[i];
    }

    const int heard = allFinite ? end : end - 1;
    for (int i = from; i < heard; ++i)
        resonancePeak = maxOf (resonancePeak, std::fabs (run.voice[0].res[i]));

    for (int v = 0; v < 2; ++v)
    {
        auto& voice = voices[v];
        const auto& vr = run.voice[v];
        voice.resonanceLevel = std::fabs (vr.res[end - 1]);
        voice.tubeLine.wroteRun (n - from, vr.tube.write[n]);
        voice.halfLine.wroteRun (n - from, vr.half.write[n]);
        voice.echoLine.wroteRun (n - from, vr.echo.write[n]);
    }

    if (heard < end)
    {
        left[end - 1] = right[end - 1] = 0.0f;
        reset();
        // Cleared up to where the passes wrote; the run goes on after the bad sample.
        for (int v = 0; v < 2; ++v)
        {
            voices[v].tubeLine.writePos = run.voice[v].tube.write[end];
            voices[v].halfLine.writePos = run.voice[v].half.write[end];
            voices[v].echoLine.writePos = run.voice[v].echo.write[end];
        }
    }
    return end;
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

#if HV_AVX_PATH
// Every pass again, compiled for AVX: the compiler's vectorised loops run on eight floats at once.
__attribute__ ((target ("avx"))) void GorvelEngine::processRunAvx (float* left, float* right, int n, SmoothedRun rows) noexcept
{
    passesForRun<8> (left, right, n, rows);
}
#endif
