#include "engines/ZelvikEngine.h"

#include "engines/CpuDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

constexpr int maxRunLength = ZelvikEngine::maxRun;

// Level in dB, never below the floor (the rule of juce::Decibels::gainToDecibels), written for a vectorised
// loop: zero, subnormal and non-finite gains get the library's answer here.
float gainToDecibelsVector (float gain, float floorDb) noexcept
{
    const bool normal = fastmath::isPositiveNormal (gain);
    const float db = std::max (floorDb, fastmath::log10VectorF (normal ? gain : 1.0f) * 20.0f);
    return normal ? db : (gain > 1.0f ? std::numeric_limits<float>::infinity() : floorDb);
}

// The left and right channels' values of a recurrence in the first two lanes of an SSE vector: one
// instruction steps both, with the same arithmetic per lane as the scalar steps.
using Pair = float __attribute__ ((vector_size (16)));
using PairBits = std::int32_t __attribute__ ((vector_size (16)));

Pair splat (float v) noexcept { return Pair { v, v, v, v }; }

void unpack (Pair v, float& left, float& right) noexcept
{
    left = v[0];
    right = v[1];
}

void onePoleStep (Pair& y, Pair x, Pair a) noexcept { y += (x - y) * a; }

void envelopeStep (Pair& e, Pair x, Pair attack, Pair release) noexcept
{
    const Pair level = (Pair) ((PairBits) x & 0x7fffffff); // fabs
    e += (level - e) * (level > e ? attack : release);
}

// floor (x) for |x| < 2^22 in a form that vectorises (SSE2 has no rounding instruction).
float floorFloat (float x) noexcept
{
    constexpr float shifter = 12582912.0f; // 1.5 * 2^23: the sum rounds to an integer
    const float r = (x + shifter) - shifter;
    return r > x ? r - 1.0f : r;
}

void fillRun (float* out, int n, float value) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = value;
}

// How many of a run's values satisfy the condition; a count rather than a flag keeps the loop vectorised.
template <typename Condition>
int countWhere (const float* values, int n, Condition condition) noexcept
{
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += condition (values[i]) ? 1 : 0;
    return count;
}

// Pulse shaping over a run, in place: the exponent falls from 1 (a sine) towards 0.08 (nearly a square).
// curved: some exponent of the run is not 1.
void shapeLfo (float* lfo, const float* exponent, int n, bool curved) noexcept
{
    float magnitude[maxRunLength], shaped[maxRunLength];
    for (int i = 0; i < n; ++i)
    {
        lfo[i] = std::clamp (lfo[i], -1.0f, 1.0f);
        magnitude[i] = std::fabs (lfo[i]);
    }

    if (curved)
    {
        for (int i = 0; i < n; ++i)
        {
            const bool inRange = fastmath::isPositiveNormal (magnitude[i]) && std::fabs (exponent[i]) <= 7.0f;
            const float p = fastmath::powVectorF (inRange ? magnitude[i] : 1.0f, inRange ? exponent[i] : 1.0f);
            shaped[i] = exponent[i] == 1.0f ? magnitude[i] : p;
        }
        // Zero, subnormal magnitudes and far exponents take fastPow's own fallback.
        for (int i = 0; i < n; ++i)
            if (exponent[i] != 1.0f && ! (fastmath::isPositiveNormal (magnitude[i]) && std::fabs (exponent[i]) <= 7.0f))
                shaped[i] = fastPow (magnitude[i], exponent[i]);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            shaped[i] = magnitude[i];
    }

    for (int i = 0; i < n; ++i)
        lfo[i] = lfo[i] >= 0.0f ? shaped[i] : -shaped[i];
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
    // Selects rather than branches, so that a run's curve vectorises.
    const float over = levelDb - threshold;
    const float knee = slope * (over + 3.0f) * (over + 3.0f) / 12.0f;
    return over > 3.0f ? slope * over : (over > -3.0f ? knee : 0.0f);
}

