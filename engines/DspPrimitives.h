#pragma once

#include "engines/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Odd soft clipper: slope 1 at 0, exactly 1 at 3, never above 1.0161 in magnitude.
inline float softSaturate (float v) noexcept
{
    const float u = v > 4.5f ? 4.5f : (v < -4.5f ? -4.5f : v);
    const float u2 = u * u;
    return u * (u2 + 27.0f) / (9.0f * u2 + 27.0f);
}

// std::fmax without the library call: a NaN argument yields the other one.
inline float maxNumber (float a, float b) noexcept { return a != a ? b : (b > a ? b : a); }

// The common wet/dry, output gain and ceiling stage of every engine.
inline float outputStage (float dry, float wet, float mix, float outputGain, float ceilingGain) noexcept
{
    const float lim = maxNumber (ceilingGain, 0.05f);
    return lim * softSaturate ((dry + (wet - dry) * mix) * outputGain / lim);
}

// Decibels to gain, 0 at or below the floor (the same rule as juce::Decibels::decibelsToGain).
inline float decibelsToGain (float dB, float floorDb) noexcept
{
    return dB > floorDb ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}

// One-pole coefficient for a time constant in seconds.
inline float onePoleTime (float seconds, float sampleRate) noexcept
{
    return 1.0f - std::exp (-1.0f / (seconds * sampleRate));
}

// One-pole coefficient for a corner frequency in hertz.
inline float onePoleCorner (float hz, float sampleRate) noexcept
{
    return 1.0f - std::exp (-6.2831855f * hz / sampleRate);
}

inline void onePoleStep (float& y, float x, float a) noexcept { y += (x - y) * a; }

// Envelope follower: strictly louder input uses the attack coefficient.
inline void envelopeStep (float& e, float x, float attack, float release) noexcept
{
    const float level = std::fabs (x);
    e += (level - e) * (level > e ? attack : release);
}

// A state-variable filter's coefficients for a cutoff and a damping k, computed apart from its steps so that
// an engine can take a run's coefficients before its samples.
struct SvfCoefficients
{
    float h = 0.0f, gh = 0.0f, g2h = 0.0f;
};

inline SvfCoefficients svfCoefficients (float cutoffHz, float k, float sampleRate) noexcept
{
    // Selects rather than branches, so that loops over a run's cutoffs vectorise; NaN falls to 10 Hz.
    const float highest = 0.45f * sampleRate;
    const float atLeastTen = cutoffHz >= 10.0f ? cutoffHz : 10.0f;
    const float fc = cutoffHz > highest ? highest : atLeastTen;

    // g = tan = N / D, so h = 1 / (1 + g (g + k)) = D^2 / (D^2 + N (N + k D)): one division for both.
    const auto [N, D] = tanRatio (3.1415927f * fc / sampleRate);
    const double r = 1.0 / (D * D + N * (N + (double) k * D));
    return { (float) (D * D * r), (float) (N * D * r), (float) (N * N * r) };
}

// Topology-preserving state-variable filter; k is the damping (2 = no resonance).
struct TptSvf
{
    float s1 = 0.0f, s2 = 0.0f, lp = 0.0f, bp = 0.0f, hp = 0.0f;

    void process (float x, float cutoffHz, float k, float sampleRate) noexcept
    {
        step (x, svfCoefficients (cutoffHz, k, sampleRate), k);
    }

    // A step with coefficients computed beforehand, for engines that compute a run's coefficients first.
    void step (float x, const SvfCoefficients& c, float k) noexcept
    {
        const float w1 = c.h * s1 + c.gh * (x - s2);
        const float w2 = s2 + c.gh * s1 + c.g2h * (x - s2);
        bp = w1;
        lp = w2;
        hp = x - k * w1 - w2;
        s1 = 2.0f * w1 - s1;
        s2 = 2.0f * w2 - s2;
    }

    void clear() noexcept { *this = {}; }
};

// Circular delay line read with linear interpolation; delay 1 is the newest sample.
struct DelayBuffer
{
    std::vector<float> buffer;
    std::int32_t writePos = 0;
    // Samples written since the last clear: only the last this many before writePos can be other than 0. A
    // stream of bad input clears a line on every sample, so that must not cost its length. 64 bits, so that
    // a plain increment never wraps.
    std::int64_t written = 0;

