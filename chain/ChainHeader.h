#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The strip above the chain's stage panels: textured background, title, subtitle, logo and accent bar.
// It is the parent of the stage tabs and the order and program boxes; the chain editor lays all of it out.
class ChainHeader : public juce::Component
{
public:
    // One stage's tab: a click shows the stage, a click on its LED switches the stage's bypass.
    // The toggle state is the bypass state (on = bypassed).
    struct StageTab : public juce::ToggleButton
    {
        StageTab (juce::String label, juce::Colour colour);
        ~StageTab() override;

        using juce::ToggleButton::clicked;
        void clicked() override;

        // What a click with the pointer at this point of the tab does.
        void clickAt (juce::Point<float> position);
        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        bool clickGuard = false;
        juce::String label;
        juce::Colour colour;
        bool selected = false;
        juce::Rectangle<float> ledBounds;    // tab coordinates, as last painted
        std::function<void()> onSelect;

    private:
        // The bypass state the tab last acted on: a call to clicked() that finds the toggle changed
        // comes from the parameter attachment, not from the user.
        bool bypassShown = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageTab)
    };

    ChainHeader();
    ~ChainHeader() override;

    void paint (juce::Graphics& g) override;

    // Header coordinates, written by the chain editor's layout pass.
    juce::Rectangle<float> titleArea;
    juce::Rectangle<float> subtitleArea;
    juce::Rectangle<float> logoArea;
    juce::Rectangle<float> controlsArea;   // tabs and boxes; the header draws nothing there
    juce::Image logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainHeader)
};
