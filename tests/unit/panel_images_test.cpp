/*
 * Checks the panel's embedded picture set in two ways. One way reads each file's PNG or JPEG
 * header bytes without decoding them. The other decodes the pictures through loadPanelImage.
 * expectedResources builds the name-to-format-and-size table from the three panel layouts, and
 * every resource test checks against it. The tests that decode use the ImageGui fixture, which
 * keeps a JUCE GUI initialiser alive for the whole suite.
 */
#include "panel/PanelImages.h"
#include "panel/PanelLayout.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace
{
// Creates the JUCE GUI initialiser once before the suite's first test and deletes it after the
// last, so every decoding test runs with JUCE set up.
struct ImageGui : ::testing::Test
{
    static void SetUpTestSuite() { gui = new juce::ScopedJuceInitialiser_GUI(); }
    static void TearDownTestSuite() { delete gui; }
    static juce::ScopedJuceInitialiser_GUI* gui;
};
juce::ScopedJuceInitialiser_GUI* ImageGui::gui = nullptr;

enum class Kind { jpegBaseline, pngRgb, pngRgba };

struct Expected
{
    Kind kind;
    int width, height;
};

// What the header of an embedded file says, read without decoding.
struct Header
{
    bool ok = false;
    Kind kind = Kind::pngRgb;
    int width = 0, height = 0, bitDepth = 0, components = 0;
};

// Returns ok only for an 8-byte PNG signature followed by IHDR with colour type 2 (RGB) or 6
// (RGBA), or for a JPEG whose first frame header is SOF0. Anything else leaves ok false.
Header readHeader (const unsigned char* d, int n)
{
    Header h;
    static const unsigned char png[] { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    auto be32 = [d] (int at) { return (d[at] << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3]; };
    // n > 33 guarantees that the IHDR fields read here, up to the colour type at byte 25, are
    // inside the buffer.
    if (n > 33 && std::memcmp (d, png, 8) == 0 && std::memcmp (d + 12, "IHDR", 4) == 0)
    {
        h.width = be32 (16);
        h.height = be32 (20);
        h.bitDepth = d[24];
        h.ok = d[25] == 2 || d[25] == 6;
        h.kind = d[25] == 6 ? Kind::pngRgba : Kind::pngRgb;
        return h;
    }
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return h;
    // Walk the JPEG segments to the frame header; only SOF0 (baseline) counts.
    for (int at = 2; at + 9 < n;)
    {
        if (d[at] != 0xFF)
            return h;
        const int marker = d[at + 1];
        const int length = (d[at + 2] << 8) | d[at + 3];
        // C4, C8 and CC share the SOFn marker range but are not frame headers, so they are skipped
        // like any other segment.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            h.ok = marker == 0xC0;
            h.kind = Kind::jpegBaseline;
            h.bitDepth = d[at + 4];
            h.height = (d[at + 5] << 8) | d[at + 6];
            h.width = (d[at + 7] << 8) | d[at + 8];
            h.components = d[at + 9];
            return h;
        }
        // The length field counts its own two bytes but not the marker, hence the extra 2.
        at += 2 + length;
    }
    return h;
}

// Triples size, rounds up, then bumps odd results to even. For example, 27 gives 81, which becomes
// 82, and 28 gives 84. The small epsilon stops float error above an exact multiple from adding two
// pixels.
int knobSide (float size)
{
    const int side = (int) std::ceil (3.0 * (double) size - 1.0e-4);
    return side + (side & 1);
}

// The resource set: sizes from the layouts where the pictures must match them, fixed sizes otherwise.
std::map<std::string, Expected> expectedResources()
{
    // Names shared between layouts land on one map entry, and the last layout to write it sets its
    // values.
    std::map<std::string, Expected> expected;
    for (const auto* layout : { &wistrelPanelLayout, &zelvikPanelLayout, &gorvelPanelLayout })
    {
        expected[layout->backgroundImage] = { Kind::jpegBaseline, 2688, 1414 };
        for (int i = 0; i < layout->knobCount; ++i)
            expected[layout->knobs[i].image] = { Kind::pngRgba, knobSide (layout->knobs[i].size), knobSide (layout->knobs[i].size) };
        for (int i = 0; i < layout->bottleCount; ++i)
        {
            const auto& b = layout->bottles[i];
            // A full and an empty bottle picture must both match the bottle's w × h.
            expected[b.fullImage] = expected[b.emptyImage] = { Kind::pngRgb, b.w, b.h };
        }
        expected[layout->toggles[0].onImage] = { Kind::pngRgb, 49, 83 };
        expected[layout->outputThumbImage] = { Kind::pngRgb, 49, 88 };
        expected[layout->ceilingThumbImage] = { Kind::pngRgb, 58, 103 };
    }
    expected["velloran_logo_light_t_png"] = { Kind::pngRgba, 2874, 908 };
    expected["velloran_logo_t_png"] = { Kind::pngRgba, 1096, 366 };
    return expected;
}

void expectBlank (const juce::Image& image)
{
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 4);
    EXPECT_EQ (image.getHeight(), 4);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}
} // namespace

TEST (PanelResources, TheTableHoldsExactlyTheNinetySixPictures)
{
    const auto expected = expectedResources();
    // Equal counts plus every listed name being in the map ties the resource table to exactly this
    // set.
    ASSERT_EQ (expected.size(), 96u);
    ASSERT_EQ (BinaryData::namedResourceListSize, 96);
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_EQ (expected.count (BinaryData::namedResourceList[i]), 1u) << BinaryData::namedResourceList[i];
}

