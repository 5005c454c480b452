/*
 * Checks the static per-effect tables the panel is built from against the engines' parameter
 * tables and the images embedded in BinaryData. It covers the shared design geometry and row
 * counts, and checks that each knob, bottle and toggle row names a parameter of its own effect and
 * an embedded picture that follows the naming scheme. It also checks that the tooltip lookup
 * returns the expected German texts. The effects array drives every loop, with one entry per
 * effect and its expected row counts.
 */
#include "panel/PanelLayout.h"
#include "panel/ParameterTooltips.h"

#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One effect under test: its layout, its engine's parameter table, the resource-name prefix its
// images carry, and the row counts the layout must have.
struct Effect
{
    const PanelLayout* layout;
    const ParamSpecTable* specs;
    const char* prefix;
    int knobs, bottles, needles;
};

const Effect effects[] {
    { &wistrelPanelLayout, &WistrelEngine::getParamSpecs(), "w_", 23, 0, 2 },
    { &zelvikPanelLayout, &ZelvikEngine::getParamSpecs(), "z_", 23, 0, 3 },
    { &gorvelPanelLayout, &GorvelEngine::getParamSpecs(), "g_", 10, 13, 3 },
};

// True only for a non-null name that BinaryData knows and whose resource has at least one byte. A
// null name returns false before any lookup.
bool embedded (const char* name)
{
    int size = 0;
    return name != nullptr && BinaryData::getNamedResource (name, size) != nullptr && size > 0;
}

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

TEST (PanelLayouts, RecordsHoldTheirRowsAndSharedGeometry)
{
    for (const auto& e : effects)
    {
        const auto& l = *e.layout;
        // SCOPED_TRACE adds the effect ID to every failure message in this iteration.
        SCOPED_TRACE (l.effectId);
        EXPECT_EQ (l.designWidth, 2688);
        EXPECT_EQ (l.designHeight, 1414);
        EXPECT_EQ (l.knobCount, e.knobs);
        EXPECT_EQ (l.bottleCount, e.bottles);
        // A layout with no bottles must hold a null bottles pointer, and a layout with bottles a
        // non-null one.
        EXPECT_EQ (l.bottles == nullptr, e.bottles == 0);
        EXPECT_EQ (l.toggleCount, 2);
        EXPECT_EQ (l.needleCount, e.needles);
        EXPECT_EQ (l.scopeRect, juce::Rectangle<int> (981, 467, 738, 186));
        EXPECT_EQ (l.snapshotRect, juce::Rectangle<int> (1651, 987, 675, 303));
        EXPECT_EQ (l.ceilingFaderRect, juce::Rectangle<int> (1526, 983, 58, 307));
        EXPECT_EQ (l.infoRect, juce::Rectangle<int> (918, 27, 856, 188));
        // Only the wistrel layout has a ladder; the others leave ladderRect with zero width.
        EXPECT_EQ (l.ladderRect.getWidth() > 0, juce::String (l.effectId) == "wistrel");
        EXPECT_EQ (juce::String (l.backgroundImage), juce::String (e.prefix) + "background_jpg");
    }
    EXPECT_EQ (wistrelPanelLayout.colours.accent, juce::Colour (0xFFE9737A));
    EXPECT_EQ (zelvikPanelLayout.colours.grid, juce::Colour (0x55A0508A));
    EXPECT_EQ (gorvelPanelLayout.colours.traceScreen, juce::Colour (0xFF262A18));
    EXPECT_EQ (gorvelPanelLayout.knobs[5].y, 1217.0f);
    EXPECT_EQ (zelvikPanelLayout.knobs[11].size, 104.3f);
    EXPECT_NEAR (std::hypot (gorvelPanelLayout.needles[0].tipX - 2439.0f, gorvelPanelLayout.needles[0].tipY - 599.0f), 104.4f, 0.05f);
}

TEST (PanelLayouts, EveryRowNamesARealParameterAndAnEmbeddedPicture)
{
    for (const auto& e : effects)
    {
        const auto& l = *e.layout;
        const juce::String prefix (e.prefix);
        // Looks up a parameter's kind by ID. findParamRow gives a negative row for an unknown ID,
        // so this is only called after an ASSERT_GE has shown that the row exists.
        auto kindOf = [&] (const char* id) { return (*e.specs)[(size_t) findParamRow (*e.specs, id)].kind; };

        EXPECT_TRUE (embedded (l.backgroundImage));
        for (int i = 0; i < l.knobCount; ++i)
        {
            const auto& k = l.knobs[i];
            SCOPED_TRACE (k.image);
            // ASSERT_GE ends the whole test on a missing parameter, so the image checks below
            // never run against an ID the table lacks.
            ASSERT_GE (findParamRow (*e.specs, k.paramId), 0);
            EXPECT_EQ (juce::String (k.image), prefix + "k_" + k.paramId + "_png");
            EXPECT_TRUE (embedded (k.image));
            // Knobs under 30 design units and all Gorvel knobs stay still; otherwise Wistrel knobs
            // grow and Zelvik knobs squash. For example, a Wistrel knob of size 83.5 must use
            // KnobMotion::grow.
            EXPECT_EQ (k.motion, k.size < 30.0f || prefix == "g_" ? KnobMotion::none
                                 : prefix == "w_" ? KnobMotion::grow : KnobMotion::squash);
        }
        for (int i = 0; i < l.bottleCount; ++i)
        {
            const auto& b = l.bottles[i];
            SCOPED_TRACE (b.paramId);
            ASSERT_GE (findParamRow (*e.specs, b.paramId), 0);
            EXPECT_TRUE (embedded (b.fullImage));
            EXPECT_TRUE (embedded (b.emptyImage));
            // Only the full image's name is pinned to the scheme; the empty image only has to be
            // embedded.
            EXPECT_EQ (juce::String (b.fullImage), juce::String ("g_b_") + b.paramId + "_full_png");
            // The liquid's top and bottom must lie within the bottle's own vertical span, with the
            // top above the bottom.
            EXPECT_LT (b.levelTopY, b.levelBottomY);
            EXPECT_GE (b.levelTopY, (float) b.y);
            EXPECT_LE (b.levelBottomY, (float) (b.y + b.h));
        }
        for (int i = 0; i < l.toggleCount; ++i)
        {
            const auto& t = l.toggles[i];
            SCOPED_TRACE (t.paramId);
            ASSERT_GE (findParamRow (*e.specs, t.paramId), 0);
            EXPECT_EQ (kindOf (t.paramId), ParamKind::toggle);
            // Only type 1 toggles carry an on image, and each one that does must have it embedded.
            EXPECT_EQ (t.onImage != nullptr, t.type == 1);
            if (t.onImage != nullptr)
            {
                EXPECT_TRUE (embedded (t.onImage));
            }
        }
        EXPECT_TRUE (embedded (l.outputThumbImage));
        EXPECT_TRUE (embedded (l.ceilingThumbImage));
        EXPECT_EQ (juce::String (l.outputThumbImage), prefix + "thumb_h_png");
        EXPECT_EQ (juce::String (l.ceilingThumbImage), prefix + "thumb_v_png");
    }
}

