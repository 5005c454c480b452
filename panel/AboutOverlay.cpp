/*
 * Paints a dimmed backdrop and a rounded card inset by fixed fractions of the component, with the
 * logo in the card's upper part and three text lines below it. Every position and font size is a
 * fraction of the card, so the card scales with the component. TitleHotspot does no painting of
 * its own; it only hands a mouse release to whatever onClick holds.
 */
#include "panel/AboutOverlay.h"

#include "panel/OskaraLookAndFeel.h"
#include "panel/PanelImages.h"

namespace
{
// JUCE 8 builds a font from FontOptions; earlier versions take the height directly.
juce::Font plainFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
#else
    return juce::Font (height);
#endif
}
} // namespace

// The logo is loaded once here; paint leaves it out when the image is invalid.
AboutOverlay::AboutOverlay (const juce::String& panelTitle, juce::Colour accentColour)
    : title (panelTitle), accent (accentColour), logo (loadPanelImage ("velloran_logo_light_t_png"))
{
}

AboutOverlay::~AboutOverlay() = default;

juce::String AboutOverlay::versionLine()
{
    // fromUTF8 is needed because the literal holds bytes outside ASCII.
    return juce::String::fromUTF8 ("Hollvane_Oskara  \xC2\xB7  Version 1.0.0");
}

juce::String AboutOverlay::productLine()
{
    return juce::String::fromUTF8 ("Wistrel FX \xC2\xB7 Zelvik FX \xC2\xB7 Gorvel FX \xC2\xB7 Chain");
}

void AboutOverlay::mouseUp (const juce::MouseEvent&)
{
    // There is no close button: a click anywhere, card included, dismisses the overlay.
    setVisible (false);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    // The card spans the middle 0.6 of the width and 0.64 of the height. For example, a 1000 by
    // 500 component gets a 600 by 320 card at (200, 90).
    const float w = (float) getWidth(), h = (float) getHeight();

    g.fillAll (juce::Colour (0xE0111113));

    const float x = 0.2f * w, y = 0.18f * h;
    const float cw = juce::jmax (w - 0.4f * w, 0.0f), ch = juce::jmax (h - 0.36f * h, 0.0f);
    const juce::Rectangle<float> card (x, y, cw, ch);
    g.setColour (juce::Colour (0xFF17171A));
    g.fillRoundedRectangle (card, 18.0f);
    g.setColour (juce::Colour (0xFFF77F23));
    g.drawRoundedRectangle (card, 18.0f, 2.0f);

    if (logo.isValid())
    {
        // Inset by 0.18 of the card width on each side, 0.06 of its height from the top, and 0.30
        // of its height tall. A 600 by 320 card gives a 384 by 96 area at (308, 109.2).
        const juce::Rectangle<float> logoArea (x + 0.18f * cw, y + 0.06f * ch, juce::jmax (cw - 0.36f * cw, 0.0f),
                                               juce::jmax (juce::jmin (ch, 0.42f * ch) - 0.12f * ch, 0.0f));
        g.setOpacity (1.0f);
        g.drawImage (logo, logoArea, juce::RectanglePlacement::centred);
    }

    // The text takes the card's lower 0.55. With ch = 320, t starts 144 below the card's top and v
    // is 176, so the title band is 52.8 high with a 28.16 font. The version band is then 0.35 of
    // the remaining 123.2.
    float t = y + 0.45f * ch;
    float v = juce::jmax (y + ch - t, 0.0f);

    g.setColour (juce::Colours::white);
    g.setFont (makeBoldFont (0.16f * v));
    g.drawText (title, juce::Rectangle<float> (x, t, cw, juce::jmin (v, 0.3f * v)), juce::Justification::centred, true);
    t += 0.3f * v;
    v -= 0.3f * v;

    const auto textFont = plainFont (0.13f * v);
    g.setColour (juce::Colour (0xFFBDBDBD));
    g.setFont (textFont);
    g.drawText (versionLine(), juce::Rectangle<float> (x, t, cw, juce::jmin (v, 0.35f * v)),
                juce::Justification::centred, true);
    t += 0.35f * v;
    v -= 0.35f * v;

    // The product line gets whatever height is left, drawn from its top.
    g.setColour (accent.brighter (0.4f));
    g.setFont (textFont);
    g.drawText (productLine(), juce::Rectangle<float> (x, t, cw, v), juce::Justification::centredTop, true);
}

TitleHotspot::TitleHotspot()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TitleHotspot::~TitleHotspot() = default;

void TitleHotspot::mouseUp (const juce::MouseEvent&)
{
    // The press's component gets the release wherever it lands; where it lands does not matter.
    if (onClick)
        onClick();
}
