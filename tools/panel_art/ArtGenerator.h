#pragma once

#include "panel/PanelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct ArtFile
{
    juce::String fileName;   // as in assets/: "g_k_mix.png", "w_background.jpg"
    juce::Image image;       // RGB for JPEGs and opaque PNGs, ARGB for transparent PNGs
};

// Every embedded picture, drawn from the panel layouts and the parameter tables.
std::vector<ArtFile> drawAllPanelArt();

// One panel at design size: its background with every control's resting picture on top,
// for looking at the art as a musician will see it.
juce::Image drawPanelPreview (const PanelLayout& layout, const std::vector<ArtFile>& art);

// Pairs of painted items that overlap (captions with captions or with controls), and captions across a
// plate's border; empty when clean.
juce::StringArray findLayoutCollisions (const PanelLayout& layout);
