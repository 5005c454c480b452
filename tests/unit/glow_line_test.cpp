// The glowing waveform line drawn from one distance mask must look like the three round-capped
// strokes it replaces: same place, same colours, only the anti-aliased edges may differ.

#include "panel/GlowLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
    constexpr int screenWidth = 400, screenHeight = 160, count = 1024;
    const juce::Colour screen (0xFF1A2630), lineColour (0xFFFF8A8A);

    struct Shape
    {
        const char* name;
        std::function<float (int)> value;   // -1 .. 1 for sample i
    };

    std::vector<float> pixelYs (const Shape& shape)
    {
        std::vector<float> ys (count);
        for (int i = 0; i < count; ++i)
            ys[(size_t) i] = 80.0f - 60.0f * shape.value (i);
        return ys;
    }

    constexpr float left = 12.0f, step = 376.0f / (count - 1);

    juce::Image strokedReference (const std::vector<float>& ys, juce::Colour colour, float width)
    {
        juce::Path path;
        for (int i = 0; i < count; ++i)
        {
            const juce::Point<float> p (left + (float) i * step, ys[(size_t) i]);
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }

        juce::Image image (juce::Image::RGB, screenWidth, screenHeight, true);
        juce::Graphics g (image);
        g.fillAll (screen);
        const struct { juce::uint8 alpha; float factor; } passes[] { { 0x1F, 4.0f }, { 0x4C, 2.0f } };
        for (const auto& pass : passes)
        {
            g.setColour (colour.withAlpha (pass.alpha));
            g.strokePath (path, juce::PathStrokeType (pass.factor * width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return image;
    }

    juce::Image glowLine (GlowLine& line, const std::vector<float>& ys, juce::Colour colour, float width)
    {
        juce::Image image (juce::Image::RGB, screenWidth, screenHeight, true);
        juce::Graphics g (image);
        g.fillAll (screen);
        // Whatever was drawn before (a faint fill, say) must not dim the line.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x24));
        line.setLine (ys.data(), count, left, step);
        line.draw (g, { 0, 0, screenWidth, screenHeight }, colour, width);
        return image;
    }

    struct Difference
    {
        double mean = 0.0;      // per colour channel, over the whole screen
        int strayPixels = 0;    // pixels off by more than an edge's anti-aliasing
        int missedPixels = 0;   // lit clearly in the first picture, bare screen in the second
    };

    Difference compare (const juce::Image& a, const juce::Image& b)
    {
        Difference d;
        double sum = 0.0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int worst = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                              std::abs (p.getBlue() - q.getBlue()) });
                sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
                d.strayPixels += worst > 96 ? 1 : 0;
                const int lit = std::max ({ std::abs (p.getRed() - screen.getRed()), std::abs (p.getGreen() - screen.getGreen()),
                                            std::abs (p.getBlue() - screen.getBlue()) });
                d.missedPixels += lit > 24 && q == screen ? 1 : 0;
            }
        d.mean = sum / (3.0 * a.getWidth() * a.getHeight());
        return d;
    }
}

TEST (GlowLine, LooksLikeTheThreeStrokesItReplaces)
{
    const Shape shapes[] {
        { "flat", [] (int) { return 0.2f; } },
        { "slow sine", [] (int i) { return 0.8f * std::sin ((float) i * 0.02f); } },
        { "fast sine", [] (int i) { return std::sin ((float) i * 0.4f); } },
        { "noise", [] (int i) { return std::sin ((float) i * 12.9898f) * std::cos ((float) i * 4.1414f); } },
        { "square", [] (int i) { return (i / 100) % 2 == 0 ? 0.7f : -0.7f; } },
    };
    const float widths[] { 0.75f, 1.5f, 3.0f, 7.0f };

    for (const auto& shape : shapes)
        for (const float width : widths)
            for (const auto colour : { lineColour, lineColour.withAlpha ((juce::uint8) 0xB2) })
            {
                SCOPED_TRACE (testing::Message() << shape.name << ", width " << width << ", alpha " << (int) colour.getAlpha());
                const auto ys = pixelYs (shape);
                GlowLine line;
                const auto d = compare (strokedReference (ys, colour, width), glowLine (line, ys, colour, width));
                // Dense thin lines differ most: where strokes overlap inside one pixel their edges add up.
                EXPECT_LT (d.mean, 8.0);
                EXPECT_LT (d.strayPixels, 60);
                // The glow is drawn only where its lines reach: nothing the strokes light may be left out.
                EXPECT_EQ (d.missedPixels, 0);
            }
}