float ZelvikEngine::dampingFor (float resonance, bool screamOn) noexcept
{
    const float r = screamOn ? std::max (resonance, 0.97f) : resonance;
    return 2.0f * (1.0f - 0.98f * std::min (r, 0.985f));
}

float ZelvikEngine::limiterStep (float& gain, float peak, float ceilingGain, float recovery) noexcept
{
    return limiterTowards (gain, peak > ceilingGain ? ceilingGain / peak : 1.0f, recovery);
}

float ZelvikEngine::limiterTowards (float& gain, float target, float recovery) noexcept
{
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

void ZelvikEngine::RunRows::fill (SmoothedRun rows, int n) noexcept
{
    // Rows at rest with the same bits as the last run's at rest give the same values: nothing to derive.
    const bool atRest = rows.isConstant();
    if (atRest && n <= filledAtRest && std::memcmp (rows.at (0), restingRows, sizeof (restingRows)) == 0)
        return;
    filledAtRest = atRest ? n : 0;
    if (atRest)
        std::memcpy (restingRows, rows.at (0), sizeof (restingRows));

    // Derives one value per sample; with the rows at rest, once for the whole run.
    auto derive = [rows, n] (float* out, auto&& f)
    {
        if (rows.isConstant())
            fillRun (out, n, f (rows.at (0)));
        else
            for (int i = 0; i < n; ++i)
                out[i] = f (rows.at (i));
    };
    auto row = [&] (float* out, int r) { derive (out, [r] (const float* sm) { return sm[r]; }); };

    row (input, ParamRow::input);
    derive (drive, [] (const float* sm) { return 1.0f + 10.0f * sm[Row::meskdrive]; });
    derive (bias, [] (const float* sm) { return 0.15f * sm[Row::meskdrive]; });
    derive (biasSaturated, [] (const float* sm) { return softSaturate (0.15f * sm[Row::meskdrive]); });
    derive (driveNorm, [] (const float* sm) { return 1.0f + 2.0f * sm[Row::meskdrive]; });
    derive (subdeep, [] (const float* sm) { return 2.0f * sm[Row::subdeep]; });
    derive (subbass, [] (const float* sm) { return 2.0f * sm[Row::subbass]; });
    derive (squelch, [] (const float* sm) { return 20.0f * sm[Row::squelch]; });
    derive (depth, [] (const float* sm) { return 4.0f * sm[Row::depth]; });
    row (cutoff, Row::cutoff);
    row (resonance, Row::resonance);
    derive (squeeze, [] (const float* sm) { return 0.5f * sm[Row::squeeze]; });
    row (bandpass, Row::bandpass);
    derive (punch, [] (const float* sm) { return 2.0f * sm[Row::punch]; });
    row (zelvik, Row::zelvik);
    row (juice, Row::juice);
    row (morph, Row::morph);
    row (clip, Row::clip);

    auto anyOn = [n, rows] (const float* amount)
    {
        return rows.isConstant() ? amount[0] > stageThreshold : countWhere (amount, n, [] (float a) { return a > stageThreshold; }) > 0;
    };
    zelvikOn = anyOn (zelvik);
    juiceOn = anyOn (juice);
    morphOn = anyOn (morph);
    clipOn = anyOn (clip);
}

// Each stage runs as its own pass over the run: the recurrences in short sequential loops, the two channels'
// side by side so that their chains overlap, and everything between them for all samples at once, so the
// compiler vectorises it and the core overlaps the samples. The recurrences work on local copies of the
// state, which the compiler keeps in registers.
void ZelvikEngine::processFilter (Channel* channels, float* const* x, int n, const RunRows& r, const float* const* lfo, bool screamOn,
                                  const Coefficients& c) noexcept
{
    if (n <= 0 || n > maxRun)
        return;
    float h[2][maxRun], s[2][maxRun], envelope[2][maxRun], k[2][maxRun], cutoff[2][maxRun];
    float gainH[2][maxRun], gainGh[2][maxRun], gainG2h[2][maxRun]; // one array each, so their pass vectorises
    Channel a = channels[0], b = channels[1];

    auto lowCut = [&] (Channel& ch, int side, int i)
    {
        const float v = x[side][i] * r.input[i];
        onePoleStep (ch.lowCutState, v, r.lowCut[i]);
        h[side][i] = v - ch.lowCutState;
    };
    for (int i = 0; i < n; ++i)
    {
        lowCut (a, 0, i);
        lowCut (b, 1, i);
    }

    // The bias makes the drive asymmetric; subtracting its own saturation keeps silence at 0.
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < n; ++i)
            x[side][i] = (softSaturateVector (h[side][i] * r.drive[i] + r.bias[i]) - r.biasSaturated[i]) / r.driveNorm[i];

    // Sub-octave, sub-bass and the squelch envelope, both channels in the two lanes of one vector.
    Pair follow { a.subFollow, b.subFollow }, previous { a.subPrevious, b.subPrevious }, sign { a.subSign, b.subSign };
    Pair subEnvelope { a.subEnvelope, b.subEnvelope }, subSmooth { a.subSmooth, b.subSmooth };
    Pair bassSmooth { a.bassSmooth, b.bassSmooth }, squelchEnvelope { a.squelchEnvelope, b.squelchEnvelope };
    const Pair followCoefficient = splat (c.subFollow), smoothCoefficient = splat (c.subSmooth), bassCoefficient = splat (c.bassSmooth);
    for (int i = 0; i < n; ++i)
    {
        const Pair in { x[0][i], x[1][i] };

        // Sub-octave: a flip-flop toggled on each rising zero crossing of the 150 Hz low-pass.
        onePoleStep (follow, in, followCoefficient);
        sign = ((follow > splat (0.0f)) & (previous <= splat (0.0f))) ? -sign : sign;
        previous = follow;
        envelopeStep (subEnvelope, follow, splat (0.01f), splat (0.001f));
        onePoleStep (subSmooth, subEnvelope * sign, smoothCoefficient);
        Pair v = in + splat (r.subdeep[i]) * subSmooth;

        onePoleStep (bassSmooth, v, bassCoefficient);
        v = v + splat (r.subbass[i]) * bassSmooth;

        envelopeStep (squelchEnvelope, v, splat (0.01f), splat (0.0005f));
        unpack (v, s[0][i], s[1][i]);
        unpack (squelchEnvelope, envelope[0][i], envelope[1][i]);
    }
    unpack (follow, a.subFollow, b.subFollow);
    unpack (previous, a.subPrevious, b.subPrevious);
    unpack (sign, a.subSign, b.subSign);
    unpack (subEnvelope, a.subEnvelope, b.subEnvelope);
    unpack (subSmooth, a.subSmooth, b.subSmooth);
    unpack (bassSmooth, a.bassSmooth, b.bassSmooth);
    unpack (squelchEnvelope, a.squelchEnvelope, b.squelchEnvelope);

    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < n; ++i)
        {
            const float octaves = r.squelch[i] * envelope[side][i] + r.depth[i] * lfo[side][i];
            // Beyond +-126 octaves (and for NaN) the filter clamps the cutoff to its range as it would 2^octaves.
            const float o = octaves > 126.0f ? 126.0f : (octaves >= -126.0f ? octaves : -126.0f);
            cutoff[side][i] = r.cutoff[i] * fastmath::exp2Float (o);
            k[side][i] = dampingFor (r.resonance[i] + r.squeeze[i] * (0.5f * lfo[side][i] + 0.5f), screamOn);
        }
        for (int i = 0; i < n; ++i)
        {
            const auto g = svfCoefficients (cutoff[side][i], k[side][i], c.sampleRate);
            gainH[side][i] = g.h;
            gainGh[side][i] = g.gh;
            gainG2h[side][i] = g.g2h;
        }
        if (screamOn)
            for (int i = 0; i < n; ++i)
                s[side][i] = softSaturateVector (3.0f * s[side][i]);
    }

    float lp[2][maxRun], bp[2][maxRun], hp[2][maxRun];
    auto filter = [&] (Channel& ch, int side, int i)
    {
        ch.filter.step (s[side][i], { gainH[side][i], gainGh[side][i], gainG2h[side][i] }, k[side][i]);
        lp[side][i] = ch.filter.lp;
        bp[side][i] = ch.filter.bp;
        hp[side][i] = ch.filter.hp;
    };
    for (int i = 0; i < n; ++i)
    {
        filter (a, 0, i);
        filter (b, 1, i);
    }

    // Low-pass to band-pass to high-pass; the band-pass is scaled by the damping to keep its level.
    // A run with every blend on one side of the band-pass takes only that side's formula.
    auto towardsBand = [&] (int side, int i)
    {
        const float bandpass = 1.6f * k[side][i] * bp[side][i];
        return lp[side][i] + (bandpass - lp[side][i]) * (2.0f * r.bandpass[i]);
    };
    auto towardsHigh = [&] (int side, int i)
    {
        const float bandpass = 1.6f * k[side][i] * bp[side][i];
        return bandpass + (hp[side][i] - bandpass) * (2.0f * (r.bandpass[i] - 0.5f));
    };
    const int lowBlends = countWhere (r.bandpass, n, [] (float blend) { return blend < 0.5f; });
    for (int side = 0; side < 2; ++side)
    {
        if (lowBlends == n)
            for (int i = 0; i < n; ++i)
                x[side][i] = towardsBand (side, i);
        else if (lowBlends == 0)
            for (int i = 0; i < n; ++i)
                x[side][i] = towardsHigh (side, i);
        else
            for (int i = 0; i < n; ++i)
                x[side][i] = r.bandpass[i] < 0.5f ? towardsBand (side, i) : towardsHigh (side, i);
    }

    channels[0] = a;
    channels[1] = b;
}

