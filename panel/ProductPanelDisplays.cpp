// What the panel shows of its engine: the needles, the LED ladders and the two LEDs, which display
// regions a tick repaints, and the painting of them all over the panel's static layer.
#include "panel/ProductPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int ladderSegments = 22;
    // Radians: under a tenth of a pixel at the tip of the longest needle at the largest size.
    constexpr float invisibleNeedleTurn = 0.001f;

    const juce::Colour ladderPlate (0xFF2A1215);
    const juce::Colour ladderLow (0xFFE8C25A), ladderMid (0xFFEB9A4E), ladderHigh (0xFFE8505A);
    const juce::Colour needleColour (0xFF2D2522);
    const juce::Colour signalLedColour (0xFF6FE36A), clipLedColour (0xFFFF4040);
}

float ProductPanel::smoothTowards (float value, float target, float up, float down)
{
    // A non-finite level would stick in the smoothed value for good; such a reading is skipped.
    if (! std::isfinite (target))
        return value;
    return value + (target - value) * (target > value ? up : down);
}

float ProductPanel::needleAngle (float level)
{
    float dB = level > 0.0f ? std::max (-40.0f, 20.0f * std::log10 (level)) : -40.0f;
    dB = juce::jlimit (-20.0f, 3.0f, dB);
    return ((dB + 20.0f) * 98.0f / 23.0f - 50.0f) * 0.017453292f;
}

int ProductPanel::litLadderSegments (float level)
{
    return juce::roundToInt (juce::jlimit (0.0f, 1.0f, finiteOrZero (level)) * (float) ladderSegments);
}

ProductPanel::ScreensChanged ProductPanel::followTelemetry()
{
    const auto& t = *telemetry;

    // Every block since the last tick, not only the last one: a clip or a transient between two ticks counts.
    const auto held = t.readHeld (heldSequenceSeen);

    for (int k = 0; k < 3; ++k)
    {
        const float level = held.levels[k];
        const float target = k < 2 ? level : level * layout->displays.thirdLevelScale;
        needleLevels[k] = smoothTowards (needleLevels[k], target, 0.35f, 0.08f);
    }

    for (int k = 0; k < 2; ++k)
        ladderLevels[k] = smoothTowards (ladderLevels[k], std::sqrt (std::max (0.0f, held.levels[3 + k])), 0.6f, 0.12f);

    signalLed = held.levels[1] > 0.01f;
    clipLed = held.clip;
    // Kept within one turn: a phase grown over hours would leave a float too coarse to turn by.
    spiralPhase = std::fmod (spiralPhase + 0.06f, juce::MathConstants<float>::twoPi);

    ScreensChanged changed;
    changed.snapshot = takeSnapshot();
    changed.traces = takeTraces();
    return changed;
}

ProductPanel::MeterPicture ProductPanel::meterPicture() const
{
    return { { needleAngle (needleLevels[0]), needleAngle (needleLevels[1]), needleAngle (needleLevels[2]) },
             { litLadderSegments (ladderLevels[0]), litLadderSegments (ladderLevels[1]) },
             signalLed, clipLed };
}

juce::Rectangle<int> ProductPanel::displayRegion (juce::Rectangle<int> designRect) const
{
    const int m = juce::roundToInt (scale() * 20.0f);
    const auto b = scaledBounds (designRect);
    return { b.getX() - m, b.getY() - m, std::max (0, b.getWidth() + 2 * m), std::max (0, b.getHeight() + 2 * m) };
}

juce::Rectangle<int> ProductPanel::needleRegion (const NeedleEntry& n) const
{
    // A box that holds every position of the needle and its shadow.
    const auto [s, content] = fit();
    const float length = std::hypot (n.tipX - n.pivotX, n.tipY - n.pivotY);
    return { content.getX() + juce::roundToInt ((n.pivotX - 1.1f * length) * s),
             content.getY() + juce::roundToInt ((n.pivotY - 1.1f * length) * s),
             juce::roundToInt (2.2f * length * s), juce::roundToInt (1.2f * length * s) };
}

void ProductPanel::repaintDisplay (juce::Rectangle<int> region)
{
    repaint (region);
    repaintedByLastTick.add (region);
}

void ProductPanel::repaintChangedDisplays (bool tracesChanged, bool snapshotChanged)
{
    repaintedByLastTick.clear();
    const auto before = shownMeters;
    auto now = meterPicture();

    // A settling needle creeps towards its level for seconds in steps far below a pixel.
    for (int k = 0; k < 3; ++k)
        if (std::abs (now.needleAngles[k] - before.needleAngles[k]) < invisibleNeedleTurn)
            now.needleAngles[k] = before.needleAngles[k];

    if (tracesChanged)
        repaintDisplay (displayRegion (layout->scopeRect));
    else if (layout->displays.spirals && telemetry != nullptr)
    {
        // The spirals turn on every tick. One box over the four: each box repainted costs JUCE its own
        // clear, blit and X event, more than painting the gaps between them.
        juce::Rectangle<int> spirals;
        for (int k = 0; k < 4; ++k)
            spirals = spirals.getUnion (spiralRegion (k));
        repaintDisplay (spirals);
    }

    if (snapshotChanged)
        repaintDisplay (displayRegion (layout->snapshotRect));

    if (layout->ladderRect.getWidth() > 0
        && ! std::equal (std::begin (now.litSegments), std::end (now.litSegments), std::begin (before.litSegments)))
        repaintDisplay (displayRegion (layout->ladderRect));

    if (layout->signalLedRect.getWidth() > 0 && now.signalLed != before.signalLed)
        repaintDisplay (displayRegion (layout->signalLedRect));
    if (layout->clipLedRect.getWidth() > 0 && now.clipLed != before.clipLed)
        repaintDisplay (displayRegion (layout->clipLedRect));

    for (int i = 0; i < layout->needleCount; ++i)
    {
        const int source = juce::jlimit (0, 2, (int) layout->needles[i].source);
        if (now.needleAngles[source] != before.needleAngles[source])
            repaintDisplay (needleRegion (layout->needles[i]));
    }
    shownMeters = now;
}

