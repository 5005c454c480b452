#pragma once

#include <juce_graphics/juce_graphics.h>

// What the X server shows of a window, its embedded children included, as an RGB image;
// a null image when the window cannot be read.
juce::Image grabXWindow (void* nativeWindowHandle);

// Whether the X server shows the window (through the top-level window that holds it) on top at a
// screen position, and not another window over it, such as a menu.
bool windowIsOnTopAt (void* nativeWindowHandle, int x, int y);