void ZelvikEngine::processShaper (Channel* channels, float* const* x, int n, const RunRows& r, bool screamOn, const Coefficients& c) noexcept
{
    if (n <= 0 || n > maxRun)
        return;
    float fast[2][maxRun] {}, slow[2][maxRun] {}; // zeroed: the compiler cannot see that the loop fills them
    Channel a = channels[0], b = channels[1];

    Pair fastEnvelope { a.fastEnvelope, b.fastEnvelope }, slowEnvelope { a.slowEnvelope, b.slowEnvelope };
    const Pair fastAttack = splat (c.fastAttack), fastRelease = splat (c.fastRelease);
    const Pair slowAttack = splat (c.slowAttack), slowRelease = splat (c.slowRelease);
    for (int i = 0; i < n; ++i)
    {
        const Pair in { x[0][i], x[1][i] };
        envelopeStep (fastEnvelope, in, fastAttack, fastRelease);
        envelopeStep (slowEnvelope, in, slowAttack, slowRelease);
        unpack (fastEnvelope, fast[0][i], fast[1][i]);
        unpack (slowEnvelope, slow[0][i], slow[1][i]);
    }
    unpack (fastEnvelope, a.fastEnvelope, b.fastEnvelope);
    unpack (slowEnvelope, a.slowEnvelope, b.slowEnvelope);

    for (int side = 0; side < 2; ++side)
        shapeRun (x[side], fast[side], slow[side], n, r, screamOn);

    for (int i = 0; i < n; ++i)
    {
        x[0][i] = a.dc.process (x[0][i]);
        x[1][i] = b.dc.process (x[1][i]);
    }

    channels[0] = a;
    channels[1] = b;
}

