/*
 * Drives every factory preset of the three engines with loud noise: +24 dB in, +12 dB out. It
 * checks that each output sample is finite and no larger than the soft saturator's peak times the
 * ceiling gain, and that the output is not silent. One template runs the same check for each
 * engine type.
 */
#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
    // The soft saturator's largest output, as a multiple of the ceiling gain.
    constexpr float saturatorPeak = 1.0161290f;

    // Every factory preset, driven hard (+24 dB in, +12 dB out): nothing escapes the ceiling.
    template <typename Engine>
    void runEveryPresetLoud (const char* engineName)
    {
        const auto& specs = Engine::getParamSpecs();
        const auto& presets = Engine::getFactoryPresets();
        for (size_t p = 0; p < presets.size(); ++p)
        {
            const auto& preset = presets[p];
            SCOPED_TRACE (std::string (engineName) + " / " + preset.name);

            // A fresh harness per preset, so no state from the previous preset's run carries over.
            EngineHarness<Engine> harness;
            // Table defaults are set first, so parameters a preset leaves out hold their defaults
            // rather than whatever the harness starts with.
            for (const auto& spec : specs)
                harness.set (spec.id, spec.defaultValue);
            for (const auto& pair : preset.values)
                harness.set (pair.id, pair.value);
            harness.set ("input", 24.0f);
            harness.set ("output", 12.0f);
            harness.engine.prepare (44100.0, 512);

            const float ceilingGain = decibelsToGain (harness.get ("ceiling"), -100.0f);
            // The bound allows one part in a million for float rounding. For example, with a 0 dB
            // ceiling the gain is 1 and the limit is about 1.0161300.
            const float limit = saturatorPeak * ceilingGain * (1.0f + 1e-6f);

            const int numSamples = 44100;
            // Each preset and each channel gets its own noise seed.
            auto left = testNoise (numSamples, 1.0f, 17u + (std::uint32_t) p);
            auto right = testNoise (numSamples, 1.0f, 91u + (std::uint32_t) p);
            harness.process (left, right, 512);

            int bad = 0;
            float peak = 0.0f;
            for (int i = 0; i < numSamples; ++i)
                for (float x : { left[(size_t) i], right[(size_t) i] })
                {
                    // Non-finite and over-limit samples are counted rather than asserted one by
                    // one, so a bad preset gives one failure carrying the count.
                    if (! std::isfinite (x) || std::abs (x) > limit)
                        ++bad;
                    else
                        peak = std::max (peak, std::abs (x));
                }
            EXPECT_EQ (bad, 0) << "limit " << limit;
            // A peak of zero would mean the engine went silent, which would pass the limit check
            // trivially.
            EXPECT_GT (peak, 0.0f);
        }
    }
}

TEST (PresetSound, WistrelPresetsStayFiniteUnderTheCeiling) { runEveryPresetLoud<WistrelEngine> ("Wistrel"); }
TEST (PresetSound, ZelvikPresetsStayFiniteUnderTheCeiling) { runEveryPresetLoud<ZelvikEngine> ("Zelvik"); }
TEST (PresetSound, GorvelPresetsStayFiniteUnderTheCeiling) { runEveryPresetLoud<GorvelEngine> ("Gorvel"); }
