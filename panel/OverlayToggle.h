#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// An on/off switch that paints only its "on" look and the press/hover overlay over the panel background.
class OverlayToggle : public juce::ToggleButton
{
public:
    enum Mode : std::int32_t
    {
        bypassPill = 0,
        pictureWithGlow = 1,
        glowOnly = 2
    };

    OverlayToggle (int drawingMode, juce::Colour accentColour, juce::Image onPicture);
    ~OverlayToggle() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    Mode mode;
    juce::Colour colour;
    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayToggle)
};

// The round Panic button: glows red while pressed and while its flash count, run down by the panel, lasts.
class PanicButton : public juce::Button
{
public:
    PanicButton();
    ~PanicButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    int flashCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanicButton)
};
