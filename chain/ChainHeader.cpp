/*
 * Paints the chain header and its stage tabs. The header fills cream and scatters 900 speckles
 * from a generator seeded afresh each time. It then draws three wavy lines, the title, subtitle
 * and logo in rectangles the chain editor computes, and an accent bar along the bottom. Each
 * StageTab decides in clickAt whether a click selects its stage or flips its bypass toggle, using
 * the LED rectangle its last paint stored. bypassShown separates the user's clicks from the
 * synchronous click the bypass attachment sends.
 */
#include "chain/ChainHeader.h"

#include "panel/EditorSupport.h"
#include "panel/OskaraLookAndFeel.h"
#include "panel/PanelImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
    const juce::Colour cream (0xFFF3ECE0);
    const juce::Colour speckleColour (0x0D2D2522);
    const juce::Colour lineColour (0x335D3A46);
    const juce::Colour ink (0xFF2D2522);
    const juce::Colour plum (0xFF5D3A46);
    const juce::Colour accentBar (0xFFF77F23);
    const juce::Colour ledOn (0xFF6FE36A);
    const juce::Colour ledOff (0xFF553333);

    // The 48-bit generator of java.util.Random, seeded afresh on every paint so the texture never moves.
    struct SpeckleRandom
    {
        // A new SpeckleRandom per paint restarts the sequence from this state, so each speckle
        // lands at the same fraction of the header every time.
        std::uint64_t state = 7;

        float next()
        {
            // The mask keeps the low 48 bits of the linear congruential step.
            state = (state * 0x5DEECE66DULL + 11) & ((std::uint64_t (1) << 48) - 1);
            // The top 32 of the 48 bits; dividing by 2^32 maps them into [0, 1).
            const auto bits = (std::uint32_t) (state >> 16);
            // The float conversion can round up to 1.0.
            return std::min ((float) bits / 4294967296.0f, 0.99999988f);
        }
    };

    juce::Font plainFont (float height)
    {
#if JUCE_MAJOR_VERSION >= 8
        // The Font constructor is chosen by JUCE major version.
        return juce::Font (juce::FontOptions (height));
#else
        return juce::Font (height, juce::Font::plain);
#endif
    }
}

ChainHeader::ChainHeader()
    : logo (loadPanelImage ("velloran_logo_t_png"))
{
}

ChainHeader::~ChainHeader() = default;

void ChainHeader::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (cream);

    g.setColour (speckleColour);
    SpeckleRandom random;
    for (int i = 0; i < 900; ++i)
    {
        // y is drawn before x; swapping the two calls would move every speckle.
        const float y = H * random.next();
        const float x = W * random.next();
        g.fillRect (x, y, 1.2f, 1.2f);
    }

    g.setColour (lineColour);
    for (int i = 0; i < 3 && W > 0.0f; ++i)
    {
        juce::Path line;
        for (float x = 0.0f; x < W; x += 4.0f)
        {
            // Sampled every 4 px: line i sits at (0.82 + 0.04 i) H, and the product of sines keeps
            // it within ±0.05 H of that.
            const float y = (0.82f + 0.04f * (float) i) * H
                          + 0.05f * H * std::sin (0.012f * x + (float) i) * std::sin (0.002f * x);
            if (x == 0.0f)
                line.startNewSubPath (x, y);
            else
                line.lineTo (x, y);
        }
        g.strokePath (line, juce::PathStrokeType (1.2f));
    }

    g.setColour (ink);
    g.setFont (makeBoldFont (0.34f * H));
    g.drawText ("HOLLVANE CHAIN", titleArea, juce::Justification::centredLeft, true);

    g.setColour (plum);
    g.setFont (plainFont (0.15f * H));
    g.drawText ("THE ABSTRACT SOUND WARPING & FILTER SUITE", subtitleArea, juce::Justification::centredLeft, true);

    if (logo.isValid())
        g.drawImage (logo, logoArea, juce::RectanglePlacement::centred);

    // 2.5% of the height, at least 2 px, never taller than the header: H = 95 gives 2.375.
    const float bar = std::min (H, std::max (2.0f, 0.025f * H));
    g.setColour (accentBar);
    g.fillRect (0.0f, H - bar, W, bar);
}