TEST (PanelResources, EveryFileHeaderHasTheFormatSizeAndAlphaOfItsKind)
{
    for (const auto& [name, want] : expectedResources())
    {
        SCOPED_TRACE (name);
        // Starts at -1 so that a size the lookup never wrote shows up as a mismatch.
        int size = -1;
        const auto* data = BinaryData::getNamedResource (name.c_str(), size);
        ASSERT_NE (data, nullptr);
        const auto h = readHeader (reinterpret_cast<const unsigned char*> (data), size);
        ASSERT_TRUE (h.ok);
        EXPECT_EQ ((int) h.kind, (int) want.kind);
        EXPECT_EQ (h.width, want.width);
        EXPECT_EQ (h.height, want.height);
        EXPECT_EQ (h.bitDepth, 8);
        // Only JPEG headers carry a component count. Three means colour without alpha.
        if (want.kind == Kind::jpegBaseline)
        {
            EXPECT_EQ (h.components, 3);
        }
    }
}

TEST (PanelResources, SpecWorkedKnobSizes)
{
    for (auto [name, side] : { std::pair { "g_k_mix_png", 196 }, { "w_k_cutoff1_png", 252 },
                               { "z_k_zelvik_png", 314 }, { "w_k_input_png", 82 } })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto h = readHeader (reinterpret_cast<const unsigned char*> (data), size);
        EXPECT_EQ (h.width, side) << name;
        EXPECT_EQ (h.height, side) << name;
    }
}

TEST (PanelResources, UnknownNamesFindNothing)
{
    for (const char* name : { static_cast<const char*> (nullptr), "", "g_k_mix.png", "G_K_MIX_PNG", "g_k_mix_pn" })
    {
        // Starts non-zero to prove that a failed lookup writes 0 back.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST_F (ImageGui, EveryPictureDecodesToItsSize)
{
    for (const auto& [name, want] : expectedResources())
    {
        SCOPED_TRACE (name);
        const auto image = loadPanelImage (name.c_str());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), want.width);
        EXPECT_EQ (image.getHeight(), want.height);
        // Only RGBA PNGs should decode with an alpha channel. RGB PNGs and JPEGs should not.
        EXPECT_EQ (image.hasAlphaChannel(), want.kind == Kind::pngRgba);
    }
}

TEST_F (ImageGui, KnobsAreOpaqueInTheMiddleAndTransparentAroundTheBody)
{
    for (const auto* layout : { &wistrelPanelLayout, &zelvikPanelLayout, &gorvelPanelLayout })
        for (int i = 0; i < layout->knobCount; ++i)
        {
            const auto image = loadPanelImage (layout->knobs[i].image);
            const int side = image.getWidth();
            SCOPED_TRACE (layout->knobs[i].image);
            // Samples the centre as opaque, and the corner, right edge and bottom edge as fully
            // transparent.
            EXPECT_EQ (image.getPixelAt (side / 2, side / 2).getAlpha(), 255);
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (side - 1, side / 2).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (side / 2, side - 1).getAlpha(), 0);
        }
}

TEST_F (ImageGui, BottlePairsDifferOnlyByTheLiquid)
{
    for (int i = 0; i < gorvelPanelLayout.bottleCount; ++i)
    {
        const auto& b = gorvelPanelLayout.bottles[i];
        SCOPED_TRACE (b.paramId);
        const auto full = loadPanelImage (b.fullImage);
        const auto empty = loadPanelImage (b.emptyImage);
        // The surround, which the fader shows at any value, is the same in both.
        for (int y = 0; y < b.h; ++y)
            for (int x : { 0, b.w - 1 })
                ASSERT_EQ (full.getPixelAt (x, y), empty.getPixelAt (x, y));
        // The bottom row must also match, alongside the left and right columns checked above.
        for (int x = 0; x < b.w; ++x)
            ASSERT_EQ (full.getPixelAt (x, b.h - 1), empty.getPixelAt (x, b.h - 1));
        // Between the two liquid levels, in the middle, the full bottle shows liquid.
        const int midY = juce::roundToInt ((b.levelTopY + b.levelBottomY) / 2.0f) - b.y;
        EXPECT_NE (full.getPixelAt (b.w / 2, midY), empty.getPixelAt (b.w / 2, midY));
    }
}

TEST_F (ImageGui, MissingNamesGiveANewBlankImage)
{
    for (const char* name : { static_cast<const char*> (nullptr), "", "g_k_mix.png", "G_K_MIX_PNG" })
    {
        SCOPED_TRACE (name != nullptr ? name : "null");
        // Every miss, including null, must give a 4×4 ARGB image that is transparent throughout.
        expectBlank (loadPanelImage (name));
    }
    // Not cached: each miss is its own image.
    EXPECT_NE (loadPanelImage ("nope").getPixelData(), loadPanelImage ("nope").getPixelData());
}

TEST_F (ImageGui, TwoLoadsShareOneDecode)
{
    const auto a = loadPanelImage ("g_k_mix_png");
    const auto b = loadPanelImage ("g_k_mix_png");
    ASSERT_TRUE (a.isValid());
    // Identical pixel data pointers show that the second load reused the first decode rather than
    // decoding again, for both a PNG knob and the JPEG background.
    EXPECT_EQ (a.getPixelData(), b.getPixelData());
    EXPECT_EQ (loadPanelImage ("w_background_jpg").getPixelData(), loadPanelImage ("w_background_jpg").getPixelData());
}
