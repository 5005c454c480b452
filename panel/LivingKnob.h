#pragma once

#include "panel/PanelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's rotary knob: its picture turns with the value and grows or squashes by its motion style;
// a value arc lights while the mouse is over it or a button is held on it.
class LivingKnob : public juce::Slider
{
public:
    LivingKnob (juce::Image knobPicture, float knobSize, KnobMotion knobMotion, juce::Colour accentColour);
    ~LivingKnob() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    // How the picture sits for a value proportion p: turn (radians clockwise from twelve o'clock),
    // scale factors and the downward offset in pixels.
    struct Pose
    {
        float angle, sx, sy, dy;
    };
    Pose poseFor (float proportion, bool pressed) const;

    juce::Image knobImage;
    float size;            // knob radius, design units
    float scale = 0.5f;    // design units to pixels, set by the panel's layout pass
    KnobMotion motion;
    juce::Colour accent;
    bool hover = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LivingKnob)
};
