// The panel's two glass screens: the oscilloscope snapshot with its zero-crossing trigger, and the
// traces with the effect's own additions (a filled trace, turning spirals).
#include "panel/ProductPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Copies the engine's scope ring into a snapshot of snapshotSize samples and the two trace
    // rings into their own buffers. The snapshot and trace code share the scope screen's geometry
    // with spiralRegion and drawTraces.
    constexpr int scopeSize = EngineTelemetry::scopeSize;
    constexpr int traceSize = EngineTelemetry::traceSize;
    constexpr int snapshotSize = 1024;
    // The trigger search skips the oldest 1872 samples and looks at 1200 more, so a 1024-sample
    // snapshot never reaches past the newest sample (1872 + 1200 + 1024 = 4096).
    constexpr int triggerSkip = 1872;
    constexpr int triggerCandidates = 1200;

    // Write positions come from another thread; keep every index formed from them inside its ring.
    int wrap (std::int64_t index, int size) { return (int) (((index % size) + size) % size); }
}

// Finds a rising zero crossing, a sample at or below zero followed by one above it, among the
// candidates after the skipped stretch, and starts the snapshot on the sample after it. With no
// crossing the snapshot starts at the first candidate. It then copies the samples around the ring,
// reports whether any changed, and leaves snapshotStale set for drawScopeSnapshot.
bool ProductPanel::takeSnapshot()
{
    const auto& t = *telemetry;
    // Wrapped once here, so base plus any candidate offset stays below twice the ring size and a
    // plain modulo suffices below; in a 4096-sample ring a write position of 3000 gives base 776.
    const int base = wrap ((std::int64_t) t.scopeWritePos + triggerSkip, scopeSize);
    int start = base;

    for (int i = 0; i < triggerCandidates; ++i)
    {
        if (t.scope[(base + i) % scopeSize] <= 0.0f && t.scope[(base + i + 1) % scopeSize] > 0.0f)
        {
            start = (base + i + 1) % scopeSize;
            break;
        }
    }

    // An empty snapshot, as on the first call, always counts as changed.
    bool changed = snapshot.size() != (size_t) snapshotSize;
    snapshot.resize (snapshotSize);
    for (int j = 0; j < snapshotSize; ++j)
    {
        const float v = t.scope[(start + j) % scopeSize];
        // Compared as bits, so a NaN that stays counts as unchanged.
        changed = changed || std::memcmp (&v, &snapshot[(size_t) j], sizeof (v)) != 0;
        snapshot[(size_t) j] = v;
    }

    // Or'ed in, so a change stays pending until a paint that reaches the screen clears it, even if
    // later ticks see nothing new.
    snapshotStale = snapshotStale || changed;
    return changed;
}

// Unrolls both trace rings from one write position, oldest value first, passing each value through
// finiteOrZero, and reports whether either copy changed; tracesStale is then set for drawTraces.
bool ProductPanel::takeTraces()
{
    const auto& t = *telemetry;
    // Read once so both rings are unrolled from the same point, even if the engine moves it in
    // between.
    const int writePos = t.traceWritePos;
    bool changed = false;

    for (int which = 0; which < 2; ++which)
    {
        const auto& ring = which == 0 ? t.traceA : t.traceB;
        auto& copy = traces[which];
        changed = changed || copy.size() != (size_t) traceSize;
        copy.resize (traceSize);

        for (int i = 0; i < traceSize; ++i)
        {
            const float v = finiteOrZero (ring[wrap ((std::int64_t) writePos + i, traceSize)]);
            changed = changed || v != copy[(size_t) i];
            copy[(size_t) i] = v;
        }
    }

    tracesStale = tracesStale || changed;
    return changed;
}

