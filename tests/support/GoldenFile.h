#pragma once

// Golden-output files: raw little-endian float32 stereo renders (left and right interleaved) under tests/data.
// Regenerating one is a deliberate act: run the test with HV_REGENERATE_GOLDEN=1 and review the diff.
//
// The comparison lets faster arithmetic with the same formulas pass (differences far below hearing)
// and still catches a changed formula:
// - stable renders: every 0.25 s window's RMS difference at most -90 dB relative to the window's
//   level, and no sample further than 1e-4 from the reference;
// - chaotic renders (feedback above unity loop gain, where 1e-7 differences grow to full scale within a
//   second): sample by sample for the first 100 ms, then each window's level within 0.5 dB and the
//   third-octave band energies of the rest within 1 dB.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

enum class GoldenKind
{
    stable,
    chaotic
};

namespace golden
{
constexpr double windowSeconds = 0.25;
constexpr double exactSeconds = 0.1;
constexpr float maxSampleDifference = 1.0e-4f;
constexpr double maxRelativeDifferenceDb = -90.0;
constexpr double maxLevelDifferenceDb = 0.5;
constexpr double maxBandDifferenceDb = 1.0;

// Windows quieter than this are compared as if they had this level; -120 dBFS is far below any
// approximation's effect and keeps a silent tail from asking for exact zeros.
constexpr double levelFloor = 1.0e-6;

inline double toDb (double power) { return 10.0 * std::log10 (std::max (power, levelFloor * levelFloor)); }

inline double meanSquare (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? sum / (double) (to - from) : 0.0;
}

inline void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * M_PI / (double) len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k, w *= step)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Third-octave band energies (50 Hz to 16 kHz) of x from `from` on: Hann-windowed 8192-point frames, half overlapping.
inline std::vector<double> thirdOctaveBands (const std::vector<float>& x, size_t from, double sampleRate)
{
    constexpr size_t n = 8192;
    std::vector<double> spectrum (n / 2, 0.0);
    std::vector<std::complex<double>> frame (n);
    for (size_t start = from; start + n <= x.size(); start += n / 2)
    {
        for (size_t i = 0; i < n; ++i)
            frame[i] = x[start + i] * (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n));
        fft (frame);
        for (size_t k = 0; k < n / 2; ++k)
            spectrum[k] += std::norm (frame[k]);
    }

    std::vector<double> bands;
    for (int b = -13; b <= 12; ++b) // centres 1 kHz * 2^(b/3)
    {
        const double centre = 1000.0 * std::pow (2.0, b / 3.0);
        const double lo = centre * std::pow (2.0, -1.0 / 6.0), hi = centre * std::pow (2.0, 1.0 / 6.0);
        double energy = 0.0;
        for (size_t k = 0; k < n / 2; ++k)
            if (const double f = (double) k * sampleRate / (double) n; f >= lo && f < hi)
                energy += spectrum[k];
        bands.push_back (energy);
    }
    return bands;
}

// Returns a description of the first disagreement, or an empty string.
inline std::string compareChannel (const std::vector<float>& actual, const std::vector<float>& expected, double sampleRate, GoldenKind kind)
{
    const size_t window = (size_t) (windowSeconds * sampleRate);
    const size_t exactUntil = kind == GoldenKind::stable ? actual.size() : std::min (actual.size(), (size_t) (exactSeconds * sampleRate));

    for (size_t i = 0; i < exactUntil; ++i)
        if (! (std::fabs (actual[i] - expected[i]) <= maxSampleDifference))
            return "sample " + std::to_string (i) + ": " + std::to_string (actual[i]) + " vs " + std::to_string (expected[i]);

    for (size_t from = 0; from < actual.size(); from += window)
    {
        const size_t to = std::min (from + window, actual.size());
        const double reference = meanSquare (expected, from, to);
        const auto where = "window at " + std::to_string ((double) from / sampleRate) + " s: ";

        if (kind == GoldenKind::stable)
        {
            double difference = 0.0;
            for (size_t i = from; i < to; ++i)
                difference += ((double) actual[i] - expected[i]) * ((double) actual[i] - expected[i]);
            difference /= (double) (to - from);
            const double relativeDb = 10.0 * std::log10 (std::max (difference, 1.0e-300))
                                    - 10.0 * std::log10 (std::max (reference, levelFloor * levelFloor));
            if (! (relativeDb <= maxRelativeDifferenceDb))
                return where + "difference " + std::to_string (relativeDb) + " dB relative";
        }
        else
        {
            const double levelDb = toDb (meanSquare (actual, from, to)) - toDb (reference);
            if (! (std::fabs (levelDb) <= maxLevelDifferenceDb))
                return where + "level differs by " + std::to_string (levelDb) + " dB";
        }
    }

    if (kind == GoldenKind::chaotic)
    {
        const auto a = thirdOctaveBands (actual, exactUntil, sampleRate);
        const auto e = thirdOctaveBands (expected, exactUntil, sampleRate);
        for (size_t b = 0; b < a.size(); ++b)
        {
            const double differenceDb = toDb (a[b]) - toDb (e[b]);
            if (! (std::fabs (differenceDb) <= maxBandDifferenceDb))
                return "third-octave band " + std::to_string (b) + " differs by " + std::to_string (differenceDb) + " dB";
        }
    }
    return {};
}
} // namespace golden

inline std::string goldenPath (const std::string& name) { return std::string (HV_TEST_DATA_DIR) + "/" + name; }

inline void expectMatchesGolden (const std::string& name, const std::vector<float>& left, const std::vector<float>& right,
                                 double sampleRate, GoldenKind kind)
{
    const auto path = goldenPath (name);
    ASSERT_EQ (left.size(), right.size());

    std::vector<float> interleaved;
    for (size_t i = 0; i < left.size(); ++i)
    {
        interleaved.push_back (left[i]);
        interleaved.push_back (right[i]);
    }

    if (const char* regen = std::getenv ("HV_REGENERATE_GOLDEN"); regen != nullptr && std::string (regen) == "1")
    {
        std::ofstream out (path, std::ios::binary);
        out.write (reinterpret_cast<const char*> (interleaved.data()), (std::streamsize) (interleaved.size() * sizeof (float)));
        ASSERT_TRUE (out.good()) << "cannot write " << path;
        return;
    }

    std::ifstream in (path, std::ios::binary);
    ASSERT_TRUE (in.good()) << "missing golden file " << path << " (generate it with HV_REGENERATE_GOLDEN=1)";
    std::vector<float> stored (interleaved.size());
    in.read (reinterpret_cast<char*> (stored.data()), (std::streamsize) (stored.size() * sizeof (float)));
    ASSERT_EQ ((size_t) in.gcount(), stored.size() * sizeof (float)) << "golden file " << path << " has another length";
    ASSERT_EQ (in.peek(), std::char_traits<char>::eof()) << "golden file " << path << " is longer than the render";

    const std::vector<float>* channels[2] { &left, &right };
    for (size_t ch = 0; ch < 2; ++ch)
    {
        std::vector<float> expected (left.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = stored[2 * i + ch];
        EXPECT_EQ (golden::compareChannel (*channels[ch], expected, sampleRate, kind), "")
            << name << (ch == 0 ? ", left" : ", right");
    }
}
