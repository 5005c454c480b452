#include "panel/OskaraLookAndFeel.h"

#include <algorithm>

juce::Font makeBoldFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height).withStyle ("Bold"));
#else
    // JUCE 7 has no FontOptions; its Font limits the height to the same 0.1 .. 10000.
    return juce::Font (height, juce::Font::bold);
#endif
}

void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    // The alpha is replaced, not scaled, so even a transparent colour glows.
    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0xF2), centre,
                                             colour.withAlpha ((juce::uint8) 0x00),
                                             { centre.x + radius, centre.y }, true));
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float fadeRadius)
{
    if (! (fadeRadius < radius))
    {
        drawGlow (g, centre, radius, colour);
        return;
    }

    const float end = std::max (fadeRadius, 0.0f);
    juce::ColourGradient glow (colour.withAlpha ((juce::uint8) 0xF2), centre, colour.withAlpha ((juce::uint8) 0x00),
                               { centre.x + end, centre.y }, true);

    // The glow's own ramp, eased out over the outer part so that neither its level nor its slope breaks.
    constexpr int stops = 12;
    constexpr float knee = 0.4f;
    for (int i = 1; i < stops; ++i)
    {
        const float p = (float) i / (float) stops;
        float alpha = (float) 0xF2 * (1.0f - p * end / radius);
        if (p > knee)
        {
            const float s = (p - knee) / (1.0f - knee);
            alpha *= 1.0f - s * s * (3.0f - 2.0f * s);
        }
        glow.addColour (p, colour.withAlpha ((juce::uint8) juce::roundToInt (alpha)));
    }

    g.setGradientFill (glow);
    g.fillEllipse (centre.x - end, centre.y - end, 2.0f * end, 2.0f * end);
}

OskaraLookAndFeel::OskaraLookAndFeel (const PanelColours& colours)
    : light (colours.light), dark (colours.dark), accent (colours.accent)
{
    setColour (juce::BubbleComponent::backgroundColourId, light.brighter (0.15f));
    setColour (juce::BubbleComponent::outlineColourId, dark);
    setColour (juce::TooltipWindow::backgroundColourId, light.brighter (0.2f));
    setColour (juce::TooltipWindow::textColourId, dark);
    setColour (juce::TooltipWindow::outlineColourId, dark.withAlpha ((juce::uint8) 0x99));
    setColour (juce::PopupMenu::backgroundColourId, light.brighter (0.15f));
    setColour (juce::PopupMenu::textColourId, dark);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFFFFFFFFu));
    setColour (juce::ComboBox::textColourId, dark);
}

OskaraLookAndFeel::~OskaraLookAndFeel() = default;

juce::Font OskaraLookAndFeel::getPopupMenuFont()
{
    return makeBoldFont (15.0f);
}

void OskaraLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox&)
{
    const auto h = (float) height;
    const auto w = (float) width;
    const juce::Rectangle<float> r (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));

    g.setColour (light);
    g.fillRoundedRectangle (r, 0.22f * h);
    g.setColour (dark.withAlpha ((juce::uint8) 0xCC));
    g.drawRoundedRectangle (r, 0.22f * h, juce::jmax (1.5f, 0.06f * h));

    const float cx = w - 0.55f * h, cy = 0.5f * h, s = 0.14f * h;
    juce::Path arrows;
    arrows.addTriangle (cx - s, cy - 0.4f * s, cx + s, cy - 0.4f * s, cx, cy - 1.6f * s);
    arrows.addTriangle (cx - s, cy + 0.4f * s, cx + s, cy + 0.4f * s, cx, cy + 1.6f * s);
    g.setColour (dark);
    g.fillPath (arrows);
}

juce::Font OskaraLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return makeBoldFont ((float) box.getHeight() * 0.58f);
}

void OskaraLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (juce::roundToInt ((float) box.getHeight() * 0.2f), 0,
                     box.getWidth() - box.getHeight(), box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

juce::Font OskaraLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return makeBoldFont (15.0f);
}

int OskaraLookAndFeel::getSliderPopupPlacement (juce::Slider& slider)
{
    // The bubble opens above its control where it fits inside the panel; near an edge of a small panel
    // it takes the first side where it does fit, so its text is never cut off.
    auto* parent = slider.getParentComponent();
    if (parent == nullptr)
        return juce::BubbleComponent::above;

    // JUCE's slider bubble: the text plus 18 wide and 1.6 font heights high inside a 15-pixel border,
    // its arrow reaching 5 pixels into the control. The width is taken for the longest text of the
    // range, as the value moves while dragging.
    const auto font = getSliderPopupFont (slider);
    int textWidth = 0;
    for (const double v : { slider.getMinimum(), slider.getMaximum(), slider.getValue() })
        textWidth = std::max (textWidth, font.getStringWidth (slider.getTextFromValue (v)));
    constexpr int border = 15, reach = 5;
    const int w = textWidth + 18 + 2 * border;
    const int h = (int) (font.getHeight() * 1.6f) + 2 * border;

    const auto area = parent->getLocalBounds();
    const auto target = slider.getBounds();
    const auto centre = target.getCentre();
    const struct { int placement; juce::Rectangle<int> bubble; } sides[] {
        { juce::BubbleComponent::above, { centre.x - w / 2, target.getY() + reach - h, w, h } },
        { juce::BubbleComponent::below, { centre.x - w / 2, target.getBottom() - reach, w, h } },
        { juce::BubbleComponent::left,  { target.getX() + reach - w, centre.y - h / 2, w, h } },
        { juce::BubbleComponent::right, { target.getRight() - reach, centre.y - h / 2, w, h } },
    };

    for (const auto& side : sides)
        if (area.contains (side.bubble))
            return side.placement;

    return juce::BubbleComponent::above | juce::BubbleComponent::below
         | juce::BubbleComponent::left | juce::BubbleComponent::right;
}