void ProductPanel::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto content = fit().content;
    if (content != getLocalBounds())
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (content);
        g.fillAll (layout->colours.dark);
    }

    // Everything below is drawn in design coordinates times the scale, from the design's top left corner.
    g.setOrigin (content.getPosition());

    if (staticLayer.getBounds() != content.withZeroOrigin())
        renderStaticLayer (content);
    g.setOpacity (1.0f);
    drawImageWithinClip (g, staticLayer, 0, 0);

    drawTraces (g);
    drawScopeSnapshot (g);
    drawLedLadders (g);

    for (int i = 0; i < layout->needleCount; ++i)
        drawNeedle (g, layout->needles[i]);

    drawStatusLeds (g);
}

void ProductPanel::renderStaticLayer (juce::Rectangle<int> content)
{
    staticLayer = juce::Image (juce::Image::RGB, std::max (1, content.getWidth()), std::max (1, content.getHeight()), true);
    juce::Graphics g (staticLayer);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (background.isValid())
        g.drawImage (background, content.withZeroOrigin().toFloat(), juce::RectanglePlacement::stretchToFit);

    const float s = scale();
    drawScreen (g, scaleRect (layout->scopeRect), 18.0f * s, traceScreenColour);
    drawScreen (g, scaleRect (layout->snapshotRect), 42.0f * s, colours[snapshotScreenSlot]);
    drawLadderPlate (g);

    // The lines and the spirals are placed at this size.
    tracesStale = snapshotStale = true;
    spiralOutline.clear();
}

void ProductPanel::drawLadderPlate (juce::Graphics& g) const
{
    if (layout->ladderRect.getWidth() <= 0)
        return;

    const float s = scale();
    g.setColour (ladderPlate);
    g.fillRoundedRectangle (scaleRect (layout->ladderRect).reduced (6.0f * s), 6.0f * s);
}

void ProductPanel::drawLedLadders (juce::Graphics& g) const
{
    if (layout->ladderRect.getWidth() <= 0)
        return;

    const float s = scale();
    const auto area = scaleRect (layout->ladderRect).reduced (6.0f * s);
    const auto inner = area.reduced (7.0f * s, 9.0f * s);
    const float columnWidth = 0.38f * inner.getWidth();
    const float pitch = inner.getHeight() / (float) ladderSegments;
    const float columnX[2] { inner.getX(), inner.getRight() - columnWidth };

    for (int ladder = 0; ladder < 2; ++ladder)
    {
        const int lit = litLadderSegments (ladderLevels[ladder]);

        for (int j = 0; j < ladderSegments; ++j)
        {
            const float position = (float) j / (float) ladderSegments;
            auto colour = position < 0.6f ? ladderLow : position < 0.85f ? ladderMid : ladderHigh;
            if (j >= lit)
                colour = colour.withAlpha ((juce::uint8) 0x24);

            g.setColour (colour);
            g.fillRect (columnX[ladder], inner.getBottom() - (float) (j + 1) * pitch + 0.18f * pitch,
                        columnWidth, 0.64f * pitch);
        }
    }
}

void ProductPanel::drawNeedle (juce::Graphics& g, const NeedleEntry& needle) const
{
    const float s = scale();
    const float level = needleLevels[juce::jlimit (0, 2, (int) needle.source)];
    const juce::Point<float> pivot (needle.pivotX * s, needle.pivotY * s);
    const float length = std::hypot (needle.tipX - needle.pivotX, needle.tipY - needle.pivotY) * s;

    const float angle = needleAngle (level);
    const juce::Point<float> u (std::sin (angle), -std::cos (angle));
    const auto start = pivot + u * (0.42f * length);
    const auto end = pivot + u * length;
    const juce::Point<float> shadowOffset (2.0f * s, 3.0f * s);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2E));
    g.drawLine ({ start + shadowOffset, end + shadowOffset }, 3.0f * s);

    g.setColour (needleColour);
    g.drawLine ({ start, end }, length > 85.0f * s ? 4.5f * s : 3.2f * s);
}

void ProductPanel::drawStatusLeds (juce::Graphics& g) const
{
    drawLed (g, layout->signalLedRect, signalLedColour, signalLed);
    drawLed (g, layout->clipLedRect, clipLedColour, clipLed);
}

void ProductPanel::drawLed (juce::Graphics& g, juce::Rectangle<int> designRect, juce::Colour colour, bool lit) const
{
    const auto r = scaleRect (designRect);
    const float rw = r.getWidth();

    if (! lit)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (r.reduced (0.18f * rw));
        return;
    }

    // A glow only, without a solid core.
    const auto centre = r.getCentre();
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.6f), centre, colour.withAlpha ((juce::uint8) 0),
                                             { centre.x + rw, centre.y }, true));
    g.fillEllipse (r.expanded (0.6f * rw));
}
