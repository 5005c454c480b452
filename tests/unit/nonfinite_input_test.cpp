#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

// Bad input samples (single, in bursts, in long streams, in one channel or both) at every rate: the engines skip
// work after a sample that resets, so a render in long blocks must still equal one rendered a sample per block,
// where nothing is skipped; and the bad samples come out as silence, never as NaN.
namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct Stereo
{
    std::vector<float> left, right;
};

// At least 10000 samples long.
Stereo damagedNoise (int n)
{
    Stereo s { testNoise (n, 0.5f, 11), testNoise (n, 0.5f, 12) };
    const int q = n / 16;
    s.left[(size_t) q] = nan;
    for (int i = 2 * q; i < 2 * q + 7; ++i)
        s.right[(size_t) i] = inf;
    for (int i = 3 * q; i < 3 * q + 700; ++i)
    {
        s.left[(size_t) i] = nan;
        s.right[(size_t) i] = i % 3 != 0 ? -inf : nan;
    }
    for (int i = 5 * q; i < 5 * q + 3000; i += 2)
        s.left[(size_t) i] = nan;
    for (int i = 7 * q; i < 7 * q + 5000; ++i)
        s.left[(size_t) i] = nan;
    for (int i = 9 * q; i < 9 * q + 40; i += 5)
        s.right[(size_t) i] = -inf;
    s.left[(size_t) n - 1] = nan;
    return s;
}

template <typename Engine>
Stereo render (const Settings& settings, double rate, int blockSize)
{
    EngineHarness<Engine> h;
    for (const auto& [id, value] : settings)
        h.set (id, value);
    h.engine.prepare (rate, blockSize);
    auto s = damagedNoise ((int) (rate * 0.25));
    h.process (s.left, s.right, blockSize);
    return s;
}

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    size_t i = 0;
    while (i < a.size() && std::memcmp (&a[i], &b[i], sizeof (float)) == 0)
        ++i;
    return i;
}

// wholeEngine: a bad sample in either channel mutes both (the squash and bottle engines reset as a whole).
template <typename Engine>
void expectBadInputSilentAndExact (const Settings& settings, bool wholeEngine)
{
    for (const double rate : { 44100.0, 96000.0, 384000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        const auto bySample = render<Engine> (settings, rate, 1);
        const auto byBlock = render<Engine> (settings, rate, 512);
        EXPECT_EQ (firstDifference (byBlock.left, bySample.left), byBlock.left.size());
        EXPECT_EQ (firstDifference (byBlock.right, bySample.right), byBlock.right.size());

        const auto input = damagedNoise ((int) bySample.left.size());
        for (size_t i = 0; i < input.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (byBlock.left[i]) && std::isfinite (byBlock.right[i])) << i;
            const bool badLeft = ! std::isfinite (input.left[i]), badRight = ! std::isfinite (input.right[i]);
            if (badLeft || (wholeEngine && badRight))
            {
                ASSERT_EQ (byBlock.left[i], 0.0f) << i;
            }
            if (badRight || (wholeEngine && badLeft))
            {
                ASSERT_EQ (byBlock.right[i], 0.0f) << i;
            }
        }
    }
}
} // namespace

TEST (NonFiniteInput, FilterWarpVoicesRestartAtEveryBadSample)
{
    // The stages on, and a loop shorter than a run, so that a run goes in chunks.
    const Settings stages { { "warp", 0.6f }, { "mutation", 0.5f }, { "pinch", 0.3f }, { "scream", 1.0f }, { "feedback", 0.8f },
                            { "squeak", 0.8f }, { "twist", 0.4f }, { "morph", 0.3f }, { "depth", 1.0f }, { "jitter", 0.5f } };
    auto shortLoop = stages;
    shortLoop.emplace_back ("fbtime", 0.5f);
    for (const auto& settings : { Settings {}, stages, shortLoop })
        expectBadInputSilentAndExact<WistrelEngine> (settings, false);
}

TEST (NonFiniteInput, SquashEngineResetsAtEveryBadSample)
{
    expectBadInputSilentAndExact<ZelvikEngine> ({}, true);
}

TEST (NonFiniteInput, BottleEngineResetsAtEveryBadSample)
{
    const Settings everything { { "glassres", 0.7f }, { "hollowbass", 0.6f }, { "whistle", 0.5f }, { "subblow", 0.5f },
                                { "gurgle", 1.0f }, { "turbulence", 0.8f }, { "pressurebtn", 1.0f }, { "spread", 1.0f } };
    for (const auto& settings : { Settings {}, everything })
        expectBadInputSilentAndExact<GorvelEngine> (settings, true);
}