// The shaper's memoryless stages for one channel: punch, saturation, fold, Chebyshev and clip.
void ZelvikEngine::shapeRun (float* x, const float* fast, const float* slow, int n, const RunRows& r, bool screamOn) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float transient = std::clamp ((fast[i] - slow[i]) / (slow[i] + 0.0001f), 0.0f, 1.5f);
        x[i] = x[i] * (1.0f + r.punch[i] * transient);
    }

    // The optional stages run only where their amount is above the threshold, so a knob at zero costs nothing.
    if (r.zelvikOn)
    {
        const float level = screamOn ? 0.8f : 0.6f;
        for (int i = 0; i < n; ++i)
        {
            const float s = r.zelvik[i];
            const float y = softSaturateVector ((1.0f + 20.0f * s) * x[i]) * level / (1.0f + 1.5f * s);
            x[i] = s > stageThreshold ? x[i] + (y - x[i]) * s : x[i];
        }
    }

    if (r.juiceOn)
    {
        float before[maxRun];
        for (int i = 0; i < n; ++i)
            before[i] = x[i];
        for (int i = 0; i < n; ++i)
        {
            const float j = r.juice[i];
            const float arg = halfPi * (1.0f + 6.0f * j) * before[i];
            const float folded = fastSinInRange (inFastSinRange (arg) ? arg : 0.0f);
            x[i] = j > stageThreshold ? before[i] + (folded - before[i]) * j : before[i];
        }
        // Arguments beyond the polynomial's range take fastSin's own library fallback.
        for (int i = 0; i < n; ++i)
        {
            const float j = r.juice[i];
            if (const float arg = halfPi * (1.0f + 6.0f * j) * before[i]; j > stageThreshold && ! (std::fabs (arg) <= 1.0e5f))
                x[i] = before[i] + (fastSin (arg) - before[i]) * j;
        }
    }

    if (r.morphOn)
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = r.morph[i];
            const float u = std::clamp (x[i], -1.0f, 1.0f);
            const float y = x[i] + (4.0f * u * u * u - 3.0f * u - x[i]) * 0.8f * m;
            x[i] = m > stageThreshold ? y : x[i];
        }
    }

    if (r.clipOn)
    {
        for (int i = 0; i < n; ++i)
        {
            const float q = r.clip[i];
            const float th = 1.0f / (1.0f + 6.0f * q);
            const float y = (1.0f + 2.0f * q) * std::clamp (x[i], -th, th);
            x[i] = q > stageThreshold ? y : x[i];
        }
    }

}

