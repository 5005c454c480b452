/*
 * Two buttons that draw only what differs from the panel background. OverlayToggle paints its on
 * look in one of three modes, plus a white overlay while hovered or pressed. PanicButton paints a
 * red glow while pressed or while flashCount is above zero, and a hover overlay otherwise.
 */
#include "panel/OverlayToggle.h"

#include "panel/EditorSupport.h"
#include "panel/OskaraLookAndFeel.h"

// A drawingMode other than 0, 1 or 2 matches no branch in paintButton, so such a toggle shows only
// the overlay.
OverlayToggle::OverlayToggle (int drawingMode, juce::Colour accentColour, juce::Image onPicture)
    : mode (static_cast<Mode> (drawingMode)), colour (accentColour), image (std::move (onPicture))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    keepKeyboardFocusAway (*this);
}

OverlayToggle::~OverlayToggle() = default;

void OverlayToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The area is inset 2 pixels on each side and clamped, so a button under 4 pixels gives an
    // empty area.
    const juce::Rectangle<float> inner (2.0f, 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f));

    // The background already shows the resting button, so "off" draws nothing of its own.
    if (getToggleState())
    {
        if (mode == bypassPill)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0xEB));
            g.fillRoundedRectangle (inner, 0.22f * h);
            g.setColour (juce::Colour (0xFFFFFFFF));
            g.setFont (makeBoldFont (0.55f * h));
            // The text is centred in the full bounds, not in the inset pill.
            g.drawText ("BYPASS", juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
        }
        else if (mode == pictureWithGlow)
        {
            if (image.isValid())
            {
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.setOpacity (1.0f);
                g.drawImage (image, { 0.0f, 0.0f, w, h });
            }
            drawGlow (g, { w / 2.0f, h / 2.0f }, 0.9f * w, colour.brighter (0.3f));
        }
        else if (mode == glowOnly)
        {
            // The glow fades by half the shorter side so it ends inside the button: 58 x 58 gives
            // radius 43.5, brought to nothing at 29.
            drawGlow (g, { w / 2.0f, h / 2.0f }, 0.75f * w, colour.brighter (0.4f), 0.5f * juce::jmin (w, h));
        }
    }

    if (! down && ! highlighted)
        return;

    // Pressed is brighter than hovered. glowOnly gets an ellipse inset by 12% of the width, the
    // other modes the inset rounded rectangle.
    g.setColour (juce::Colours::white.withAlpha (down ? 0.18f : 0.10f));
    if (mode == glowOnly)
    {
        const float inset = 0.12f * w;
        g.fillEllipse (inset, inset, juce::jmax (w - 2.0f * inset, 0.0f), juce::jmax (h - 2.0f * inset, 0.0f));
    }
    else
    {
        g.fillRoundedRectangle (inner, 6.0f);
    }
}

PanicButton::PanicButton()
    : juce::Button ("Panic")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    keepKeyboardFocusAway (*this);
}

PanicButton::~PanicButton() = default;

void PanicButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // While the button glows, the hover overlay is not drawn.
    if (down || flashCount > 0)
    {
        drawGlow (g, { w / 2.0f, h / 2.0f }, 0.6f * w, juce::Colour (0xFFFF5050), 0.5f * juce::jmin (w, h));
    }
    else if (highlighted)
    {
        const float inset = 0.15f * w;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        g.fillEllipse (inset, inset, juce::jmax (w - 2.0f * inset, 0.0f), juce::jmax (h - 2.0f * inset, 0.0f));
    }
}
