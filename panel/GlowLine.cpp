#include "panel/GlowLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float outerAlpha = 0x1F / 255.0f;
    constexpr float middleAlpha = 0x4C / 255.0f;
    constexpr float none = std::numeric_limits<float>::infinity();
    // The line's position within a pixel column, in quarters for thin lines (so dense steep strokes
    // keep the gaps between them) and in halves for lines wide enough to close such gaps anyway.
    int subColumnsFor (float width) { return width < 2.5f ? 4 : 2; }
    constexpr int shadeSteps = 16;

    // Four rows of one column, worked on together (the compiler's vector extension: SSE on x86).
    typedef float Four __attribute__ ((vector_size (16)));
    inline Four splat (float v) { return Four { v, v, v, v }; }
    inline Four lesser (Four a, Four b) { return a < b ? a : b; }
    inline Four greater (Four a, Four b) { return a > b ? a : b; }
    inline bool anyAbove (Four v, float limit) { return v[0] > limit || v[1] > limit || v[2] > limit || v[3] > limit; }

    // How far each y lies outside [top, bottom].
    inline Four outside (float top, float bottom, Four y)
    {
        return greater (greater (splat (top) - y, y - splat (bottom)), splat (0.0f));
    }

    // Area of a pixel covered by a band of this radius around the line, to half a pixel's blur.
    float coverage (float radius, float distance) { return juce::jlimit (0.0f, 1.0f, radius + 0.5f - distance); }
}

void GlowLine::setLine (const float* ys, int count, float left, float step, int index)
{
    auto& line = lines[juce::jlimit (0, maxLines - 1, index)];
    line.samples.assign (ys, ys + std::max (0, count));
    line.left = left;
    line.step = step;
    maskStale = true;
}

float GlowLine::maskAlpha (float distance, float width, float coreAlpha)
{
    const float clear = (1.0f - outerAlpha * coverage (2.0f * width, distance))
                      * (1.0f - middleAlpha * coverage (width, distance))
                      * (1.0f - coreAlpha * coverage (0.5f * width, distance));
    return 1.0f - clear;
}

void GlowLine::draw (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, float width)
{
    draw (g, area, { { colour, width } });
}

void GlowLine::draw (juce::Graphics& g, juce::Rectangle<int> area, std::initializer_list<Stroke> strokes)
{
    const auto count = std::min ((size_t) maxLines, strokes.size());
    const bool anyLine = std::any_of (lines, lines + count, [] (const Line& l) { return l.samples.size() >= 2; });
    if (area.isEmpty() || ! anyLine || ! g.clipRegionIntersects (area))
        return;

    const bool sameStrokes = count == maskStrokeCount
        && std::equal (strokes.begin(), strokes.begin() + (std::ptrdiff_t) count, maskStrokes,
                       [] (const Stroke& x, const Stroke& y) { return x.colour == y.colour && x.width == y.width; });
    if (maskStale || area != maskArea || ! sameStrokes)
    {
        maskArea = area;
        maskStrokeCount = count;
        std::copy (strokes.begin(), strokes.begin() + (std::ptrdiff_t) count, maskStrokes);
        maskStale = false;
        buildMask();
    }

    // An image is drawn at the current colour's opacity; the glow carries its own.
    g.setOpacity (1.0f);
    for (const auto& strip : paintedStrips)
        drawImageWithinClip (g, mask, maskArea.getX(), maskArea.getY(), strip);
}

