/*
 * Checks the panel's look-and-feel class and two free drawing helpers from the same header. It
 * covers the colours derived from a three-colour palette, where combo box text goes and how large
 * its font is, that a very flat combo box still paints, the limits on bold font heights, and how
 * the glow helper sets alpha. The fixture starts JUCE's GUI subsystem once for the whole suite,
 * because fonts, Graphics and components all need it.
 */
#include "panel/OskaraLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
struct LookAndFeelTest : ::testing::Test
{
    // Created once before the suite's first test and deleted after its last, so every test runs
    // with the message manager and font system set up.
    static void SetUpTestSuite() { gui = new juce::ScopedJuceInitialiser_GUI(); }
    static void TearDownTestSuite() { delete gui; }
    static juce::ScopedJuceInitialiser_GUI* gui;

    // The palette every test builds its look-and-feel from. Only accent, light and dark are set,
    // so any other colour the class reads comes from whatever PanelColours holds by default.
    PanelColours palette()
    {
        PanelColours c;
        c.accent = juce::Colour (0xFFE9737A);
        c.light = juce::Colour (0xFFEADFCD);
        c.dark = juce::Colour (0xFF2E1915);
        return c;
    }
};
juce::ScopedJuceInitialiser_GUI* LookAndFeelTest::gui = nullptr;
} // namespace

TEST_F (LookAndFeelTest, ColoursComeFromAccentLightAndDark)
{
    OskaraLookAndFeel lf (palette());
    // The expected colours are written as literals, so any change in how the class derives them
    // from light or dark shows up here. The tooltip outline is dark's RGB with an alpha byte of
    // 0x99.
    const juce::Colour brighter15 (0xFFECE3D3), brighter20 (0xFFEDE4D5), dark (0xFF2E1915);
    EXPECT_EQ (lf.findColour (juce::BubbleComponent::backgroundColourId), brighter15);
    EXPECT_EQ (lf.findColour (juce::BubbleComponent::outlineColourId), dark);
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::backgroundColourId), brighter20);
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::textColourId), dark);
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::outlineColourId), juce::Colour (0x992E1915));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), brighter15);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId), dark);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xFFE9737A));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (lf.findColour (juce::ComboBox::textColourId), dark);
}

TEST_F (LookAndFeelTest, ComboBoxMetrics)
{
    OskaraLookAndFeel lf (palette());
    struct Case { int height, labelX; float font; };
    // In both cases the font height is 0.58 of the box height (27.26 / 47 and 11.6 / 20). The
    // label spans the box width less a strip as wide as the box is high.
    for (const auto c : { Case { 47, 9, 27.26f }, Case { 20, 4, 11.6f } })
    {
        juce::ComboBox box;
        box.setBounds (0, 0, 396, c.height);
        juce::Label label;
        lf.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (c.labelX, 0, 396 - c.height, c.height));
        EXPECT_NEAR (label.getFont().getHeight(), c.font, 1.0e-3f);
        EXPECT_TRUE (label.getFont().isBold());
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    }
    juce::Slider slider;
    EXPECT_EQ (lf.getSliderPopupPlacement (slider), juce::BubbleComponent::above);
    EXPECT_FLOAT_EQ (lf.getSliderPopupFont (slider).getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 15.0f);
}

TEST_F (LookAndFeelTest, FlatComboBoxStillDrawsItsArrow)
{
    OskaraLookAndFeel lf (palette());
    juce::ComboBox box;
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    {
        juce::Graphics g (image);
        // The box is only 2 pixels high and has no button area. The arrow must still be drawn, so
        // at least one pixel of the image gets non-zero alpha.
        lf.drawComboBox (g, 100, 2, false, 0, 0, 0, 0, box);
    }
    int painted = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            painted += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (painted, 0);
}

TEST_F (LookAndFeelTest, BoldFontHeightIsLimited)
{
    // Heights are clamped to 0.1 at the bottom and 10000 at the top.
    EXPECT_FLOAT_EQ (makeBoldFont (0.05f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (makeBoldFont (20000.0f).getHeight(), 10000.0f);
    EXPECT_TRUE (makeBoldFont (20.0f).isBold());
}

TEST_F (LookAndFeelTest, GlowReplacesAlphaRatherThanScalingIt)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        // The colour passed is fully transparent, so a glow that scaled the colour's alpha would
        // paint nothing. The centre reaching 0xD8 shows that the helper writes its own alpha.
        drawGlow (g, { 20.0f, 20.0f }, 15.0f, juce::Colours::transparentWhite);
    }
    EXPECT_GE (image.getPixelAt (20, 20).getAlpha(), 0xD8);  // 0xF2 at the exact centre
    // (1, 1) lies about 26.9 pixels from the centre, beyond the radius of 15, so it stays clear.
    // (34, 20) lies 14 pixels away, just inside the radius, where the glow has almost faded.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_LT (image.getPixelAt (34, 20).getAlpha(), 0x20);
}