// Uses the same inner area and spiral centres as drawTraces: 16 and 14 design units in from each
// side, centres at 0.14, 0.38, 0.62 and 0.86 of the inner width. It squares off each spiral's
// reach, trims it to the scope screen and shifts it by the content origin into component
// coordinates; it must change together with drawTraces.
juce::Rectangle<int> ProductPanel::spiralRegion (int k) const
{
    const float s = scale();
    const auto area = scaleRect (layout->scopeRect);
    const float iw = std::max (0.0f, area.getWidth() - 32.0f * s), ih = std::max (0.0f, area.getHeight() - 28.0f * s);
    const juce::Point<float> centre ((0.14f + 0.24f * (float) k) * iw + area.getX() + 16.0f * s, area.getY() + 14.0f * s + ih / 2.0f);
    // The outermost point is 11.75 x 0.025 of the height out; the stroke and its joints reach a little further.
    const float reach = 0.3f * ih + 2.0f * s + 2.0f;
    return juce::Rectangle<float> (centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach)
               .getSmallestIntegerContainer()
               .getIntersection (area.getSmallestIntegerContainer())
         + fit().content.getPosition();
}

// Paints one glass screen into the static layer: a radial gradient from a lighter centre to a
// darker corner, a 12 by 6 grid whose middle lines are thicker, and a faint highlight over the
// upper 35 percent.
void ProductPanel::drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base) const
{
    const float s = scale();
    const auto light = base.brighter (0.18f);
    const auto dark = base.darker (0.55f);

    g.setGradientFill (juce::ColourGradient (light, area.getCentre(), dark, area.getTopLeft(), true));
    g.fillRoundedRectangle (area, corner);

    {
        juce::Graphics::ScopedSaveState saved (g);
        // The grid is clipped 0.3 of a corner radius inside the screen so its lines stop short of
        // the rounded corners.
        g.reduceClipRegion (area.reduced (0.3f * corner).toNearestInt());
        g.setColour (colours[gridSlot]);

        const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        for (int i = 1; i <= 11; ++i)
        {
            const float lx = x + (float) i * w / 12.0f;
            g.drawLine (lx, y, lx, y + h, i == 6 ? 2.0f * s : 1.2f * s);
        }
        for (int j = 1; j <= 5; ++j)
        {
            const float ly = y + (float) j * h / 6.0f;
            g.drawLine (x, ly, x + w, ly, j == 3 ? 2.0f * s : 1.2f * s);
        }
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0D));
    // The highlight's height is clamped at zero, so a screen too short for its corner gets no
    // highlight rather than a negative rectangle.
    g.fillRoundedRectangle (area.getX() + 0.5f * corner, area.getY() + 0.3f * corner,
                            std::max (0.0f, area.getWidth() - corner),
                            std::max (0.0f, std::max (0.0f, 0.35f * area.getHeight()) - 0.6f * corner), corner);
}

