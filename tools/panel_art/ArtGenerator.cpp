/*
 * Paints, from code alone, every bitmap the effect panels use, and a preview that puts them
 * together. For each layout in allLayouts, drawAllPanelArt paints the faceplate background first,
 * because the bottle pictures and the lit toggle face are cut from it; it then adds knob caps,
 * fader thumbs and the background itself, and finally two logo images. Each image becomes an
 * ArtFile named after its resource. describe turns a PanelLayout into a Scene of captions, control
 * bounds and plates. drawBackground paints that scene and findLayoutCollisions checks it, so the
 * painted positions and the checked ones come from the same numbers. drawPanelPreview finds images
 * by file name and draws the controls at their parameter defaults.
 */
#include "tools/panel_art/ArtGenerator.h"

#include "engines/EngineParameters.h"
#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

#include <cmath>

namespace
{
using juce::Colour;
using Rectf = juce::Rectangle<float>;
using Pointf = juce::Point<float>;

// Multiplying by this turns degrees into radians (π / 180), so 27.0f * degrees is one tick step of
// a knob well.
constexpr float degrees = 0.017453292f;

// The order here is the order in which drawAllPanelArt emits each effect's files.
const PanelLayout* const allLayouts[] { &wistrelPanelLayout, &zelvikPanelLayout, &gorvelPanelLayout };

// The table is chosen by comparing effectId with two ids. Any other id, including an unknown one,
// gets the Wistrel table.
const ParamSpecTable& specsFor (const PanelLayout& layout)
{
    const juce::String id (layout.effectId);
    if (id == "zelvik")
        return ZelvikEngine::getParamSpecs();
    if (id == "gorvel")
        return GorvelEngine::getParamSpecs();
    return WistrelEngine::getParamSpecs();
}

const ParamSpec& specFor (const PanelLayout& layout, const char* paramId)
{
    const auto& table = specsFor (layout);
    // In builds without assertions a negative row is clamped to 0, so a missing id silently takes
    // the first parameter's spec instead of indexing out of range.
    const int row = findParamRow (table, paramId);
    jassert (row >= 0);
    return table[(size_t) juce::jmax (0, row)];
}

// Captions are the spec names in capitals. Renaming a parameter therefore changes the painted
// caption, its measured box and the collision report.
juce::String captionFor (const PanelLayout& layout, const char* paramId)
{
    return juce::String (specFor (layout, paramId).name).toUpperCase();
}

float defaultProportion (const PanelLayout& layout, const char* paramId)
{
    const auto& spec = specFor (layout, paramId);
    // The default goes through the same range object that makes the parameter, so the result is
    // the normalised 0..1 position the controls and drawPanelPreview place at.
    return makeParamRange (spec).convertTo0to1 (spec.defaultValue);
}

// "g_k_mix_png" is the file "g_k_mix.png".
juce::String fileNameOf (const char* resourceName)
{
    const juce::String name (resourceName);
    const int dot = name.lastIndexOfChar ('_');
    // Only the last underscore becomes a dot, so any earlier underscores stay in the file name.
    return name.substring (0, dot) + "." + name.substring (dot + 1);
}

// Three times the knob size, rounded up to an even number of pixels.
int knobImageSide (float size)
{
    // The tiny subtraction keeps a product that is whole up to rounding, such as 3 × 40 = 120,
    // from being pushed up to 121. An odd result then gains one pixel: size 40.2 gives 120.6, ceil
    // 121, side 122. The side is even so that drawKnob's centre, side / 2, lands on a whole pixel.
    const int side = (int) std::ceil (3.0 * (double) size - 1.0e-4);
    return side + (side & 1);
}

juce::Font labelFont (float height)
{
    // describe measures caption widths with this font and drawCaption draws with it, so the boxes
    // match the text only while both keep using labelFont at the same height and kerning.
    return juce::Font ("DejaVu Sans Condensed", height, juce::Font::bold).withExtraKerningFactor (0.04f);
}

juce::Font titleFont (float height)
{
    return juce::Font ("DejaVu Sans", height, juce::Font::bold).withExtraKerningFactor (0.12f);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

Pointf onCircle (Pointf centre, float radius, float angle)
{
    // Angle 0 points straight up and positive angles turn clockwise on screen, because y grows
    // downward. For example, radius 10 at 90 degrees lands 10 px right of the centre at the same
    // height.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

//==============================================================================
// The effect's palette turned into the materials of its faceplate.
struct Theme
{
    // face, plate, well and meterFace come from the light palette colour; band, ink and the bezel
    // from the dark one; accent is used as it stands. A mix of light and accent tints the plates.
    Colour face, faceLow, plate, band, bandLow, ink, inkSoft, engrave, accent, well, screenBezel, meterFace;
};

Theme themeFor (const PanelLayout& layout)
{
    // Only three palette colours feed every material, so changing one of them shifts several
    // surfaces at once.
    const auto& c = layout.colours;
    Theme t;
    t.face = c.light;
    t.faceLow = c.light.darker (0.12f);
    t.plate = c.light.darker (0.06f).interpolatedWith (c.accent, 0.05f);
    t.band = c.dark.brighter (0.25f);
    t.bandLow = c.dark;
    t.ink = c.dark;
    t.inkSoft = c.dark.withAlpha (0.72f);
    t.engrave = c.light.brighter (0.4f);
    t.accent = c.accent;
    t.well = c.light.darker (0.35f).interpolatedWith (c.dark, 0.15f);
    t.screenBezel = c.dark.darker (0.4f);
    t.meterFace = c.light.brighter (0.55f);
    return t;
}

juce::String effectTitle (const PanelLayout& layout)
{
    // For example, effectId "zelvik" gives "ZELVIK FX".
    return juce::String (layout.effectId).toUpperCase() + " FX";
}

juce::String effectSubtitle (const PanelLayout& layout)
{
    const juce::String id (layout.effectId);
    // Any id other than the two tested gets the third subtitle.
    if (id == "zelvik")
        return juce::String::fromUTF8 (u8"SQUASH \u00B7 DRIVE \u00B7 SUB");
    if (id == "gorvel")
        return juce::String::fromUTF8 (u8"BOTTLE RESONANCE \u00B7 ECHO");
    return juce::String::fromUTF8 (u8"FILTER \u00B7 WARP \u00B7 FEEDBACK");
}

juce::String needleCaption (const PanelLayout& layout, const NeedleEntry& needle)
{
    // Sources 0 and below read IN and source 1 reads OUT. Every higher source reads GAIN on the
    // zelvik panel and BOTTLE on any other.
    if (needle.source <= 0)
        return "IN";
    if (needle.source == 1)
        return "OUT";
    return juce::String (layout.effectId) == "zelvik" ? "GAIN" : "BOTTLE";
}

std::vector<juce::String> sectionTitles (const PanelLayout& layout)
{
    // Each list holds four titles because describe has centres and tops for exactly four headings,
    // matched by index. The fourth heading sits lower, over the bottom-left plate.
    const juce::String id (layout.effectId);
    auto utf8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    if (id == "zelvik")
        return { utf8 (u8"SQUASH \u00B7 FILTER"), "MODULATION", utf8 (u8"ZELVIK \u00B7 PUNCH"), "CHARACTER" };
    if (id == "gorvel")
        return { "BOTTLE", "MODULATION", utf8 (u8"SUB \u00B7 DRIVE \u00B7 GLASS"), utf8 (u8"CORK \u00B7 LIQUID \u00B7 ECHO") };
    return { "FILTER", "MODULATION", utf8 (u8"SQUEAK \u00B7 FEEDBACK"), "CHARACTER" };
}

//==============================================================================
// Everything the background paints, with its bounds: drawn from here and checked for overlaps.
struct Caption
{
    // text is what gets drawn; box is both where it is drawn and what the collision check uses.
    juce::String text;
    Rectf box;
    // The font height in pixels. For section headings the box is wider than the text, because it
    // also covers the engraved rules drawn beside it.
    float height;
    bool onBand;   // light ink on the dark header band
    // A section caption is drawn by drawCaption as a heading with rules, and onBand is then
    // ignored.
    bool section = false;
};

struct Item
{
    // Used only to name the control in collision messages.
    juce::String name;
    Rectf bounds;
};

struct Scene
{
    // Plates are the raised panels drawn by drawPlate. Captions may sit on them, but describe and
    // the checker treat a caption that crosses a plate's border as a fault in the layout.
    std::vector<Caption> captions;
    std::vector<Item> controls;
    std::vector<Rectf> plates;
};

// The header band runs from y 0 down to here. Knobs whose centres lie above this line get light
// captions, and the face gradient and grain start below it.
constexpr float bandHeight = 232.0f;
// A caption slid along a plate ends this far inside the plate's left or right edge.
constexpr float captionPlateMargin = 12.0f;

// This is the outer radius of the major ticks in drawKnobWell, so a knob's control bounds enclose
// its whole tick ring.
float knobRing (float size) { return 1.34f * size; }

Caption captionBelow (const juce::String& text, float centreX, float top, float height, bool onBand)
{
    // The 4 px added to the measured width leaves slack for rounding. For example, 60 px of text
    // centred at x 500 gives a box from x 468 that is 64 px wide.
    const float w = textWidth (labelFont (height), text) + 4.0f;
    return { text, { centreX - w / 2.0f, top, w, height }, height, onBand };
}

Scene describe (const PanelLayout& layout)
{
    // All coordinates are design pixels of the background image, and every layout shares the same
    // plate and heading positions.
    Scene scene;
    auto rectOf = [] (juce::Rectangle<int> r) { return r.toFloat(); };

    scene.plates = { { 90, 350, 800, 600 }, { 935, 690, 820, 225 }, { 1785, 350, 835, 565 },
                     { 90, 1085, 1200, 290 }, { 1320, 940, 300, 435 }, { 2365, 960, 255, 350 } };
    const auto titles = sectionTitles (layout);
    const float titleCentres[] { 490.0f, 1350.0f, 2202.0f, 690.0f };
    const float titleTops[] { 296.0f, 296.0f, 296.0f, 1036.0f };
    for (size_t i = 0; i < titles.size(); ++i)
    {
        // The heading's box is its text width at the wider kerning plus 140 px on each side.
        // drawCaption puts each rule 20 px past the text and makes it 120 px long, so the box
        // reaches exactly to the rules' outer ends.
        const float w = textWidth (labelFont (30.0f).withExtraKerningFactor (0.18f), titles[i]) + 2.0f * 140.0f;
        Caption caption { titles[i], { titleCentres[i] - w / 2.0f, titleTops[i], w, 30.0f }, 30.0f, false };
        caption.section = true;
        scene.captions.push_back (caption);
    }

    for (int i = 0; i < layout.knobCount; ++i)
    {
        const auto& k = layout.knobs[i];
        const float ring = knobRing (k.size);
        // The bounds are a square of side 2 × 1.34 × size around the knob centre.
        scene.controls.push_back ({ juce::String ("knob ") + k.paramId, { k.x - ring, k.y - ring, 2 * ring, 2 * ring } });
        const bool band = k.y < bandHeight;
        // Knobs smaller than 30 px get 19 px captions. Larger ones get 0.3 × size + 8, held to
        // 22..30: size 50 gives 23, and size 80 gives 32, which is limited to 30. The caption's
        // top is 4 px below the tick ring, so it never meets its own knob's bounds.
        const float h = k.size < 30.0f ? 19.0f : juce::jlimit (22.0f, 30.0f, 0.3f * k.size + 8.0f);
        scene.captions.push_back (captionBelow (captionFor (layout, k.paramId), k.x, k.y + ring + 4.0f, h, band));
    }

    for (int i = 0; i < layout.bottleCount; ++i)
    {
        const auto& b = layout.bottles[i];
        const Rectf r ((float) b.x, (float) b.y, (float) b.w, (float) b.h);
        scene.controls.push_back ({ juce::String ("bottle ") + b.paramId, r });
        scene.captions.push_back (captionBelow (captionFor (layout, b.paramId), r.getCentreX(), r.getBottom() + 6.0f, 22.0f, false));
    }

    for (int i = 0; i < layout.toggleCount; ++i)
    {
        const auto& t = layout.toggles[i];
        const Rectf r ((float) t.x, (float) t.y, (float) t.w, (float) t.h);
        scene.controls.push_back ({ juce::String ("toggle ") + t.paramId, r });
        // Type 1 toggles are the bat-handle switches drawn by drawSwitch. Their captions go 6 px
        // under them, as bottle captions do.
        if (t.type == 1)
        {
            scene.captions.push_back (captionBelow (captionFor (layout, t.paramId), r.getCentreX(), r.getBottom() + 6.0f, 22.0f, false));
            continue;
        }
        // Beside the round button: below it there is no room between the neighbouring captions.
        const auto text = captionFor (layout, t.paramId);
        const float w = textWidth (labelFont (20.0f), text) + 4.0f;
        // A 20 px caption starts 10 px right of the button's edge and is centred on the button's
        // middle row.
        scene.captions.push_back ({ text, { r.getRight() + 10.0f, r.getCentreY() - 10.0f, w, 20.0f }, 20.0f, false });
    }

    for (int i = 0; i < layout.needleCount; ++i)
    {
        const auto& n = layout.needles[i];
        // L is the needle length. The meter box spans 1.1 L to each side of the pivot and from 1.1
        // L above it to 0.1 L below. drawMeterFace repeats these factors, so both must change
        // together.
        const float L = std::hypot (n.tipX - n.pivotX, n.tipY - n.pivotY);
        scene.controls.push_back ({ "meter " + juce::String (i), { n.pivotX - 1.1f * L, n.pivotY - 1.1f * L, 2.2f * L, 1.2f * L } });
    }

    // The 14 px matches the bezel margin that drawBackground gives these two screens, so the
    // checked bounds include the painted bezel. The ladder's 8 px matches its own bezel in the
    // same way.
    scene.controls.push_back ({ "scope", rectOf (layout.scopeRect).expanded (14.0f) });
    scene.controls.push_back ({ "snapshot", rectOf (layout.snapshotRect).expanded (14.0f) });
    // A zero-width ladderRect means the layout has no level ladder, so neither a bezel nor a LEVEL
    // caption is added.
    if (layout.ladderRect.getWidth() > 0)
    {
        const auto ladder = rectOf (layout.ladderRect);
        scene.controls.push_back ({ "ladders", ladder.expanded (8.0f) });
        scene.captions.push_back (captionBelow ("LEVEL", ladder.getCentreX(), ladder.getBottom() + 12.0f, 20.0f, false));
    }

    const auto preset = rectOf (layout.presetBoxRect);
    scene.controls.push_back ({ "preset box", preset.expanded (5.0f) });
    // PRESET sits 112 px left of the preset box and is 98 px wide, which leaves a 14 px gap before
    // the box. It is drawn in light ink on the header band.
    scene.captions.push_back ({ "PRESET", { preset.getX() - 112.0f, preset.getY(), 98.0f, preset.getHeight() }, 24.0f, true });
    scene.controls.push_back ({ "bypass", rectOf (layout.bypassRect) });
    scene.controls.push_back ({ "title", rectOf (layout.infoRect) });

    const auto output = rectOf (layout.outputFaderRect);
    scene.controls.push_back ({ "output fader", output });
    scene.captions.push_back (captionBelow ("OUTPUT", output.getCentreX(), output.getBottom() + 4.0f, 20.0f, true));
    const auto ceiling = rectOf (layout.ceilingFaderRect);
    scene.controls.push_back ({ "ceiling fader", ceiling });
    // CEILING goes above its fader: 30 px above the top with a 21 px height, which leaves 9 px
    // between caption and fader.
    scene.captions.push_back (captionBelow ("CEILING", ceiling.getCentreX(), ceiling.getY() - 30.0f, 21.0f, false));

    const auto panic = rectOf (layout.panicRect);
    scene.controls.push_back ({ "panic", panic.expanded (4.0f) });
    scene.captions.push_back (captionBelow ("PANIC", panic.getCentreX(), panic.getBottom() + 8.0f, 18.0f, true));
    for (auto [rect, text] : { std::pair { layout.signalLedRect, "SIG" }, std::pair { layout.clipLedRect, "CLIP" } })
    {
        const auto led = rectOf (rect);
        scene.controls.push_back ({ juce::String ("led ") + text, led.expanded (4.0f) });
        // Each LED caption is 36 px wide and ends 6 px left of the LED. Its 15 px font is centred
        // in a box as tall as the LED.
        scene.captions.push_back ({ text, { led.getX() - 42.0f, led.getY(), 36.0f, led.getHeight() }, 15.0f, true });
    }

    // A caption wider than the room beside a plate's edge slides along it, to stay clear of the border.
    for (auto& caption : scene.captions)
        for (const auto& plate : scene.plates)
            if (plate.intersects (caption.box) && ! plate.contains (caption.box))
            {
                const auto inside = plate.reduced (captionPlateMargin, 0.0f);
                if (caption.box.getX() < inside.getX())
                    caption.box.setX (inside.getX());
                else if (caption.box.getRight() > inside.getRight())
                    caption.box.setX (inside.getRight() - caption.box.getWidth());
            }
    return scene;
}

//==============================================================================
void fillNoise (juce::Graphics& g, Rectf area, juce::Random& random, int lines, float alpha)
{
    // Fine horizontal grain, as on brushed aluminium; seeded, so every run paints the same.
    for (int i = 0; i < lines; ++i)
    {
        // Each stroke is 1 px high and 80 to 580 px long, white or black, with alpha between 0.4
        // and 1.4 times the given alpha. drawBackground shares one Random between its two calls,
        // so adding, removing or reordering any draw changes every stroke that follows.
        const float y = area.getY() + random.nextFloat() * area.getHeight();
        const float x = area.getX() + random.nextFloat() * area.getWidth();
        const float len = 80.0f + random.nextFloat() * 500.0f;
        g.setColour ((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (alpha * (0.4f + random.nextFloat())));
        g.fillRect (x, y, len, 1.0f);
    }
}

void drawScrew (juce::Graphics& g, Pointf c, float r, const Theme& t)
{
    // The light corner is up and to the left and the dark corner down and to the right. The slot
    // is filled with the outline's half-alpha ink and turned 0.6 rad, about 34 degrees.
    g.setGradientFill (juce::ColourGradient (t.engrave, c.x - r * 0.5f, c.y - r * 0.5f, t.well.darker (0.3f), c.x + r, c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    g.setColour (t.ink.withAlpha (0.5f));
    g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 1.5f);
    juce::Path slot;
    slot.addRectangle (-r * 0.7f, -r * 0.12f, r * 1.4f, r * 0.24f);
    g.fillPath (slot, juce::AffineTransform::rotation (0.6f).translated (c.x, c.y));
}

void drawPlate (juce::Graphics& g, Rectf r, const Theme& t)
{
    // A soft shadow 4 px lower sits under a top-to-bottom gradient, followed by a light inner edge
    // and a dark outer outline, all at corner radius 22.
    g.setColour (juce::Colours::black.withAlpha (0.10f));
    g.fillRoundedRectangle (r.translated (0.0f, 4.0f), 22.0f);
    g.setGradientFill (juce::ColourGradient (t.plate.brighter (0.05f), r.getX(), r.getY(), t.plate.darker (0.04f), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 22.0f);
    g.setColour (t.engrave.withAlpha (0.7f));
    g.drawRoundedRectangle (r.reduced (1.5f), 21.0f, 1.5f);
    g.setColour (t.ink.withAlpha (0.22f));
    g.drawRoundedRectangle (r, 22.0f, 2.0f);
}

void drawKnobWell (juce::Graphics& g, const KnobEntry& k, const Theme& t)
{
    const Pointf c (k.x, k.y);
    // The well's radius is 1.08 × size. A disc inset 3 px inside it leaves a lit rim, because the
    // outer gradient runs from dark at the top to light at the bottom.
    const float r = 1.08f * k.size;
    g.setGradientFill (juce::ColourGradient (t.well.darker (0.25f), c.x, c.y - r, t.face.brighter (0.1f), c.x, c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    g.setColour (t.well.darker (0.1f));
    g.fillEllipse (c.x - r + 3, c.y - r + 3, 2 * r - 6, 2 * r - 6);

    const float width = juce::jmax (2.2f, 0.05f * k.size);
    // There are eleven ticks from -135 to +135 degrees, 27 degrees apart. Ticks 0, 5 and 10 (-135,
    // 0 and +135) are major: longer, 1.3 times as wide and in full ink. This ±135 degree travel is
    // the same one drawPanelPreview uses to turn the knobs.
    for (int i = 0; i <= 10; ++i)
    {
        const float angle = (-135.0f + 27.0f * (float) i) * degrees;
        const bool major = i == 0 || i == 5 || i == 10;
        const float inner = (major ? 1.19f : 1.22f) * k.size;
        const float outer = (major ? 1.34f : 1.30f) * k.size;
        g.setColour (major ? t.ink : t.inkSoft);
        g.drawLine (juce::Line<float> (onCircle (c, inner, angle), onCircle (c, outer, angle)), major ? width * 1.3f : width);
    }
}

void drawCaption (juce::Graphics& g, const Caption& caption, const Theme& t)
{
    if (caption.section)
    {
        // A section heading between two engraved rules.
        g.setFont (labelFont (caption.height).withExtraKerningFactor (0.18f));
        // The heading is redrawn in a box just 8 px wider than its text, centred where describe
        // put the wider box. For example, a 200 px heading centred at x 490 gets rules from 250 to
        // 370 and from 610 to 730; jmin chooses the left end of the left rule.
        const float w = textWidth (labelFont (caption.height).withExtraKerningFactor (0.18f), caption.text);
        const auto box = caption.box.withSizeKeepingCentre (w + 8.0f, caption.height);
        g.setColour (t.accent.darker (0.35f));
        g.drawText (caption.text, box, juce::Justification::centred, false);
        for (float side : { -1.0f, 1.0f })
        {
            const float x0 = box.getCentreX() + side * (w / 2.0f + 20.0f);
            g.fillRect (juce::jmin (x0, x0 + side * 120.0f), box.getCentreY() - 1.0f, 120.0f, 2.0f);
        }
        return;
    }
    // Band captions are a single light line of text. Every other caption is drawn twice: a light
    // copy 1.5 px lower, then dark ink over it.
    g.setFont (labelFont (caption.height));
    if (caption.onBand)
    {
        g.setColour (t.engrave.withAlpha (0.9f));
        g.drawText (caption.text, caption.box, juce::Justification::centred, false);
        return;
    }
    // Engraved: a light edge under dark ink.
    g.setColour (t.engrave.withAlpha (0.8f));
    g.drawText (caption.text, caption.box.translated (0.0f, 1.5f), juce::Justification::centred, false);
    g.setColour (t.ink);
    g.drawText (caption.text, caption.box, juce::Justification::centred, false);
}

void drawBezel (juce::Graphics& g, Rectf screen, float margin, float corner, const Theme& t)
{
    // The corner radius grows by the margin, so the bezel's rounding stays concentric with the
    // screen. A 2 px black ring directly around the screen separates the bezel from the glass that
    // the panel paints.
    const auto outer = screen.expanded (margin);
    g.setColour (juce::Colours::black.withAlpha (0.16f));
    g.fillRoundedRectangle (outer.translated (0.0f, 5.0f), corner + margin);
    g.setGradientFill (juce::ColourGradient (t.screenBezel.brighter (0.3f), outer.getX(), outer.getY(), t.screenBezel.darker (0.3f), outer.getX(), outer.getBottom(), false));
    g.fillRoundedRectangle (outer, corner + margin);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (screen.expanded (2.0f), corner);
}

float meterAngle (float dB)
{
    // The mapping is linear at 98 / 23, about 4.26 degrees per dB, with -20 dB at -50 degrees. For
    // example, -10 dB gives 10 × 98 / 23 − 50 ≈ -7.4 degrees.
    return ((dB + 20.0f) * 98.0f / 23.0f - 50.0f) * degrees;
}

void drawMeterFace (juce::Graphics& g, const PanelLayout& layout, const NeedleEntry& n, const Theme& t)
{
    const Pointf pivot (n.pivotX, n.pivotY);
    const float L = std::hypot (n.tipX - n.pivotX, n.tipY - n.pivotY);
    // This box uses the same factors as the meter's bounds in describe.
    const Rectf box (n.pivotX - 1.1f * L, n.pivotY - 1.1f * L, 2.2f * L, 1.2f * L);

    drawBezel (g, box, 7.0f, 10.0f, t);
    // The radial gradient is lightest a little above the face's centre and darkens toward the
    // bottom-left corner.
    g.setGradientFill (juce::ColourGradient (t.meterFace, box.getCentreX(), box.getY() + 0.3f * box.getHeight(),
                                             t.meterFace.darker (0.12f), box.getX(), box.getBottom(), true));
    g.fillRoundedRectangle (box, 10.0f);

    // Scale: -20 dB at 50 degrees left, 0 dB at 35.2 right, +3 dB at 48 right.
    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, 0.92f * L, 0.92f * L, 0.0f, meterAngle (-20.0f), meterAngle (0.0f), true);
    g.setColour (t.ink);
    g.strokePath (arc, juce::PathStrokeType (juce::jmax (1.6f, 0.022f * L)));
    juce::Path red;
    red.addCentredArc (pivot.x, pivot.y, 0.93f * L, 0.93f * L, 0.0f, meterAngle (0.0f), meterAngle (3.0f), true);
    g.setColour (Colour (0xFFD8352E));
    g.strokePath (red, juce::PathStrokeType (0.06f * L));

    // Marks above 0 dB are red. Only -20, -10, -5, 0 and +3 get longer ticks, out to 1.04 L, and a
    // number at 0.78 L from the pivot.
    const float marks[] { -20.0f, -15.0f, -10.0f, -7.0f, -5.0f, -3.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f };
    for (float dB : marks)
    {
        const bool labelled = dB == -20.0f || dB == -10.0f || dB == -5.0f || dB == 0.0f || dB == 3.0f;
        const float a = meterAngle (dB);
        g.setColour (dB > 0.0f ? Colour (0xFFC02A25) : t.ink);
        g.drawLine (juce::Line<float> (onCircle (pivot, 0.92f * L, a), onCircle (pivot, (labelled ? 1.04f : 1.0f) * L, a)),
                    labelled ? 0.025f * L : 0.016f * L);
        if (labelled)
        {
            const auto at = onCircle (pivot, 0.78f * L, a);
            // Every mark is a whole number of dB, so the int cast loses nothing; positive marks
            // get a "+".
            const juce::String text = dB > 0.0f ? "+" + juce::String ((int) dB) : juce::String ((int) dB);
            g.setFont (labelFont (0.13f * L));
            g.drawText (text, Rectf (at.x - 0.2f * L, at.y - 0.08f * L, 0.4f * L, 0.16f * L), juce::Justification::centred, false);
        }
    }

    g.setColour (t.inkSoft);
    g.setFont (labelFont (0.15f * L));
    // The needle's caption sits above the pivot, between it and the number ring.
    g.drawText (needleCaption (layout, n), Rectf (pivot.x - 0.5f * L, pivot.y - 0.4f * L, L, 0.18f * L), juce::Justification::centred, false);
    g.setColour (t.ink);
    g.fillEllipse (pivot.x - 0.12f * L, pivot.y - 0.12f * L, 0.24f * L, 0.24f * L);
    g.setColour (juce::Colours::black.withAlpha (0.06f));
    // The last fill darkens the top 30 % of the face, inset so the bezel's rounding stays clear.
    g.fillRoundedRectangle (box.withHeight (0.3f * box.getHeight()).reduced (4.0f, 3.0f), 8.0f);
}

void drawSwitchPlate (juce::Graphics& g, Rectf r, const Theme& t)
{
    g.setGradientFill (juce::ColourGradient (t.band.brighter (0.15f), r.getX(), r.getY(), t.bandLow, r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r.reduced (2.0f), 8.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (r.reduced (2.0f), 8.0f, 1.5f);
}

// The bat-handle switch of the first toggle row; up with a lit slot when on.
void drawSwitch (juce::Graphics& g, Rectf r, bool on, const Theme& t)
{
    drawSwitchPlate (g, r, t);
    // The slot is 34 % of the width and 60 % of the height, centred.
    const auto slot = Rectf (r.getCentreX() - 0.17f * r.getWidth(), r.getY() + 0.2f * r.getHeight(), 0.34f * r.getWidth(), 0.6f * r.getHeight());
    g.setColour (on ? t.accent.brighter (0.3f) : Colour (0xFF0D0A0A));
    g.fillRoundedRectangle (slot, slot.getWidth() / 2.0f);
    const float ballR = 0.2f * r.getWidth();
    const Pointf pivot (r.getCentreX(), r.getCentreY());
    // The lever runs from the centre to a ball 20 % below the top when on, or 20 % above the
    // bottom when off. drawBackground paints the off state, and drawToggleFace paints the on state
    // as a separate picture.
    const Pointf ball (pivot.x, on ? r.getY() + 0.2f * r.getHeight() : r.getBottom() - 0.2f * r.getHeight());
    g.setColour (Colour (0xFF7A7672));
    g.drawLine (juce::Line<float> (pivot, ball), 0.16f * r.getWidth());
    g.setGradientFill (juce::ColourGradient (Colour (0xFFF4F1EC), ball.x - ballR * 0.4f, ball.y - ballR * 0.4f, Colour (0xFF8A8580), ball.x + ballR, ball.y + ballR, true));
    g.fillEllipse (ball.x - ballR, ball.y - ballR, 2 * ballR, 2 * ballR);
    g.setColour (on ? t.accent.brighter (0.6f) : t.inkSoft.withAlpha (0.9f));
    // The small lamp 5 px below the top edge takes the accent colour only when the switch is on.
    g.fillEllipse (r.getCentreX() - 3.0f, r.getY() + 5.0f, 6.0f, 6.0f);
}

void drawRoundButton (juce::Graphics& g, Rectf r, Colour cap, const Theme& t)
{
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillEllipse (r.translated (0.0f, 3.0f));
    // The chrome ring's gradient runs diagonally. The cap, inset by 14 % of the width on each
    // side, carries the given colour, lighter at the top and darker at the bottom.
    g.setGradientFill (juce::ColourGradient (Colour (0xFFE4E0DA), r.getX(), r.getY(), Colour (0xFF5E5A56), r.getRight(), r.getBottom(), false));
    g.fillEllipse (r);
    const auto inner = r.reduced (0.14f * r.getWidth());
    g.setGradientFill (juce::ColourGradient (cap.brighter (0.3f), inner.getCentreX(), inner.getY(), cap.darker (0.4f), inner.getCentreX(), inner.getBottom(), false));
    g.fillEllipse (inner);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawEllipse (inner, 1.2f);
    juce::ignoreUnused (t);
}

void drawFaderTrack (juce::Graphics& g, Rectf r, bool vertical, float thumbLength, int ticks, float zeroAt, const Theme& t)
{
    // Travel excludes one thumb length, so tick p = 0 and p = 1 fall where the thumb's centre
    // stops. The slot reaches 6 px beyond both ends.
    const float travel0 = thumbLength / 2.0f;
    const float length = (vertical ? r.getHeight() : r.getWidth()) - thumbLength;
    const auto slot = vertical ? Rectf (r.getCentreX() - 6.0f, r.getY() + travel0 - 6.0f, 12.0f, length + 12.0f)
                               : Rectf (r.getX() + travel0 - 6.0f, r.getCentreY() - 6.0f, length + 12.0f, 12.0f);
    for (int i = 0; i <= ticks; ++i)
    {
        // Ticks are at i / ticks. The tick nearest zeroAt gets the accent colour. The output fader
        // has 16 steps of 3 dB over -36..+12, so its zero is step 12 (12 / 16 = 0.75). The ceiling
        // fader has 8 steps over -24..0, with zero at the top.
        const float p = (float) i / (float) ticks;
        const bool major = i == 0 || i == ticks || std::abs (p - zeroAt) < 1.0e-4f;
        g.setColour (std::abs (p - zeroAt) < 1.0e-4f ? t.accent : t.engrave.withAlpha (0.55f));
        const float len = major ? 0.4f : 0.26f;
        if (vertical)
        {
            // Vertical tracks count p upward from the bottom; horizontal tracks count it rightward
            // from the left. Ticks are drawn in from both edges, and the slot painted afterwards
            // lies over their middle.
            const float y = r.getBottom() - travel0 - p * length;
            g.fillRect (r.getX(), y - 1.0f, len * r.getWidth(), 2.0f);
            g.fillRect (r.getRight() - len * r.getWidth(), y - 1.0f, len * r.getWidth(), 2.0f);
        }
        else
        {
            const float x = r.getX() + travel0 + p * length;
            g.fillRect (x - 1.0f, r.getY(), 2.0f, len * r.getHeight());
            g.fillRect (x - 1.0f, r.getBottom() - len * r.getHeight(), 2.0f, len * r.getHeight());
        }
    }
    g.setColour (Colour (0xFF0B0808));
    g.fillRoundedRectangle (slot, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (slot.expanded (1.0f), 7.0f, 1.2f);
}

juce::Image drawBackground (const PanelLayout& layout)
{
    const auto t = themeFor (layout);
    const auto scene = describe (layout);
    const float W = (float) layout.designWidth, H = (float) layout.designHeight;
    // An RGB image has no alpha, so the background and the crops taken from it are opaque.
    juce::Image image (juce::Image::RGB, layout.designWidth, layout.designHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Adding the effect id's hash gives each effect its own grain while keeping that grain the
    // same from run to run.
    juce::Random random (0x5eed + (juce::int64) juce::String (layout.effectId).hashCode());

    // Faceplate and header band.
    g.setGradientFill (juce::ColourGradient (t.face.brighter (0.06f), 0, bandHeight, t.faceLow, 0, H, false));
    g.fillRect (0.0f, 0.0f, W, H);
    fillNoise (g, { 0, bandHeight, W, H - bandHeight }, random, 2500, 0.035f);
    g.setGradientFill (juce::ColourGradient (t.band, 0, 0, t.bandLow, 0, bandHeight, false));
    g.fillRect (0.0f, 0.0f, W, bandHeight);
    fillNoise (g, { 0, 0, W, bandHeight }, random, 600, 0.03f);
    g.setColour (t.accent);
    g.fillRect (0.0f, bandHeight, W, 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.fillRect (0.0f, bandHeight + 5.0f, W, 4.0f);

    // Painting order sets the layering: plates, screws, bezels, meters, wells, niches, switches,
    // fader tracks and header controls come first, then the title, and captions last so that text
    // lies over everything.
    for (auto plate : scene.plates)
        drawPlate (g, plate, t);
    // The screws are 34 px in from each corner.
    for (auto c : { Pointf (34, 34), Pointf (W - 34, 34), Pointf (34, H - 34), Pointf (W - 34, H - 34) })
        drawScrew (g, c, 11.0f, t);

    // Screens: the panel paints the glass, the background the bezels.
    drawBezel (g, layout.scopeRect.toFloat(), 14.0f, 18.0f, t);
    // The corner radii 18 and 42 are the same ones drawPanelPreview gives the screen glass.
    drawBezel (g, layout.snapshotRect.toFloat(), 14.0f, 42.0f, t);
    if (layout.ladderRect.getWidth() > 0)
        drawBezel (g, layout.ladderRect.toFloat(), 8.0f, 8.0f, t);
    for (int i = 0; i < layout.needleCount; ++i)
        drawMeterFace (g, layout, layout.needles[i], t);

    for (int i = 0; i < layout.knobCount; ++i)
        drawKnobWell (g, layout.knobs[i], t);

    for (int i = 0; i < layout.bottleCount; ++i)
    {
        const auto& b = layout.bottles[i];
        const Rectf r ((float) b.x, (float) b.y, (float) b.w, (float) b.h);
        const auto niche = r.expanded (10.0f, 8.0f);
        g.setGradientFill (juce::ColourGradient (t.well.darker (0.2f), niche.getX(), niche.getY(), t.well.brighter (0.15f), niche.getX(), niche.getBottom(), false));
        g.fillRoundedRectangle (niche, 16.0f);
        g.setColour (juce::Colours::black.withAlpha (0.2f));
        g.drawRoundedRectangle (niche, 16.0f, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.fillEllipse (r.getX() + 0.12f * r.getWidth(), r.getBottom() - 12.0f, 0.76f * r.getWidth(), 14.0f);
    }

    for (int i = 0; i < layout.toggleCount; ++i)
    {
        const auto& e = layout.toggles[i];
        const Rectf r ((float) e.x, (float) e.y, (float) e.w, (float) e.h);
        if (e.type == 1)
            drawSwitch (g, r, false, t);
        else
            drawRoundButton (g, r.reduced (1.0f), t.ink.interpolatedWith (t.accent, 0.25f), t);
    }

    // Faders: output -36..+12 dB (0 dB at 0.75), ceiling -24..0 dB.
    drawFaderTrack (g, layout.outputFaderRect.toFloat(), false, 49.0f, 16, 0.75f, t);
    drawFaderTrack (g, layout.ceilingFaderRect.toFloat(), true, 103.0f, 8, 1.0f, t);
    {
        const auto c = layout.ceilingFaderRect.toFloat();
        g.setFont (labelFont (17.0f));
        g.setColour (t.inkSoft);
        // 51.5 is half of the 103 px thumb, so "0" and "-24" line up with the top and bottom
        // ticks; 9 is half of the 18 px text height.
        g.drawText ("0", Rectf (c.getX() - 34.0f, c.getY() + 51.5f - 9.0f, 30.0f, 18.0f), juce::Justification::centredRight, false);
        g.drawText ("-24", Rectf (c.getX() - 44.0f, c.getBottom() - 51.5f - 9.0f, 40.0f, 18.0f), juce::Justification::centredRight, false);
    }

    // Header controls at rest.
    {
        const auto preset = layout.presetBoxRect.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (preset.expanded (5.0f), 14.0f);

        const auto bypass = layout.bypassRect.toFloat().reduced (2.0f);
        g.setColour (t.bandLow.darker (0.3f));
        // Corner radius and font size scale with the bypass height, at 0.22 and 0.55 of it.
        g.fillRoundedRectangle (bypass, 0.22f * (float) layout.bypassRect.getHeight());
        g.setColour (t.engrave.withAlpha (0.35f));
        g.drawRoundedRectangle (bypass, 0.22f * (float) layout.bypassRect.getHeight(), 2.0f);
        g.setColour (t.engrave.withAlpha (0.55f));
        g.setFont (makeBoldFont (0.55f * (float) layout.bypassRect.getHeight()));
        g.drawText ("BYPASS", layout.bypassRect.toFloat(), juce::Justification::centred, true);

        drawRoundButton (g, layout.panicRect.toFloat(), Colour (0xFF8E2320), t);
        // Both LEDs are painted in dark tints inside a grey 4 px ring.
        for (auto [rect, tint] : { std::pair { layout.signalLedRect, Colour (0xFF1E3A1C) }, std::pair { layout.clipLedRect, Colour (0xFF4A1414) } })
        {
            const auto led = rect.toFloat();
            g.setColour (Colour (0xFF9A958F));
            g.fillEllipse (led.expanded (4.0f));
            g.setColour (tint);
            g.fillEllipse (led);
        }
    }

    // The big title over the Info hotspot.
    {
        const auto info = layout.infoRect.toFloat();
        const auto title = effectTitle (layout);
        float h = 118.0f;
        // The title starts at 118 px and shrinks 2 px at a time until it fits the info area with
        // 20 px to spare on each side. The subtitle goes 8 px under it.
        while (textWidth (titleFont (h), title) > info.getWidth() - 40.0f)
            h -= 2.0f;
        const auto titleBox = Rectf (info.getX(), info.getY() + 12.0f, info.getWidth(), h);
        g.setFont (titleFont (h));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawText (title, titleBox.translated (0.0f, 4.0f), juce::Justification::centred, false);
        g.setColour (t.engrave);
        g.drawText (title, titleBox, juce::Justification::centred, false);
        g.setColour (t.accent);
        g.setFont (labelFont (34.0f).withExtraKerningFactor (0.2f));
        g.drawText (effectSubtitle (layout), Rectf (info.getX(), titleBox.getBottom() + 8.0f, info.getWidth(), 40.0f), juce::Justification::centred, false);
    }

    g.setColour (t.inkSoft);
    g.setFont (labelFont (16.0f).withExtraKerningFactor (0.12f));
    // This line has a fixed spot under the lower-right plate. It is not part of the scene, so
    // findLayoutCollisions does not check it.
    g.drawText ("VELLORAN AUDIO PRODUCTIONS", Rectf (2340.0f, 1322.0f, 305.0f, 22.0f), juce::Justification::centred, false);

    for (const auto& caption : scene.captions)
        drawCaption (g, caption, t);
    return image;
}

//==============================================================================
juce::Image drawKnob (const PanelLayout& layout, const KnobEntry& k)
{
    const auto t = themeFor (layout);
    // The image is about three times the knob size, with the knob drawn at radius 0.98 × size
    // around its centre. That leaves room for the rotations drawPanelPreview applies.
    const int side = knobImageSide (k.size);
    juce::Image image (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const Pointf c ((float) side / 2.0f, (float) side / 2.0f);
    const float r = 0.98f * k.size;
    const juce::String effect (layout.effectId);

    // Skirt, cap and pointer colours depend on the effect. Any id other than the two tested takes
    // the third set.
    Colour skirt, capTop, capBottom, pointer;
    if (effect == "zelvik")
    {
        skirt = t.ink.brighter (0.1f);
        capTop = t.accent.brighter (0.35f);
        capBottom = t.accent.darker (0.35f);
        pointer = t.engrave;
    }
    else if (effect == "gorvel")
    {
        skirt = Colour (0xFF3A2A20);
        capTop = Colour (0xFFD9B48A);
        capBottom = Colour (0xFF9C7450);
        pointer = t.ink;
    }
    else
    {
        skirt = t.ink;
        capTop = t.face.brighter (0.35f);
        capBottom = t.face.darker (0.2f);
        pointer = t.accent.darker (0.2f);
    }

    // Knurled skirt: its ridges show the turn.
    g.setColour (skirt);
    g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    // There are at least 18 ridges, otherwise 0.6 per pixel of knob size: size 40 gives 24.
    const int ridges = juce::jmax (18, (int) (k.size * 0.6f));
    for (int i = 0; i < ridges; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
        g.setColour (skirt.brighter (0.5f).withAlpha (0.55f));
        g.drawLine (juce::Line<float> (onCircle (c, 0.84f * r, a), onCircle (c, 0.985f * r, a)), juce::jmax (1.0f, 0.02f * r));
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (c.x - r + 0.5f, c.y - r + 0.5f, 2 * r - 1, 2 * r - 1, juce::jmax (1.0f, 0.025f * r));

    // Cap: lit evenly, so turning does not move its light.
    const float cr = 0.8f * r;
    // The radial gradient is centred on the cap and reaches its edge at radius cr. It is followed
    // by a dark rim and a faint light ring at 0.6 r.
    g.setGradientFill (juce::ColourGradient (capTop, c.x, c.y, capBottom, c.x + cr, c.y, true));
    g.fillEllipse (c.x - cr, c.y - cr, 2 * cr, 2 * cr);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawEllipse (c.x - cr, c.y - cr, 2 * cr, 2 * cr, juce::jmax (1.0f, 0.02f * r));
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawEllipse (c.x - 0.6f * r, c.y - 0.6f * r, 1.2f * r, 1.2f * r, juce::jmax (1.0f, 0.015f * r));

    if (effect == "gorvel")
    {
        // Knobs over 30 px use seed 71 and smaller ones seed 17, so all knobs in a size class get
        // the same speckle. There are 3 × size specks.
        juce::Random grain (k.size > 30.0f ? 71 : 17);
        for (int i = 0; i < (int) (k.size * 3.0f); ++i)
        {
            const float a = grain.nextFloat() * juce::MathConstants<float>::twoPi;
            // The square root of a uniform draw spreads the specks evenly over the disc's area
            // instead of bunching them at the centre. Their 0.74 r limit keeps them inside the
            // cap, which has radius 0.8 r.
            const float d = std::sqrt (grain.nextFloat()) * 0.74f * r;
            const float s = juce::jmax (0.8f, (0.01f + 0.02f * grain.nextFloat()) * r);
            g.setColour (Colour (0xFF5C3E26).withAlpha (0.25f + 0.3f * grain.nextFloat()));
            const auto p = onCircle (c, d, a);
            g.fillEllipse (p.x - s, p.y - s, 2 * s, 2 * s);
        }
    }

    // Pointer line from the middle to the rim, upright at half travel.
    g.setColour (pointer);
    // The pointer is drawn at angle 0 from 0.2 r to 0.62 r. drawPanelPreview rotates the whole
    // picture away from this position.
    g.drawLine (juce::Line<float> (onCircle (c, 0.2f * r, 0.0f), onCircle (c, 0.62f * r, 0.0f)), juce::jmax (1.5f, 0.07f * r));
    return image;
}

//==============================================================================
// The bottle's glass outline inside its picture; the liquid range sits between shoulder and floor.
juce::Path bottleShape (const BottleEntry& b, int index)
{
    // Coordinates are local to the bottle's picture: top and bottom are the liquid's level lines
    // minus b.y, and the walls stand 10 % of the width in from each side.
    const float w = (float) b.w, h = (float) b.h;
    const float top = b.levelTopY - (float) b.y, bottom = b.levelBottomY - (float) b.y;
    const float mx = 0.1f * w;
    const float cx = w / 2.0f;
    // The neck takes 26, 30, 34 or 38 % of the inner width as index goes through 0..3 modulo 4, so
    // neighbouring bottles differ. drawBottle's lip uses the same fraction.
    const float neck = (0.26f + 0.04f * (float) (index % 4)) * (w - 2 * mx);
    const float yTop = 0.035f * h;
    // The floor lies 4.5 % of the height below the lowest level, but at least 3.5 % above the
    // picture's bottom.
    const float floor = juce::jmin (h - 0.035f * h, bottom + 0.045f * h);
    // For example, with h = 300 and top = 90: yTop is 10.5, the neck ends at 90 − 18 = 72 (between
    // 40.5 and 90), and the shoulder at max(72 + 24, 90 + 30) = 120.
    const float neckEnd = juce::jlimit (yTop + 0.1f * h, top, top - 0.06f * h);
    const float shoulder = juce::jmax (neckEnd + 0.08f * h, top + 0.1f * h);
    const float corner = 0.12f * w;

    juce::Path p;
    p.startNewSubPath (cx - neck / 2, yTop);
    p.lineTo (cx - neck / 2, neckEnd);
    // Each shoulder is one cubic curve from the neck out to the wall; the second one mirrors it on
    // the right.
    p.cubicTo (cx - neck / 2, shoulder - 0.3f * (shoulder - neckEnd), mx, neckEnd + 0.4f * (shoulder - neckEnd), mx, shoulder);
    p.lineTo (mx, floor - corner);
    // The quadratic corners at the floor have a radius of 12 % of the width.
    p.quadraticTo (mx, floor, mx + corner, floor);
    p.lineTo (w - mx - corner, floor);
    p.quadraticTo (w - mx, floor, w - mx, floor - corner);
    p.lineTo (w - mx, shoulder);
    p.cubicTo (w - mx, neckEnd + 0.4f * (shoulder - neckEnd), cx + neck / 2, shoulder - 0.3f * (shoulder - neckEnd), cx + neck / 2, neckEnd);
    p.lineTo (cx + neck / 2, yTop);
    p.closeSubPath();
    return p;
}

juce::Image drawBottle (const BottleEntry& b, int index, const juce::Image& background, bool full)
{
    // The bottle sits on its own crop of the background. createCopy gives it separate pixels, so
    // painting the glass does not mark the shared background.
    auto image = background.getClippedImage ({ b.x, b.y, b.w, b.h }).createCopy().convertedToFormat (juce::Image::RGB);
    juce::Graphics g (image);
    const auto shape = bottleShape (b, index);
    const auto bounds = shape.getBounds();
    const float w = (float) b.w;

    // Glass body.
    g.setColour (Colour (0x30FFFFFF));
    g.fillPath (shape);
    g.setColour (b.colour.withAlpha (0.12f));
    g.fillPath (shape);

    if (full)
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path inner (shape);
        // The liquid is clipped to the glass shape shrunk to 90 % width and 97 % height around the
        // bottom centre, which leaves a band of bare glass along the walls and the neck. The full
        // picture is filled to the top; drawPanelPreview shows only the part under the level.
        inner.applyTransform (juce::AffineTransform::scale (0.9f, 0.97f, bounds.getCentreX(), bounds.getBottom()));
        g.reduceClipRegion (inner);
        g.setGradientFill (juce::ColourGradient (b.colour.brighter (0.2f), bounds.getX(), 0.0f, b.colour.darker (0.45f), bounds.getRight(), 0.0f, false));
        g.fillRect (bounds);
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0, bounds.getY(), juce::Colours::black.withAlpha (0.3f), 0, bounds.getBottom(), false));
        g.fillRect (bounds);
    }

    // Highlights and rim, above the liquid as on real glass.
    g.setColour (Colour (0x66FFFFFF));
    // Two highlight strips, a stronger one on the left and a weaker one on the right, are sized by
    // the shape's bounds so they follow the neck and floor.
    g.fillRoundedRectangle (bounds.getX() + 0.12f * w, bounds.getY() + 0.35f * bounds.getHeight(), 0.07f * w, 0.45f * bounds.getHeight(), 0.035f * w);
    g.setColour (Colour (0x22FFFFFF));
    g.fillRoundedRectangle (bounds.getRight() - 0.2f * w, bounds.getY() + 0.4f * bounds.getHeight(), 0.04f * w, 0.35f * bounds.getHeight(), 0.02f * w);
    g.setColour (Colour (0xAA2A2220));
    g.strokePath (shape, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved));
    g.setColour (Colour (0x55FFFFFF));
    g.strokePath (shape, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved), juce::AffineTransform::translation (1.0f, 1.0f));

    // Lip at the mouth.
    const auto mouthY = bounds.getY();
    // The neck's width in bottleShape is this fraction times 0.8 w, so the lip is 8 px wider than
    // the neck. It is centred on w / 2, starts 2 px above the mouth and is 9 px high.
    const float lipW = (0.26f + 0.04f * (float) (index % 4)) * 0.8f * w + 8.0f;
    g.setColour (Colour (0xFFB9B2A8));
    g.fillRoundedRectangle (w / 2.0f - lipW / 2.0f, mouthY - 2.0f, lipW, 9.0f, 3.0f);
    g.setColour (Colour (0x99000000));
    g.drawRoundedRectangle (w / 2.0f - lipW / 2.0f, mouthY - 2.0f, lipW, 9.0f, 3.0f, 1.0f);
    return image;
}

//==============================================================================
juce::Image drawThumb (const PanelLayout& layout, bool vertical)
{
    const auto t = themeFor (layout);
    // Horizontal thumbs are 49 × 88 and vertical ones 58 × 103. drawBackground's tracks and
    // drawPanelPreview's placement both rely on these lengths.
    const int w = vertical ? 58 : 49, h = vertical ? 103 : 88;
    juce::Image image (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const Rectf r (0.0f, 0.0f, (float) w, (float) h);
    g.setGradientFill (juce::ColourGradient (Colour (0xFF4A4542), 0, 0, Colour (0xFF1C1A19), 0, (float) h, false));
    g.fillRect (r);
    g.setGradientFill (juce::ColourGradient (Colour (0xFF6E6864), 0, 0, Colour (0xFF2C2927), (float) w, (float) h, false));
    g.fillRoundedRectangle (r.reduced (3.0f), 5.0f);
    // Grip ridges across the travel, a lit line on the value.
    for (int i = -3; i <= 3; ++i)
    {
        if (i == 0)
            continue;
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        if (vertical)
            g.fillRect (8.0f, (float) h / 2.0f + 11.0f * (float) i - 1.5f, (float) w - 16.0f, 3.0f);
        else
            g.fillRect ((float) w / 2.0f + 6.0f * (float) i - 1.0f, 10.0f, 2.0f, (float) h - 20.0f);
    }
    g.setColour (t.accent.brighter (0.3f));
    if (vertical)
        g.fillRect (4.0f, (float) h / 2.0f - 2.5f, (float) w - 8.0f, 5.0f);
    else
        g.fillRect ((float) w / 2.0f - 2.0f, 5.0f, 4.0f, (float) h - 10.0f);
    g.setColour (Colour (0x44FFFFFF));
    g.drawRect (r.reduced (1.0f), 1.0f);
    return image;
}

juce::Image drawToggleFace (const PanelLayout& layout, const juce::Image& background)
{
    // The crop and the switch come from the first toggle in the layout, painted in its on state
    // over that toggle's patch of the background.
    const auto& e = layout.toggles[0];
    auto image = background.getClippedImage ({ e.x, e.y, e.w, e.h }).createCopy().convertedToFormat (juce::Image::RGB);
    juce::Graphics g (image);
    drawSwitch (g, { 0.0f, 0.0f, (float) e.w, (float) e.h }, true, themeFor (layout));
    return image;
}

juce::Image drawLogo (int width, int height, bool onDark)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const float W = (float) width, H = (float) height;
    const Colour ink = onDark ? Colour (0xFFF3EEE7) : Colour (0xFF26232A);
    const Colour orange (0xFFF77F23);

    // Emblem: a ring with a V cut in, left of the word mark.
    const float d = 0.86f * H;
    const Rectf emblem (0.04f * H, (H - d) / 2.0f, d, d);
    g.setColour (orange);
    g.drawEllipse (emblem.reduced (0.04f * d), 0.08f * d);
    juce::Path v;
    v.startNewSubPath (emblem.getX() + 0.27f * d, emblem.getY() + 0.3f * d);
    v.lineTo (emblem.getCentreX(), emblem.getY() + 0.74f * d);
    v.lineTo (emblem.getRight() - 0.27f * d, emblem.getY() + 0.3f * d);
    g.strokePath (v, juce::PathStrokeType (0.1f * d, juce::PathStrokeType::mitered, juce::PathStrokeType::square));

    const float textX = emblem.getRight() + 0.12f * H;
    const Rectf textArea (textX, 0.0f, W - textX - 0.02f * W, H);
    float h = 0.5f * H;
    // The word mark starts at half the image height and shrinks 1 px at a time until it fits the
    // text area, stopping at 4 px. The subtitle below does the same from 0.17 of the height.
    while (textWidth (titleFont (h).withExtraKerningFactor (0.16f), "VELLORAN") > textArea.getWidth() && h > 4.0f)
        h -= 1.0f;
    g.setColour (ink);
    g.setFont (titleFont (h).withExtraKerningFactor (0.16f));
    g.drawText ("VELLORAN", Rectf (textX, 0.1f * H, textArea.getWidth(), 0.52f * H), juce::Justification::centredLeft, false);
    g.setColour (orange);
    // The accent rule under the word mark is 1.2 % of the height plus 1 px thick, so even a small
    // logo keeps at least a 1 px line.
    g.fillRect (textX, 0.67f * H, textArea.getWidth(), 0.012f * H + 1.0f);
    g.setColour (ink.withAlpha (0.85f));
    float sub = 0.17f * H;
    while (textWidth (labelFont (sub).withExtraKerningFactor (0.42f), "AUDIO PRODUCTIONS") > textArea.getWidth() && sub > 4.0f)
        sub -= 1.0f;
    g.setFont (labelFont (sub).withExtraKerningFactor (0.42f));
    g.drawText ("AUDIO PRODUCTIONS", Rectf (textX, 0.71f * H, textArea.getWidth(), 0.22f * H), juce::Justification::centredLeft, false);
    return image;
}

const juce::Image* findArt (const std::vector<ArtFile>& art, const char* resourceName)
{
    // The search is linear over every file and the first name that matches wins. The returned
    // pointer points into the vector, so it is valid only while the vector keeps its elements in
    // place. A null result makes the callers skip that piece.
    const auto name = fileNameOf (resourceName);
    for (const auto& file : art)
        if (file.fileName == name)
            return &file.image;
    return nullptr;
}
} // namespace

//==============================================================================
std::vector<ArtFile> drawAllPanelArt()
{
    // Per layout, the background is painted first and the pieces cut from it are added before it;
    // the background itself is the layout's last file.
    std::vector<ArtFile> art;
    for (const auto* layout : allLayouts)
    {
        auto background = drawBackground (*layout);
        for (int i = 0; i < layout->knobCount; ++i)
            art.push_back ({ fileNameOf (layout->knobs[i].image), drawKnob (*layout, layout->knobs[i]) });
        for (int i = 0; i < layout->bottleCount; ++i)
        {
            const auto& b = layout->bottles[i];
            art.push_back ({ fileNameOf (b.fullImage), drawBottle (b, i, background, true) });
            art.push_back ({ fileNameOf (b.emptyImage), drawBottle (b, i, background, false) });
        }
        for (int i = 0; i < layout->toggleCount; ++i)
            if (layout->toggles[i].onImage != nullptr)
                art.push_back ({ fileNameOf (layout->toggles[i].onImage), drawToggleFace (*layout, background) });
        art.push_back ({ fileNameOf (layout->outputThumbImage), drawThumb (*layout, false) });
        art.push_back ({ fileNameOf (layout->ceilingThumbImage), drawThumb (*layout, true) });
        art.push_back ({ fileNameOf (layout->backgroundImage), background });
    }
    // The first logo is drawn in light ink, for dark backgrounds; the second in dark ink. Both
    // sizes are fixed.
    art.push_back ({ "velloran_logo_light_t.png", drawLogo (2874, 908, true) });
    art.push_back ({ "velloran_logo_t.png", drawLogo (1096, 366, false) });
    return art;
}

juce::Image drawPanelPreview (const PanelLayout& layout, const std::vector<ArtFile>& art)
{
    juce::Image image (juce::Image::RGB, layout.designWidth, layout.designHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Without a background the image stays black wherever nothing else is drawn.
    if (auto* background = findArt (art, layout.backgroundImage))
        g.drawImageAt (*background, 0, 0);

    const auto& colours = layout.colours;
    // The glass fills the inside of the bezels that drawBackground painted, with the same corner
    // radii.
    for (auto [rect, base, corner] : { std::tuple { layout.scopeRect, colours.traceScreen, 18.0f },
                                       std::tuple { layout.snapshotRect, colours.snapshotScreen, 42.0f } })
    {
        g.setColour (base);
        g.fillRoundedRectangle (rect.toFloat(), corner);
    }
    if (layout.ladderRect.getWidth() > 0)
    {
        g.setColour (Colour (0xFF2A1215));
        g.fillRoundedRectangle (layout.ladderRect.toFloat().reduced (6.0f), 6.0f);
    }
    g.setColour (colours.light);
    // The preset box's rounding and font both use a fixed 47 in place of the box's own height,
    // with 0.22 as the corner factor just as for the bypass button.
    g.fillRoundedRectangle (layout.presetBoxRect.toFloat().reduced (1.0f), 0.22f * 47.0f);
    g.setColour (colours.dark);
    g.setFont (makeBoldFont (47.0f * 0.58f));
    g.drawText ("INIT", layout.presetBoxRect.toFloat().withTrimmedLeft (9.0f), juce::Justification::centredLeft, false);

    // Knobs at their defaults, drawn as the knob control draws them.
    for (int i = 0; i < layout.knobCount; ++i)
    {
        const auto& k = layout.knobs[i];
        // The proportion p maps to ±135 degrees around upright: 0 gives -135, 0.5 gives 0, and
        // 0.25 gives -67.5. This matches the major ticks of drawKnobWell.
        const float angle = (defaultProportion (layout, k.paramId) - 0.5f) * juce::MathConstants<float>::pi * 1.5f;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x21));
        // The shadow disc is offset 5 % of the size to the right and 10 % down.
        g.fillEllipse (k.x - k.size + 0.05f * k.size, k.y - k.size + 0.1f * k.size, 2 * k.size, 2 * k.size);
        g.setOpacity (1.0f);
        if (auto* knob = findArt (art, k.image))
            g.drawImageTransformed (*knob, juce::AffineTransform::translation (-(float) knob->getWidth() / 2.0f, -(float) knob->getHeight() / 2.0f)
                                               .rotated (angle).translated (k.x, k.y));
        // The indicator dot sits at 0.78 × size along the same angle, with a radius of at least
        // 2.5 px, and has a smaller accent highlight a little above it.
        const float d = juce::jmax (0.1f * k.size, 2.5f);
        const auto dot = onCircle ({ k.x, k.y }, 0.78f * k.size, angle);
        g.setColour (Colour (0xFF2D2522));
        g.fillEllipse (dot.x - d, dot.y - d, 2 * d, 2 * d);
        g.setColour (colours.accent.brighter (0.4f));
        g.fillEllipse (dot.x - 0.55f * d, dot.y - 0.65f * d, 0.9f * d, 0.9f * d);
    }

    for (int i = 0; i < layout.bottleCount; ++i)
    {
        const auto& b = layout.bottles[i];
        const auto* full = findArt (art, b.fullImage);
        const auto* empty = findArt (art, b.emptyImage);
        // A bottle missing either picture is skipped entirely.
        if (full == nullptr || empty == nullptr)
            continue;
        g.setOpacity (1.0f);
        g.drawImageAt (*empty, b.x, b.y);
        const float p = defaultProportion (layout, b.paramId);
        // The level runs from levelBottomY at p = 0 to levelTopY at p = 1. For example, bottom
        // 600, top 400 and p = 0.25 give y 550.
        const float level = b.levelBottomY - (b.levelBottomY - b.levelTopY) * p;
        juce::Graphics::ScopedSaveState state (g);
        // The full picture shows only from the level row down to the bottottom of the bottle, over
        // the empty one.
        g.reduceClipRegion (juce::Rectangle<int> (b.x, juce::roundToInt (level), b.w, b.y + b.h - juce::roundToInt (level)));
        g.drawImageAt (*full, b.x, b.y);
    }

    for (auto [rect, name, vertical, p] : { std::tuple { layout.outputFaderRect, layout.outputThumbImage, false, 0.75f },
                                            std::tuple { layout.ceilingFaderRect, layout.ceilingThumbImage, true, 0.9875f } })
    {
        if (auto* thumb = findArt (art, name))
        {
            const auto r = rect.toFloat();
            const float tw = (float) thumb->getWidth(), th = (float) thumb->getHeight();
            const float x = vertical ? r.getCentreX() - tw / 2.0f : r.getX() + (r.getWidth() - tw) * p;
            const float y = vertical ? r.getY() + (r.getHeight() - th) * (1.0f - p) : r.getCentreY() - th / 2.0f;
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x26));
            // Each thumb gets a shadow offset 3 px right and 4 px down before the thumb is drawn
            // at whole pixels.
            g.fillRoundedRectangle (x + 3.0f, y + 4.0f, tw, th, 4.0f);
            g.setOpacity (1.0f);
            g.drawImageAt (*thumb, juce::roundToInt (x), juce::roundToInt (y));
        }
    }

    // Needles at rest (silence).
    for (int i = 0; i < layout.needleCount; ++i)
    {
        const auto& n = layout.needles[i];
        const float L = std::hypot (n.tipX - n.pivotX, n.tipY - n.pivotY);
        // Silence is drawn as each needle at the -20 dB angle, from 0.42 L out to the tip. Needles
        // longer than 85 px get the thicker line.
        const auto start = onCircle ({ n.pivotX, n.pivotY }, 0.42f * L, meterAngle (-20.0f));
        const auto end = onCircle ({ n.pivotX, n.pivotY }, L, meterAngle (-20.0f));
        g.setColour (Colour (0xFF2D2522));
        g.drawLine (juce::Line<float> (start, end), L > 85.0f ? 4.5f : 3.2f);
    }
    return image;
}

juce::StringArray findLayoutCollisions (const PanelLayout& layout)
{
    // The check runs on the same scene that drawBackground paints, after plate sliding, so it
    // reports what is actually drawn. An empty result means nothing was found.
    const auto scene = describe (layout);
    juce::StringArray found;
    // Rectangles that only touch along an edge do not count as overlapping.
    auto overlapsAny = [] (Rectf a, Rectf b) { return a.intersects (b) && ! a.getIntersection (b).isEmpty(); };

    for (size_t i = 0; i < scene.captions.size(); ++i)
    {
        const auto& a = scene.captions[i];
        // Only the left, right and bottom edges of the panel are checked; a caption above y 0 is
        // not reported.
        if (a.box.getX() < 0 || a.box.getRight() > (float) layout.designWidth || a.box.getBottom() > (float) layout.designHeight)
            found.add (juce::String (layout.effectId) + ": caption " + a.text + " leaves the panel");
        // Each pair of captions is compared once. A caption is also compared with every control's
        // bounds, and with each plate whose border it crosses.
        for (size_t j = i + 1; j < scene.captions.size(); ++j)
            if (overlapsAny (a.box, scene.captions[j].box))
                found.add (juce::String (layout.effectId) + ": caption " + a.text + " overlaps caption " + scene.captions[j].text);
        for (const auto& item : scene.controls)
            if (overlapsAny (a.box, item.bounds))
                found.add (juce::String (layout.effectId) + ": caption " + a.text + " overlaps " + item.name);
        for (const auto& plate : scene.plates)
            if (overlapsAny (a.box, plate) && ! plate.contains (a.box))
                found.add (juce::String (layout.effectId) + ": caption " + a.text + " crosses the edge of a plate");
    }
    // Every pair of controls is compared once. Plates are not compared with controls.
    for (size_t i = 0; i < scene.controls.size(); ++i)
        for (size_t j = i + 1; j < scene.controls.size(); ++j)
            if (overlapsAny (scene.controls[i].bounds, scene.controls[j].bounds))
                found.add (juce::String (layout.effectId) + ": " + scene.controls[i].name + " overlaps " + scene.controls[j].name);
    return found;
}
