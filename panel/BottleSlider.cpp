/*
 * Draws the slider's value as a liquid level: the empty picture goes down first, then the full
 * picture is clipped to a wavy region below the surface. valueChanged turns each move into slosh,
 * adds bubbles on a rise and starts the timer. timerCallback advances the wave, damps the slosh,
 * raises the bubbles, drops those past the surface and stops once nothing moves. Both use
 * liquidLevel to place the surface, and scale comes from outside.
 */
#include "panel/BottleSlider.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::size_t maxBubblesBeforeSpawn = 14;   // two more at most, so never above 15
}

BottleSlider::BottleSlider (juce::Image full, juce::Image empty, float levelAtMaxY, float levelAtMinY,
                            juce::Colour bottleColour)
    : fullImage (std::move (full)), emptyImage (std::move (empty)),
      levelAtMax (levelAtMaxY), levelAtMin (levelAtMinY), colour (bottleColour)
{
    // Room for the most bubbles there can be, 15, so push_back never reallocates.
    bubbles.reserve (maxBubblesBeforeSpawn + 1);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setScrollWheelEnabled (false);
    // A press leaves the liquid where it is; a drag of 220 pixels covers the whole range.
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (220);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

BottleSlider::~BottleSlider()
{
    stopTimer();
}

float BottleSlider::currentProportion()
{
    // The proportion runs from 0 to 1 along the slider's range, following whatever mapping the
    // slider uses.
    return (float) valueToProportionOfLength (getValue());
}

float BottleSlider::liquidLevel (float proportion) const
{
    const int fullH = fullImage.isValid() ? fullImage.getHeight() : 0;
    const auto h = (float) getHeight();

    // No picture to measure against: keep the surface at the bottom, so no liquid shows.
    if (fullH <= 0)
        return h;

    // Interpolates between levelAtMin (p = 0) and levelAtMax (p = 1) in picture pixels, then
    // scales to the component's height. With levelAtMin 400, levelAtMax 100, a picture 500 high, a
    // component 250 high and p 0.5, the surface sits at 125.
    return (levelAtMin - (levelAtMin - levelAtMax) * proportion) * h / (float) fullH;
}

void BottleSlider::valueChanged()
{
    const float p = currentProportion();
    // lastProportion starts at -1, so the first call looks like a large rise. At p = 0.5, d is 1.5
    // and slosh goes straight to the cap of 4.
    const float d = p - lastProportion;
    lastProportion = p;

    // Each full sweep of the range adds 30 to slosh, capped at 4. A move of 0.05 adds 1.5.
    slosh = juce::jlimit (0.0f, 4.0f, slosh + 30.0f * std::abs (d));

    if (d > 0.002f && bubbles.size() < maxBubblesBeforeSpawn)
    {
        const auto h = (float) getHeight();
        for (int i = 0; i < 2; ++i)
        {
            const float u1 = random.nextFloat();
            const float u2 = random.nextFloat();
            const float u3 = random.nextFloat();
            const float u4 = random.nextFloat();
            // Two bubbles start in the middle 0.3 of the width, between 0.85 and 0.95 of the
            // height down. Their radius is 1.5 to 4.5 design units, at least 1.2 pixels, and their
            // speed factor is 0.6 to 1.6.
            bubbles.push_back ({ 0.35f + 0.3f * u1, (0.85f + 0.1f * u2) * h,
                                 juce::jmax ((1.5f + 3.0f * u3) * scale, 1.2f), 0.6f + u4 });
        }
    }

    if (! isTimerRunning())
        startTimer (timerPeriodMs);
}

void BottleSlider::timerCallback()
{
    wavePhase += 0.35f;
    // Slosh loses 7% per tick. From the cap of 4 it drops below 0.03 after about 68 ticks, roughly
    // 1.1 seconds at 16 ms.
    slosh *= 0.93f;

    // At the default scale of 0.5, a bubble rises 1.2 pixels times its speed factor per tick.
    const float rise = juce::jmax (2.4f * scale, 0.6f);
    for (auto& b : bubbles)
    {
        b.y -= rise * b.speed;
        b.x += 0.004f * std::sin (0.2f * b.y);
    }

    const float level = liquidLevel (currentProportion());
    // y grows downwards, so a bubble is dropped once its centre is above the surface.
    bubbles.erase (std::remove_if (bubbles.begin(), bubbles.end(), [level] (const Bubble& b) { return b.y < level; }),
                   bubbles.end());

    // Zeroing slosh leaves a flat surface in the final repaint.
    if (slosh < 0.03f && bubbles.empty())
    {
        slosh = 0.0f;
        stopTimer();
    }

    repaint();
}

void BottleSlider::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float p = currentProportion();

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImage (emptyImage, { 0.0f, 0.0f, w, h });

    // Below 0.002 no liquid is drawn; a zero width would also make the wave term below divide by
    // zero.
    if (p > 0.002f && w > 0.0f)
    {
        const float level = liquidLevel (p);
        // The wave's height in pixels: at most 4 at the slosh cap and the default scale.
        const float amp = 2.0f * slosh * scale;

        // 3.1416, not pi: the wave's period is 0.7 W.
        juce::Path liquid;
        liquid.startNewSubPath (0.0f, level + amp * std::sin (wavePhase));
        // One vertex every 2 pixels across the width; the closing edges then run down to the
        // bottom corners.
        for (int i = 0; (float) (2 * i) <= w; ++i)
        {
            const auto x = (float) (2 * i);
            liquid.lineTo (x, level + amp * std::sin (x / (0.35f * w) * 3.1416f + wavePhase));
        }
        liquid.lineTo (w, h);
        liquid.lineTo (0.0f, h);
        liquid.closeSubPath();

        // Restoring the state after this block keeps the hover outline below free of the liquid
        // clip.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (liquid);
        g.setOpacity (1.0f);
        g.drawImage (fullImage, { 0.0f, 0.0f, w, h });

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8C));
        const float thickness = juce::jmax (1.4f * scale, 0.8f);
        // Bubbles spawned above a low surface are skipped here and removed at the next tick.
        for (const auto& b : bubbles)
            if (b.y >= level)
                g.drawEllipse (w * b.x - b.radius, b.y - b.radius, 2.0f * b.radius, 2.0f * b.radius, thickness);
    }

    if (isMouseOverOrDragging())
    {
        g.setColour (colour.brighter (0.6f).withAlpha ((juce::uint8) 0x40));
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f),
                                6.0f * scale, juce::jmax (2.0f * scale, 1.0f));
    }
}
