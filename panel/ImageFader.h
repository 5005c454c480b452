#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A linear fader that draws only its thumb picture with a drop shadow; the track is in the background.
class ImageFader : public juce::Slider
{
public:
    ImageFader (juce::Image thumbPicture, bool isVertical);
    ~ImageFader() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Where the thumb is drawn, in component pixels.
    juce::Rectangle<float> thumbBounds();

    juce::Image thumb;
    bool vertical;
    float scale = 0.5f;    // design units to pixels, set by the panel's layout pass

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageFader)
};