void GlowLine::buildMask()
{
    const int w = maskArea.getWidth(), h = maskArea.getHeight();
    if (mask.getWidth() != w || mask.getHeight() != h)
    {
        mask = juce::Image (juce::Image::ARGB, w, h, true);
        paintedFrom.assign ((size_t) w, 0);
        paintedTo.assign ((size_t) w, -1);
    }

    juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readWrite);

    // Only what the last lines painted needs clearing.
    for (int c = 0; c < w; ++c)
    {
        for (int r = paintedFrom[(size_t) c]; r <= paintedTo[(size_t) c]; ++r)
            reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (c, r))->setARGB (0, 0, 0, 0);
        paintedFrom[(size_t) c] = h;
        paintedTo[(size_t) c] = -1;
    }

    for (size_t i = 0; i < maskStrokeCount; ++i)
        if (lines[i].samples.size() >= 2)
            paintLine (pixels, lines[i], maskStrokes[i], i > 0);

    // Only the rows the lines reach in each strip of columns are drawn: JUCE blends every pixel of an
    // image, clear or not, and a calm line crosses a screen in a narrow band. Neighbouring strips that
    // reach much the same rows (a busy line) are drawn as one, as each drawing has a cost of its own.
    paintedStrips.clear();
    const auto area = [] (juce::Rectangle<int> r) { return r.getWidth() * r.getHeight(); };
    for (int from = 0; from < w; from += stripWidth)
    {
        juce::Rectangle<int> strip;
        for (int c = from; c < std::min (w, from + stripWidth); ++c)
            if (paintedFrom[(size_t) c] <= paintedTo[(size_t) c])
                strip = strip.getUnion ({ c, paintedFrom[(size_t) c], 1, paintedTo[(size_t) c] + 1 - paintedFrom[(size_t) c] });
        if (strip.isEmpty())
            continue;

        if (! paintedStrips.empty())
        {
            auto& last = paintedStrips.back();
            const auto both = last.getUnion (strip);
            if (area (both) <= area (last) + area (strip) + stripWidth * stripWidth)
            {
                last = both;
                continue;
            }
        }
        paintedStrips.push_back (strip);
    }
}

