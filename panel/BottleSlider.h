#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The bottle-resonance panel's vertical fader: a bottle whose liquid level shows the value. The surface
// waves when the value moves and carries bubbles when it rises; the timer runs only while anything moves.
class BottleSlider : public juce::Slider,
                     public juce::Timer
{
public:
    BottleSlider (juce::Image full, juce::Image empty, float levelAtMaxY, float levelAtMinY, juce::Colour bottleColour);
    ~BottleSlider() override;

    void paint (juce::Graphics& g) override;
    void valueChanged() override;
    void timerCallback() override;

    // The liquid surface's y in component pixels for a value proportion p.
    float liquidLevel (float proportion) const;

    struct Bubble
    {
        float x;        // centre, fraction of the component width
        float y;        // centre, component pixels from the top
        float radius;   // pixels
        float speed;    // rise-speed factor
    };

    static constexpr int timerPeriodMs = 16;

    juce::Image fullImage;
    juce::Image emptyImage;
    float levelAtMax;      // picture pixels from the top
    float levelAtMin;
    juce::Colour colour;
    float scale = 0.5f;    // design units to pixels, set by the panel's layout pass
    float slosh = 0.0f;
    float wavePhase = 0.0f;
    float lastProportion = -1.0f;
    std::vector<Bubble> bubbles;
    juce::Random random;

private:
    float currentProportion();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottleSlider)
};
