#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <limits>
#include <vector>

// A screen's waveform lines with their glow: bands of 4, 2 and 1 times the line width, the outer two
// faint, as three round-capped strokes would draw them, but painted as one picture built from each
// pixel's distance to the line. A line is taken at the screen's resolution (its vertical extent in each
// quarter of a pixel column), and the picture is kept until a line, its screen, width or colour
// changes. It is kept already coloured: an alpha mask filled with a colour would cost JUCE an edge
// table of the whole mask on every paint.
class GlowLine
{
public:
    struct Stroke
    {
        juce::Colour colour;   // its alpha is the alpha of the solid core
        float width;
    };

    // One picture holds up to two lines of a screen, so that it is drawn once for both.
    static constexpr int maxLines = 2;

    // Line index (0 or 1) through (left + i * step, ys[i]) for i < count, in the panel's pixels; ys
    // must be finite.
    void setLine (const float* ys, int count, float left, float step, int index = 0);

    // Paints line 0 clipped to area. Leaves the context's colour opaque.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, float width);

    // Paints the first strokes.size() lines clipped to area, each with its stroke, later lines over
    // earlier ones. Leaves the context's colour opaque.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, std::initializer_list<Stroke> strokes);

    // Band alphas as the three strokes used them: 4 x width at 0x1F, 2 x width at 0x4C, the core.
    static float maskAlpha (float distance, float width, float coreAlpha);

private:
    struct Line
    {
        std::vector<float> samples;
        float left = 0.0f, step = 0.0f;
    };

    void buildMask();
    void paintLine (juce::Image::BitmapData& pixels, const Line& line, Stroke stroke, bool overOthers);

    Line lines[maxLines];
    std::vector<float> columnTop, columnBottom;   // per sub-column, with a margin on both sides
    std::vector<juce::PixelARGB> shades;          // the coloured pixel by distance, in sixteenths of a pixel
    std::vector<int> paintedFrom, paintedTo;      // per mask column: the rows written last time
    std::vector<float> offsetsSquared, verticalReach;
    juce::Image mask;
    juce::Rectangle<int> maskArea;
    std::vector<juce::Rectangle<int>> paintedStrips;   // what the lines reach, in the picture's pixels
    static constexpr int stripWidth = 32;
    Stroke maskStrokes[maxLines] {};
    size_t maskStrokeCount = 0;
    bool maskStale = true;
};

// The waveform through (left + i * step, ys[i]) with at most its lowest and highest point in each
// pixel column between the first and the last point, in the order they come.
juce::Path waveformAtColumns (const float* ys, int count, float left, float step);

// Draws an image unscaled with its top left corner at (x, y), only the part within the clip (and
// within the given part of the image). Drawn whole, JUCE first fits its clip to the image's full area,
// row by row: at a small repaint of a large panel that cost more than the pixels.
void drawImageWithinClip (juce::Graphics& g, const juce::Image& image, int x, int y,
                          juce::Rectangle<int> within = { 0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max() });
