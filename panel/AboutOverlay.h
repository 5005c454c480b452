#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The about card over a dimmed panel; it starts hidden and any click on it hides it again.
// ProductPanel names it ProductPanel::AboutOverlay.
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay (const juce::String& panelTitle, juce::Colour accentColour);
    ~AboutOverlay() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The card's two fixed lines, as painted.
    static juce::String versionLine();
    static juce::String productLine();

    juce::String title;
    juce::Colour accent;
    juce::Image logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};

// An invisible clickable area over the title painted in the panel background.
// ProductPanel names it ProductPanel::TitleHotspot.
class TitleHotspot : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    TitleHotspot();
    ~TitleHotspot() override;

    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleHotspot)
};
