/*
 * A rotary slider that draws its picture turned, and for some motion styles scaled and shifted, by
 * the pose that poseFor derives from the value's proportion and whether a button is held. The
 * mouse handlers only update the hover flag and ask for a repaint, since paint reads hover and the
 * button state to choose the value arc and the pressed pose. Every radius is the knob's size times
 * scale.
 */
#include "panel/LivingKnob.h"

#include "panel/OskaraLookAndFeel.h"

#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;
}

LivingKnob::LivingKnob (juce::Image knobPicture, float knobSize, KnobMotion knobMotion, juce::Colour accentColour)
    : knobImage (std::move (knobPicture)), size (knobSize), motion (knobMotion), accent (accentColour)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // These start and end angles are 1.5π apart, the same sweep as poseFor's turn.
    setRotaryParameters (3.926991f, 8.63938f, true);
    setMouseDragSensitivity (260);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

LivingKnob::~LivingKnob() = default;

void LivingKnob::mouseEnter (const juce::MouseEvent& e)
{
    hover = true;
    repaint();
    juce::Slider::mouseEnter (e);
}

void LivingKnob::mouseExit (const juce::MouseEvent& e)
{
    hover = false;
    repaint();
    juce::Slider::mouseExit (e);
}

void LivingKnob::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);
    repaint();
}

void LivingKnob::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    repaint();
}

bool LivingKnob::hitTest (int x, int y)
{
    // Only the round body takes clicks; the corners of the square belong to whatever lies below.
    const juce::Point<float> centre ((float) getWidth() / 2.0f, (float) getHeight() / 2.0f);
    // With size 83.5 and scale 0.5, r is 41.75 and clicks count within 45.9 pixels of the centre.
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= 1.1f * size * scale;
}

LivingKnob::Pose LivingKnob::poseFor (float proportion, bool pressed) const
{
    // Proportion 0 turns to -0.75π and 1 to +0.75π, 135 degrees either side of twelve o'clock.
    Pose pose { (proportion - 0.5f) * pi * 1.5f, 1.0f, 1.0f, 0.0f };

    if (motion == KnobMotion::grow)
    {
        pose.sx = pose.sy = 1.0f + 0.07f * proportion + (pressed ? 0.02f : 0.0f);
    }
    else if (motion == KnobMotion::squash)
    {
        pose.sx = 1.0f + 0.12f * proportion + (pressed ? 0.04f : 0.0f);
        pose.sy = 1.0f - 0.2f * proportion - (pressed ? 0.06f : 0.0f);
        // Moving down by the height lost keeps the bottom edge at cy + r: at p = 1 while pressed,
        // sy = 0.74 and dy = 0.26r, so cy + dy + sy * r = cy + r.
        pose.dy = (1.0f - pose.sy) * size * scale;   // squashed knobs sit on their base
    }

    return pose;
}

void LivingKnob::paint (juce::Graphics& g)
{
    const float cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    const auto p = (float) valueToProportionOfLength (getValue());
    const float r = size * scale;
    const bool pressed = isMouseButtonDown();
    const auto pose = poseFor (p, pressed);

    if (hover || pressed)
    {
        juce::Path arc;
        // The arc runs from the angle of proportion 0 (-2.356) to the current angle, just outside
        // the 1.1r hit circle.
        arc.addCentredArc (cx, cy, 1.14f * r, 1.14f * r, 0.0f, -2.3561945f, pose.angle, true);
        g.setColour (accent.withAlpha ((juce::uint8) 0xE6));
        g.strokePath (arc, juce::PathStrokeType (juce::jmax (0.07f * r, 2.0f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x21));
    g.fillEllipse (cx - pose.sx * r + 0.05f * r, cy - pose.sy * r + pose.dy + 0.1f * r,
                   2.0f * r * pose.sx, 2.0f * r * pose.sy);

    if (knobImage.isValid())
    {
        // Scaling after the rotation keeps a squash knob squashed along the screen axes while it turns.
        const auto transform = juce::AffineTransform::translation (-(float) knobImage.getWidth() / 2.0f,
                                                                   -(float) knobImage.getHeight() / 2.0f)
                                   .rotated (pose.angle)
                                   .scaled (scale * pose.sx, scale * pose.sy)
                                   .translated (cx, cy + pose.dy);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The shadow left the opacity at 0x21, which would otherwise draw the picture almost
        // transparent.
        g.setOpacity (1.0f);
        g.drawImageTransformed (knobImage, transform);
    }

    const float dotRadius = 0.78f * r;
    // The dot sits 0.78r out along the pose angle: sin gives x and -cos gives y, because angles
    // run clockwise from twelve o'clock and y grows downward. sx and sy keep it on the scaled
    // picture.
    const float dx = cx + std::sin (pose.angle) * dotRadius * pose.sx;
    const float dyc = cy + pose.dy - std::cos (pose.angle) * dotRadius * pose.sy;
    // The radius is 0.1r but never under 2.5 pixels, so small knobs keep a visible dot.
    const float d = juce::jmax (0.1f * r, 2.5f);
    g.setColour (juce::Colour (0xFF2D2522));
    g.fillEllipse (dx - d, dyc - d, 2.0f * d, 2.0f * d);
    g.setColour (accent.brighter (0.4f));
    g.fillEllipse (dx - 0.55f * d, dyc - 0.65f * d, 0.9f * d, 0.9f * d);
}