TEST (ParameterTooltips, EveryPlacedControlHasOne)
{
    for (const auto& e : effects)
    {
        const auto& l = *e.layout;
        // The two faders are not among the knob, bottle or toggle rows, so their IDs are added by
        // hand.
        juce::StringArray ids { "output", "ceiling" };
        for (int i = 0; i < l.knobCount; ++i)
            ids.add (l.knobs[i].paramId);
        for (int i = 0; i < l.bottleCount; ++i)
            ids.add (l.bottles[i].paramId);
        for (int i = 0; i < l.toggleCount; ++i)
            ids.add (l.toggles[i].paramId);
        for (const auto& id : ids)
        {
            const auto text = parameterTooltip (l.effectId, id);
            EXPECT_TRUE (text.isNotEmpty()) << l.effectId << "." << id;
            // Caption, en dash, German description; three rows are a caption alone.
            const bool captionOnly = text == "Output / Druck Limiter" || text == "Echo Time" || text == "Echo Damp";
            // Every tooltip except the three caption-only ones must contain an en dash with a
            // space on each side.
            EXPECT_TRUE (captionOnly || text.contains (utf8 (u8" \u2013 "))) << text;
        }
    }
}

TEST (ParameterTooltips, LookupOrderAndExactTexts)
{
    struct Case
    {
        const char* effect;
        const char* param;
        const char* text;
    };
    // The rows cover per-effect texts and an empty effect name that still finds the mix text. They
    // also cover the effect name "*" for ceiling, a control with no text (bypass), and case
    // mismatches in the parameter or effect name, which find nothing.
    const Case cases[] {
        { "wistrel", "cutoff1", u8"Cutoff 1 – Tiefpassfilter" },
        { "zelvik", "mix", u8"Wet/Dry – Mischung aus Original und Effekt" },
        { "gorvel", "morph", u8"Morph – verformt die Wellenform" },
        { "", "mix", u8"Wet/Dry – Mischung aus Original und Effekt" },
        { "wistrel", "depth", u8"Depth – Stärke der automatischen Bewegung" },
        { "wistrel", "shape", u8"Shape – Sinus › Dreieck › Säge › Rechteck › Zufall" },
        { "wistrel", "feedback", u8"Feedback / Rückkopplung – ab ca. 75 % schwingt es sich selbst auf" },
        { "zelvik", "zelvik", u8"Zelvik – Brutal Crush: extreme Sättigung + Kompression" },
        { "zelvik", "limiter", u8"Output / Druck Limiter" },
        { "gorvel", "morphjuice", u8"Morph Juice – offene ↔ geschlossene Flasche" },
        { "gorvel", "pressurebtn", u8"Pressure / Druck – Flasche heult von selbst" },
        { "gorvel", "echotime", u8"Echo Time" },
        { "*", "ceiling", u8"Ceiling – Sicherheits-Limiter am Ausgang" },
        { "wistrel", "bypass", "" },
        { "wistrel", "Cutoff1", "" },
        { "Wistrel", "cutoff1", "" },
    };
    // A missing text is compared against an empty string, so a lookup that finds nothing must give
    // an empty String.
    for (const auto& c : cases)
        EXPECT_EQ (parameterTooltip (c.effect, c.param), utf8 (c.text)) << c.effect << "." << c.param;

    // The characters themselves, not mangled bytes.
    const auto depth = parameterTooltip ("zelvik", "depth");
    // Finding U+2013 at index 6, right after "Depth ", and finding U+00E4 anywhere shows the texts
    // were decoded from UTF-8 into whole characters. A byte-by-byte conversion would leave neither
    // code point in the string.
    EXPECT_EQ (depth.indexOfChar ((juce::juce_wchar) 0x2013), 6);
    EXPECT_GE (depth.indexOfChar ((juce::juce_wchar) 0x00E4), 0);
    EXPECT_GE (parameterTooltip ("gorvel", "morphjuice").indexOfChar ((juce::juce_wchar) 0x2194), 0);
}