    // Allocates: call from prepare only.
    void resize (int size)
    {
        buffer.assign ((size_t) (size > 8 ? size : 8), 0.0f);
        writePos = 0;
        written = 0;
    }

    void clear() noexcept
    {
        const size_t n = buffer.size(), end = (size_t) writePos;
        const size_t count = written < (std::int64_t) n ? (size_t) written : n;
        float* const data = buffer.data();
        if (count >= n || end >= n)
            std::fill_n (data, n, 0.0f);
        else if (count > end)
        {
            std::fill_n (data, end, 0.0f);
            std::fill_n (data + (n - (count - end)), count - end, 0.0f);
        }
        else
            std::fill_n (data + (end - count), count, 0.0f);
        written = 0;
    }

    void write (float x) noexcept
    {
        const auto n = (std::int32_t) buffer.size();
        if (n == 0)
            return;
        buffer[(size_t) writePos] = x;
        writePos = writePos + 1 == n ? 0 : writePos + 1;
        ++written;
    }

    // For an engine that writes `count` samples of a run straight into `buffer` from writePos on.
    void wroteRun (std::int32_t count, std::int32_t newWritePos) noexcept
    {
        written += count;
        writePos = newWritePos;
    }

    float read (float delaySamples) const noexcept
    {
        const auto n = (std::int32_t) buffer.size();
        if (n < 4)
            return 0.0f; // never sized: silence rather than a read outside the storage

        // Written so that NaN falls to the lower bound.
        const float maxDelay = (float) (n - 3);
        const float d = delaySamples > maxDelay ? maxDelay : (delaySamples >= 1.0f ? delaySamples : 1.0f);
        // d <= n - 3, so one wrap is enough; pos + n may round up to n, hence the wrapped indices.
        float pos = (float) writePos - d;
        if (pos < 0.0f)
            pos += (float) n;
        auto i = (std::int32_t) pos;
        const float frac = pos - (float) i;
        i = i >= n ? i - n : i;
        const auto j = i + 1 >= n ? i + 1 - n : i + 1;
        const float a = buffer[(size_t) i];
        const float b = buffer[(size_t) j];
        return a + (b - a) * frac;
    }
};

struct DcBlocker
{
    float x1 = 0.0f, y1 = 0.0f;

    float process (float x) noexcept
    {
        const float y = x - x1 + 0.995f * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void clear() noexcept { x1 = y1 = 0.0f; }
};

// Minimal-standard LCG (48271, 2^31 - 1) with a 24-bit uniform draw; the draw sequence is part of the sound.
struct NoiseSource
{
    std::uint32_t state;

    explicit NoiseSource (std::uint32_t seed) noexcept : state (seed) {}

    float uniform (float lo, float hi) noexcept
    {
        std::uint32_t r;
        do
        {
            // state * 48271 modulo 2^31 - 1 without a division: 2^31 is 1 modulo 2^31 - 1, so the bits
            // above 31 fold onto the low ones, and one subtraction ends below the modulus.
            const std::uint64_t product = (std::uint64_t) state * 48271u;
            const std::uint64_t folded = (product & 0x7fffffffu) + (product >> 31);
            state = (std::uint32_t) (folded >= 2147483647u ? folded - 2147483647u : folded);
            r = state - 1u;
        } while (r >= 127u * (1u << 24));

        const float u = (float) (r / 127u) * (1.0f / 16777216.0f);
        return lo + u * (hi - lo);
    }
};

//==============================================================================
// softSaturate and outputStage with the clamp written as min/max: the same result for every input
// (NaN included), in the form a vectorised loop turns into two instructions instead of two selects.
inline float softSaturateVector (float v) noexcept
{
    const float u = std::min (std::max (v, -4.5f), 4.5f);
    const float u2 = u * u;
    return u * (u2 + 27.0f) / (9.0f * u2 + 27.0f);
}

inline float outputStageVector (float dry, float wet, float mix, float outputGain, float ceilingGain) noexcept
{
    const float lim = maxNumber (ceilingGain, 0.05f);
    return lim * softSaturateVector ((dry + (wet - dry) * mix) * outputGain / lim);
}