//==============================================================================
ChainHeader::StageTab::StageTab (juce::String labelToShow, juce::Colour bodyColour)
    : label (std::move (labelToShow)), colour (bodyColour)
{
    // Only clicked() decides whether a click flips the bypass.
    setClickingTogglesState (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Return on a focused tab would act wherever the pointer happens to be.
    keepKeyboardFocusAway (*this);
}

ChainHeader::StageTab::~StageTab() = default;

void ChainHeader::StageTab::clicked()
{
    clickAt (getMouseXYRelative().toFloat());
}

void ChainHeader::StageTab::clickAt (juce::Point<float> p)
{
    // setToggleState below notifies synchronously and can reach clicked() again before this call
    // returns; the guard drops that nested call.
    if (clickGuard)
        return;
    const juce::ScopedValueSetter<bool> guard (clickGuard, true);

    // The bypass attachment sets the toggle with a synchronous click; that is the parameter
    // changing elsewhere (a program, the host, a restored state), which must neither select the
    // stage nor be flipped back because the pointer happens to rest on the LED.
    if (getToggleState() != bypassShown)
    {
        bypassShown = getToggleState();
        return;
    }

    // The LED grown by 6 px on every side: an LED 20 wide at x = 100 accepts x from 94 to 126.
    const juce::Rectangle<float> hit (ledBounds.getX() - 6.0f, ledBounds.getY() - 6.0f,
                                      std::max (0.0f, ledBounds.getWidth() + 12.0f),
                                      std::max (0.0f, ledBounds.getHeight() + 12.0f));

    if (hit.contains (p))
    {
        // Synchronous, so the attachment writes the bypass now; bypassShown then records the new
        // state, so a later clicked() is read as the user's.
        setToggleState (! getToggleState(), juce::sendNotificationSync);
        bypassShown = getToggleState();
    }
    else if (onSelect)
    {
        onSelect();
    }
}

void ChainHeader::StageTab::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The body is inset 2 px on every side and never negative in size.
    const float bw = std::max (0.0f, w - 4.0f);
    const float bh = std::max (0.0f, h - 4.0f);
    const juce::Rectangle<float> body (2.0f, 2.0f, bw, bh);
    const float corner = 0.3f * bh;

    g.setColour (selected ? colour : colour.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (body, corner);
    g.setColour (ink);
    g.drawRoundedRectangle (body, corner, std::max (1.5f, 0.05f * bh));

    // The LED sits in a square taken from the right end of the body.
    const float side = std::min (bw, bh);
    // Stored for clickAt. The square is inset by the corner radius: bh = 40 gives corner 12, side
    // 40, and an LED 16 by 16.
    ledBounds = { 2.0f + bw - side + corner, 2.0f + corner,
                  std::max (0.0f, side - 2.0f * corner), std::max (0.0f, bh - 2.0f * corner) };

    const bool bypassed = getToggleState();
    // Toggle on means bypassed, so only an active stage's LED glows.
    if (! bypassed)
        drawGlow (g, ledBounds.getCentre(), 0.9f * ledBounds.getWidth(), ledOn);

    const float d = 0.15f * ledBounds.getWidth();
    g.setColour (bypassed ? ledOff : ledOn);
    g.fillEllipse (ledBounds.getX() + d, ledBounds.getY() + d,
                   std::max (0.0f, ledBounds.getWidth() - 2.0f * d), std::max (0.0f, ledBounds.getHeight() - 2.0f * d));

    g.setColour (selected ? juce::Colour (0xFFFFFFFFu) : ink);
    g.setFont (makeBoldFont (0.46f * bh));
    // The label runs from the corner inset to the LED square.
    g.drawText (label, juce::Rectangle<float> (2.0f + corner, 2.0f, std::max (0.0f, bw - side - corner), bh),
                juce::Justification::centredLeft, true);

    // A faint white wash over the whole tab while the pointer is over it.
    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    }
}
