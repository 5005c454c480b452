#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The ten colours of one panel design, always in this order.
struct PanelColours
{
    juce::Colour snapshotScreen;
    juce::Colour grid;
    juce::Colour traceA;
    juce::Colour traceB;
    juce::Colour snapshotLine;
    juce::Colour snapshotEcho;
    juce::Colour accent;
    juce::Colour light;
    juce::Colour dark;
    juce::Colour traceScreen;
};

// The one font factory of the panel kit: the default typeface in bold.
juce::Font makeBoldFont (float height);

// A soft radial glow; leaves the gradient set as the context's fill.
void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);

// The same glow brought to nothing by fadeRadius, for a glow wider than the area it is drawn in:
// it ends inside that area instead of at its edge, where it would leave a visible step.
void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float fadeRadius);

// Combo boxes, popup menus, tooltips and value bubbles of the panels, from a palette's accent, light and dark.
class OskaraLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit OskaraLookAndFeel (const PanelColours& colours);
    ~OskaraLookAndFeel() override;

    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::Font getSliderPopupFont (juce::Slider& slider) override;
    int getSliderPopupPlacement (juce::Slider& slider) override;

private:
    const juce::Colour light;
    const juce::Colour dark;
    const juce::Colour accent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OskaraLookAndFeel)
};