void ProductPanel::drawTraces (juce::Graphics& g)
{
    const float s = scale();
    const auto area = scaleRect (layout->scopeRect);
    const auto clip = area.toNearestInt();
    // Returning before the stale check leaves tracesStale set, so the lines are rebuilt by the
    // first paint that does reach the screen.
    if (telemetry == nullptr || traces[0].empty() || ! g.clipRegionIntersects (clip))
        return;

    const float left = area.getX() + 16.0f * s, iw = std::max (0.0f, area.getWidth() - 32.0f * s);
    const float top = area.getY() + 14.0f * s, ih = std::max (0.0f, area.getHeight() - 28.0f * s);
    const float mid = top + ih / 2.0f;
    const auto& traits = layout->displays;

    if (tracesStale)
    {
        tracesStale = false;
        const float step = iw / (float) (traceSize - 1);
        float ys[traceSize];
        for (int which = 0; which < 2; ++which)
        {
            // A value of 1 lands 0.46 of the inner height above the middle, so values within plus
            // or minus 1 stay inside the inner area.
            for (int i = 0; i < traceSize; ++i)
                ys[i] = mid - ih * traces[which][(size_t) i] * 0.46f;
            // Trace B lies under trace A.
            traceLines.setLine (ys, traceSize, left, step, 1 - which);

            // The fill follows trace B's points and closes along the inner area's bottom edge.
            if (which == 1 && traits.traceBFilled)
            {
                traceFill = waveformAtColumns (ys, traceSize, left, step);
                traceFill.lineTo (left + iw, top + ih);
                traceFill.lineTo (left, top + ih);
                traceFill.closeSubPath();
            }
        }
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);

    if (traits.traceBFilled)
    {
        g.setColour (colours[traceASlot].withAlpha ((juce::uint8) 0x24));
        g.fillPath (traceFill);
    }

    if (traits.spirals)
    {
        // renderStaticLayer clears spiralOutline whenever the size changes, so the stroke is built
        // again at the new scale.
        if (spiralOutline.isEmpty())
        {
            // The spirals differ only by their turn: stroked once per size, then only turned and moved.
            juce::Path spiral;
            for (int step = 0; step < 48; ++step)
            {
                // 48 steps of 0.25 radians reach an angle of 11.75, under two turns, with the
                // radius growing linearly to 11.75 times 0.025 of the inner height.
                const float t = (float) step * 0.25f;
                const float radius = ih * t * 0.025f;
                const juce::Point<float> p (std::cos (t) * radius, std::sin (t) * radius);
                if (step == 0)
                    spiral.startNewSubPath (p);
                else
                    spiral.lineTo (p);
            }
            juce::PathStrokeType (1.6f * s).createStrokedPath (spiralOutline, spiral);
        }

        g.setColour (colours[traceBSlot].withAlpha ((juce::uint8) 0x59));
        for (int k = 0; k < 4; ++k)
        {
            const float cx = (0.14f + 0.24f * (float) k) * iw + left;
            const float turn = k % 2 == 0 ? spiralPhase : -spiralPhase;
            g.fillPath (spiralOutline, juce::AffineTransform::rotation (turn).translated (cx, mid));
        }
    }

    // Trace A, thicker, is drawn last over B, the fill and the spirals; the colour and width pairs
    // follow line slot order, 0 then 1.
    traceLines.draw (g, clip, { { colours[traceBSlot], 3.0f * s }, { colours[traceASlot], 3.5f * s } });
}

void ProductPanel::drawScopeSnapshot (juce::Graphics& g)
{
    const float s = scale();
    const auto area = scaleRect (layout->snapshotRect);
    const auto clip = area.reduced (8.0f * s).toNearestInt();
    if (snapshot.empty() || ! g.clipRegionIntersects (clip))
        return;

    if (snapshotStale)
    {
        snapshotStale = false;
        const float left = area.getX() + 24.0f * s, iw = std::max (0.0f, area.getWidth() - 48.0f * s);
        const float ih = std::max (0.0f, area.getHeight() - 40.0f * s);
        const float mid = area.getY() + 20.0f * s + ih / 2.0f;
        const int n = (int) snapshot.size();
        std::vector<float> main ((size_t) n), echo ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            // Magnified by 1.6 and clamped to plus or minus 1.2, so the main line reaches at most
            // 0.504 of the inner height from the middle; a sample of 0.5 becomes 0.8 and sits
            // 0.336 of it above. The echo is the same shape flattened to 0.6.
            const float v = juce::jlimit (-1.2f, 1.2f, finiteOrZero (snapshot[(size_t) i]) * 1.6f);
            main[(size_t) i] = mid - ih * v * 0.42f;
            echo[(size_t) i] = mid - v * 0.6f * ih * 0.42f;
        }

        // At least 1 as divisor, so a one-sample snapshot does not divide by zero.
        const float step = iw / (float) std::max (1, n - 1);
        snapshotLines.setLine (echo.data(), n, left, step, 0);
        snapshotLines.setLine (main.data(), n, left, step, 1);
    }

    snapshotLines.draw (g, clip, { { colours[snapshotEchoSlot].withAlpha ((juce::uint8) 0xB2), 2.0f * s },
                                   { colours[snapshotLineSlot], 3.0f * s } });
}