void ZelvikEngine::prepare (double newSampleRate, int)
{
    smoothingReady = false;
    sampleRate = (float) newSampleRate;
    avxPath = cpu::chosenPath() == cpu::Path::avx;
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

ZelvikEngine::State ZelvikEngine::saveState() const noexcept
{
    return { { channels[0], channels[1] }, lfoPhase, detectorEnv, limiterGain, maxReductionDb, lfoLeft, reductionDb };
}

void ZelvikEngine::restoreState (const State& s) noexcept
{
    channels[0] = s.channels[0];
    channels[1] = s.channels[1];
    lfoPhase = s.lfoPhase;
    detectorEnv = s.detectorEnv;
    limiterGain = s.limiterGain;
    maxReductionDb = s.maxReductionDb;
    lfoLeft = s.lfoLeft;
    reductionDb = s.reductionDb;
}

void ZelvikEngine::processRun (float* left, float* right, int n, SmoothedRun rows) noexcept
{
    if (n <= 0 || n > maxRun)
        return; // the frame never asks for more; the bound lets the compiler size the copies
    float inL[maxRun], inR[maxRun];
    std::copy (left, left + n, inL);
    std::copy (right, right + n, inR);

    // A non-finite output sample resets the engine and is silenced; the samples before it and the state
    // they leave are those of the same run rendered up to it, so the run is rendered again in pieces. After
    // a fault the rest of the run goes one sample at a time, so that a stream of bad input stays cheap.
    int length = n;
    for (int start = 0; start < n;)
    {
        const SmoothedRun from { rows.at (start), rows.stride };

        // A sample whose gained input is not finite faults whatever came before it: no state to keep for it.
        const float inputGain = from.at (0)[ParamRow::input];
        if (! (std::isfinite (inL[start] * inputGain) && std::isfinite (inR[start] * inputGain)))
        {
            renderSpan (inL + start, inR + start, left + start, right + start, 1, from);
            reset();
            left[start] = right[start] = 0.0f;
            ++start;
            continue;
        }

        const auto before = saveState();
        const int end = std::min (n, start + length);
        renderSpan (inL + start, inR + start, left + start, right + start, end - start, from);

        // x - x is 0 exactly for finite x; the count vectorises, the search runs only on a fault.
        int faults = 0;
        for (int i = start; i < end; ++i)
            faults += (left[i] - left[i]) + (right[i] - right[i]) == 0.0f ? 0 : 1;
        if (faults == 0)
        {
            start = end;
            continue;
        }
        int bad = start;
        while (std::isfinite (left[bad]) && std::isfinite (right[bad]))
            ++bad;

        restoreState (before);
        renderSpan (inL + start, inR + start, left + start, right + start, bad + 1 - start, from);
        reset();
        left[bad] = right[bad] = 0.0f;
        start = bad + 1;
        length = 1;
    }
}

void ZelvikEngine::renderSpan (const float* inL, const float* inR, float* outL, float* outR, int n, SmoothedRun rows) noexcept
{
#if HV_AVX_PATH
    if (avxPath)
    {
        renderSpanAvx (inL, inR, outL, outR, n, rows);
        return;
    }
#endif
    renderSpanSse2 (inL, inR, outL, outR, n, rows);
}

// Both copies flattened: the passes and every helper they call are compiled into one function, so that the
// AVX copy runs none of them in their SSE2 form.
HV_FLATTEN void ZelvikEngine::renderSpanSse2 (const float* inL, const float* inR, float* outL, float* outR, int n, SmoothedRun rows) noexcept
{
    renderSpanOf (inL, inR, outL, outR, n, rows);
}

#if HV_AVX_PATH
// Without FMA, so that every operation rounds as on the SSE2 path.
__attribute__ ((target ("avx"))) HV_FLATTEN void ZelvikEngine::renderSpanAvx (const float* inL, const float* inR, float* outL, float* outR, int n, SmoothedRun rows) noexcept
{
    renderSpanOf (inL, inR, outL, outR, n, rows);
}
#endif

void ZelvikEngine::renderSpanOf (const float* inL, const float* inR, float* outL, float* outR, int n, SmoothedRun rows) noexcept
{
    if (n <= 0 || n > maxRun)
        return;
    auto& r = runRows;
    r.fill (rows, n);

    float lfoStep[maxRun], pulseExponent[maxRun], spread[maxRun], detectorReleases[maxRun];
    for (int i = 0; i < (rows.isConstant() ? 1 : n); ++i)
    {
        const float* sm = rows.at (i);
        followSmoothedCoefficients (sm);
        r.lowCut[i] = coefficients.lowCut;
        detectorReleases[i] = detectorRelease;
        lfoStep[i] = sm[Row::speed] / sampleRate;
        pulseExponent[i] = 1.0f - 0.92f * sm[Row::pulse];
        spread[i] = 0.5f * sm[ParamRow::spread];
    }
    if (rows.isConstant())
        for (float* values : { r.lowCut, detectorReleases, lfoStep, pulseExponent, spread })
            fillRun (values + 1, n - 1, values[0]);

    // LFO; spread puts the right channel up to half a cycle ahead.
    float phase[maxRun], lfoL[maxRun], lfoR[maxRun];
    for (int i = 0; i < n; ++i)
    {
        lfoPhase += lfoStep[i];
        if (lfoPhase >= 1.0f)
            lfoPhase -= std::floor (lfoPhase);
        if (! (lfoPhase >= 0.0f))
            lfoPhase = 0.0f; // reset() keeps the phase, so a phase spoilt by a bad sample rate must not stick
        phase[i] = lfoPhase;
    }
    for (int i = 0; i < n; ++i)
    {
        const float rightPhase = phase[i] + spread[i];
        lfoL[i] = fastmath::sinFloat (twoPi * phase[i]);
        lfoR[i] = fastmath::sinFloat (twoPi * (rightPhase - floorFloat (rightPhase)));
    }
    const bool curved = rows.isConstant() ? pulseExponent[0] != 1.0f
                                          : countWhere (pulseExponent, n, [] (float e) { return e != 1.0f; }) > 0;
    shapeLfo (lfoL, pulseExponent, n, curved);
    shapeLfo (lfoR, pulseExponent, n, curved);

    // Tone stage.
    float fL[maxRun], fR[maxRun];
    std::copy (inL, inL + n, fL);
    std::copy (inR, inR + n, fR);
    float* const wet[2] { fL, fR };
    const float* const lfo[2] { lfoL, lfoR };
    processFilter (channels, wet, n, r, lfo, scream, coefficients);

    // Stereo-linked compressor; "pressure" lets the LFO move the threshold.
    float levelDb[maxRun], gain[maxRun], reduction[maxRun];
    for (int i = 0; i < n; ++i)
    {
        envelopeStep (detectorEnv, std::max (std::fabs (fL[i]), std::fabs (fR[i])), detectorAttack, detectorReleases[i]);
        levelDb[i] = detectorEnv;
    }
    for (int i = 0; i < n; ++i)
    {
        const float* sm = rows.at (i);
        levelDb[i] = gainToDecibelsVector (levelDb[i], -90.0f);
        const auto curve = GainComputer::at (sm[Row::squash], sm[Row::zelvik], sm[Row::pressure], lfoL[i]);
        reduction[i] = curve.reduction (levelDb[i]);
        const float gainDb = curve.makeUp - reduction[i];
        const bool audible = gainDb > -100.0f;
        const float g = fastmath::pow10VectorF (audible ? gainDb * 0.05f : 0.0f);
        gain[i] = audible ? g : 0.0f;
    }
    for (int i = 0; i < n; ++i)
        maxReductionDb = std::max (maxReductionDb, reduction[i]);

    // Shaper.
    for (int i = 0; i < n; ++i)
    {
        fL[i] *= gain[i];
        fR[i] *= gain[i];
    }
    processShaper (channels, wet, n, r, scream, coefficients);

    // Limiter; while it is off its gain stays frozen.
    if (limiterOn)
    {
        float target[maxRun];
        for (int i = 0; i < n; ++i)
        {
            const float peak = std::max (std::fabs (fL[i]), std::fabs (fR[i]));
            const float ceilingGain = rows.at (i)[ParamRow::ceiling];
            target[i] = peak > ceilingGain ? ceilingGain / peak : 1.0f;
        }
        for (int i = 0; i < n; ++i)
            target[i] = limiterTowards (limiterGain, target[i], limiterRecovery);
        for (int i = 0; i < n; ++i)
        {
            fL[i] *= target[i];
            fR[i] *= target[i];
        }
    }

    for (int i = 0; i < n; ++i)
    {
        const float* sm = rows.at (i);
        outL[i] = outputStageVector (inL[i] * sm[ParamRow::input], fL[i], sm[ParamRow::mix], sm[ParamRow::output], sm[ParamRow::ceiling]);
        outR[i] = outputStageVector (inR[i] * sm[ParamRow::input], fR[i], sm[ParamRow::mix], sm[ParamRow::output], sm[ParamRow::ceiling]);
    }

    lfoLeft = lfoL[n - 1];
    reductionDb = reduction[n - 1];
}

void ZelvikEngine::publishLevels() noexcept
{
    // The lowest pure reduction factor of the block (no make-up); 1 for a block without reduction.
    telemetry.levels[2].exchange (decibelsToGain (-maxReductionDb, -100.0f));
}
