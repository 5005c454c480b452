#pragma once

#include <juce_graphics/juce_graphics.h>

// An embedded picture by resource name ("g_k_mix_png"), decoded once and shared through JUCE's image
// cache; a name that is not embedded gives a new transparent 4 x 4 image.
juce::Image loadPanelImage (const char* resourceName);
