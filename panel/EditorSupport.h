#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

// Small rules shared by the single and chain editors.

// The design drawn at one scale and centred, whatever size the host gives the view: some hosts and
// window managers ignore the editor's aspect ratio.
struct DesignFit
{
    float scale = 1.0f;                 // design units to pixels
    juce::Rectangle<int> content;       // where the design lands; the rest is margin
};

inline DesignFit fitDesign (int width, int height, int designWidth, int designHeight)
{
    const float byWidth = (float) width / (float) designWidth;
    const float byHeight = (float) height / (float) designHeight;
    // Sizes at the design ratio have their heights rounded to whole pixels; within that pixel the width decides.
    const float s = (float) designHeight * byWidth <= (float) height + 1.0f ? byWidth : byHeight;

    const int w = std::min (width, juce::roundToInt ((float) designWidth * s));
    const int h = std::min (height, juce::roundToInt ((float) designHeight * s));
    return { s, { (width - w) / 2, (height - h) / 2, w, h } };
}

// A control operated with the mouse keeps no keyboard focus, so keys go on to the host: a focused
// preset box would step through presets on the arrow keys, a focused button act on Return.
inline void keepKeyboardFocusAway (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

// A box's item ID for a list index: index + 1 inside the list, 0 (no selection) outside it.
inline int itemIdForIndex (int index, int count)
{
    return index >= 0 && index < count ? index + 1 : 0;
}