void GlowLine::paintLine (juce::Image::BitmapData& pixels, const Line& line, Stroke stroke, bool overOthers)
{
    const auto area = maskArea;
    const float width = stroke.width;
    const auto colour = stroke.colour;
    const int w = area.getWidth(), h = area.getHeight();

    // The outer band's reach in pixels; columns that far outside the mask still light its edge.
    const float reach = 2.0f * width + 0.5f;
    const int margin = (int) std::ceil (reach);

    shades.resize ((size_t) (reach * (float) shadeSteps) + 2);
    const auto opaque = colour.withAlpha (1.0f);
    for (size_t i = 0; i < shades.size(); ++i)
    {
        const float alpha = maskAlpha ((float) i / (float) shadeSteps, width, colour.getFloatAlpha());
        shades[i] = opaque.withAlpha ((juce::uint8) juce::roundToInt (255.0f * alpha)).getPixelARGB();
    }
    const int subColumns = subColumnsFor (width);
    const int columns = (w + 2 * margin) * subColumns;
    columnTop.assign ((size_t) columns, none);
    columnBottom.assign ((size_t) columns, -none);

    // Each segment's vertical extent within every sub-column it crosses, in mask coordinates.
    const float x0 = (float) area.getX() - (float) margin, y0 = (float) area.getY();
    const auto& samples = line.samples;
    for (size_t i = 0; i + 1 < samples.size(); ++i)
    {
        const float ax = (line.left + (float) i * line.step - x0) * (float) subColumns, bx = ax + line.step * (float) subColumns;
        const float ay = samples[i] - y0, by = samples[i + 1] - y0;
        const float slope = bx > ax ? (by - ay) / (bx - ax) : 0.0f;
        const int first = std::max (0, (int) std::floor (ax)), last = std::min (columns - 1, (int) std::floor (bx));

        for (int c = first; c <= last; ++c)
        {
            const float ya = ay + slope * (std::max (ax, (float) c) - ax), yb = ay + slope * (std::min (bx, (float) c + 1.0f) - ax);
            columnTop[(size_t) c] = std::min ({ columnTop[(size_t) c], ya, yb });
            columnBottom[(size_t) c] = std::max ({ columnBottom[(size_t) c], ya, yb });
        }
    }

    const auto pixelAt = [&pixels] (int x, int y) { return reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y)); };
    const float reachSquared = reach * reach;

    // Squared distances from a pixel's centre to the sub-columns j either side of it, out to the reach,
    // and how far above or below its extent a sub-column at that distance still reaches.
    offsetsSquared.clear();
    verticalReach.clear();
    for (int j = 0; (float) j + 0.5f < reach * (float) subColumns; ++j)
    {
        offsetsSquared.push_back (juce::square (((float) j + 0.5f) / (float) subColumns));
        // Half a pixel more, so that rounding never leaves out a row within the reach.
        verticalReach.push_back (std::sqrt (reachSquared - offsetsSquared.back()) + 0.5f);
    }
    const int steps = (int) offsetsSquared.size();
    const float* tops = columnTop.data();
    const float* bottoms = columnBottom.data();

    for (int c = 0; c < w; ++c)
    {
        // The two sub-columns either side of the pixel's centre, and the rows within the reach of
        // any sub-column: each reaches less far up and down the further it is to the side.
        const int rightOfCentre = (c + margin) * subColumns + subColumns / 2;
        float top = none, bottom = -none;
        for (int j = 0; j < steps; ++j)
            for (const int k : { rightOfCentre - 1 - j, rightOfCentre + j })
            {
                top = std::min (top, tops[k] - verticalReach[(size_t) j]);
                bottom = std::max (bottom, bottoms[k] + verticalReach[(size_t) j]);
            }
        if (top > bottom)
            continue;

        const int firstRow = std::max (0, (int) std::floor (top));
        const int lastRow = std::min (h - 1, (int) std::ceil (bottom));
        paintedFrom[(size_t) c] = std::min (paintedFrom[(size_t) c], firstRow);
        paintedTo[(size_t) c] = std::max (paintedTo[(size_t) c], lastRow);

        // Four rows at a time, each row's distance searched nearer sub-columns first: none further
        // out can be closer than the best found. The four stop together when all of them may.
        for (int groupRow = firstRow; groupRow <= lastRow; groupRow += 4)
        {
            const float r0 = (float) groupRow + 0.5f;
            const Four y { r0, r0 + 1.0f, r0 + 2.0f, r0 + 3.0f };
            Four best = splat (reachSquared);

            for (int j = 0; j < steps; ++j)
            {
                const float offset = offsetsSquared[(size_t) j];
                if (! anyAbove (best, offset))
                    break;

                const int a = rightOfCentre - 1 - j, b = rightOfCentre + j;
                const Four va = outside (tops[a], bottoms[a], y), vb = outside (tops[b], bottoms[b], y);
                best = lesser (best, splat (offset) + lesser (va * va, vb * vb));
            }

            for (int i = 0; i < std::min (4, lastRow + 1 - groupRow); ++i)
            {
                if (best[i] >= reachSquared)
                    continue;
                const auto shade = shades[(size_t) (std::sqrt (best[i]) * (float) shadeSteps + 0.5f)];
                auto* pixel = pixelAt (c, groupRow + i);
                if (overOthers)
                    pixel->blend (shade);
                else
                    *pixel = shade;
            }
        }
    }
}

juce::Path waveformAtColumns (const float* ys, int count, float left, float step)
{
    juce::Path path;
    if (count <= 0)
        return path;

    const auto x = [left, step] (int i) { return left + (float) i * step; };
    path.startNewSubPath (x (0), ys[0]);

    for (int i = 1; i < count - 1;)
    {
        const int column = (int) std::floor (x (i));
        int lowest = i, highest = i, j = i;
        for (; j < count - 1 && (int) std::floor (x (j)) == column; ++j)
        {
            lowest = ys[j] < ys[lowest] ? j : lowest;
            highest = ys[j] > ys[highest] ? j : highest;
        }

        path.lineTo (x (std::min (lowest, highest)), ys[std::min (lowest, highest)]);
        if (lowest != highest)
            path.lineTo (x (std::max (lowest, highest)), ys[std::max (lowest, highest)]);
        i = j;
    }

    if (count > 1)
        path.lineTo (x (count - 1), ys[count - 1]);
    return path;
}

void drawImageWithinClip (juce::Graphics& g, const juce::Image& image, int x, int y, juce::Rectangle<int> within)
{
    const auto part = g.getClipBounds().getIntersection (image.getBounds().getIntersection (within) + juce::Point<int> (x, y));
    if (! part.isEmpty())
        g.drawImage (image, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                     part.getX() - x, part.getY() - y, part.getWidth(), part.getHeight());
}