TEST (GlowLine, KeepsItsMaskUntilTheLineChangesAndFollowsTheArea)
{
    const Shape sine { "sine", [] (int i) { return 0.8f * std::sin ((float) i * 0.05f); } };
    const Shape other { "shifted", [] (int i) { return 0.8f * std::sin ((float) i * 0.05f + 1.0f); } };
    GlowLine line;
    const auto first = glowLine (line, pixelYs (sine), lineColour, 3.0f);

    // A new line redraws; the same line again gives the same picture.
    EXPECT_GT (compare (first, glowLine (line, pixelYs (other), lineColour, 3.0f)).mean, 2.0);
    EXPECT_EQ (compare (first, glowLine (line, pixelYs (sine), lineColour, 3.0f)).mean, 0.0);

    // Clipped to a smaller area, nothing is drawn outside it.
    juce::Image image (juce::Image::RGB, screenWidth, screenHeight, true);
    {
        juce::Graphics g (image);
        g.fillAll (screen);
        line.draw (g, { 100, 0, 100, screenHeight }, lineColour, 3.0f);
    }
    int litOutside = 0, litInside = 0;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            (x >= 100 && x < 200 ? litInside : litOutside) += image.getPixelAt (x, y) != screen ? 1 : 0;
    EXPECT_EQ (litOutside, 0);
    EXPECT_GT (litInside, 500);
}

TEST (GlowLine, TwoLinesInOnePictureLookLikeEachDrawnInTurn)
{
    const Shape noise { "noise", [] (int i) { return std::sin ((float) i * 12.9898f) * std::cos ((float) i * 4.1414f); } };
    const Shape sine { "sine", [] (int i) { return 0.8f * std::sin ((float) i * 0.05f); } };
    const Shape flat { "flat", [] (int) { return -0.5f; } };
    const juce::Colour under (0xB28AFF8A);
    const juce::Rectangle<int> area { 0, 0, screenWidth, screenHeight };
    GlowLine both;

    // The second pair moves the lower line away from where it was: nothing of it may stay behind.
    const std::pair<Shape, Shape> pairs[] { { noise, sine }, { flat, sine }, { sine, noise } };
    for (const auto& [lower, upper] : pairs)
    {
        SCOPED_TRACE (testing::Message() << lower.name << " under " << upper.name);
        const auto lowerYs = pixelYs (lower), upperYs = pixelYs (upper);

        GlowLine first, second;
        juce::Image inTurn (juce::Image::RGB, screenWidth, screenHeight, true), together = inTurn.createCopy();
        {
            juce::Graphics g (inTurn);
            g.fillAll (screen);
            first.setLine (lowerYs.data(), count, left, step);
            second.setLine (upperYs.data(), count, left, step);
            first.draw (g, area, under, 2.0f);
            second.draw (g, area, lineColour, 3.0f);
        }
        {
            juce::Graphics g (together);
            g.fillAll (screen);
            both.setLine (lowerYs.data(), count, left, step, 0);
            both.setLine (upperYs.data(), count, left, step, 1);
            both.draw (g, area, { { under, 2.0f }, { lineColour, 3.0f } });
        }

        // Only rounding differs: one blend of the two instead of two blends.
        const auto d = compare (inTurn, together);
        EXPECT_LT (d.mean, 0.5);
        EXPECT_EQ (d.strayPixels, 0);
    }
}
