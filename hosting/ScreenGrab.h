#pragma once

#include <juce_graphics/juce_graphics.h>

// What the X server shows of a window, its embedded children included, as an RGB image;
// a null image when the window cannot be read.
juce::Image grabXWindow (void* nativeWindowHandle);
