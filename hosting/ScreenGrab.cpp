// Kept apart from the tests: Xlib's header defines macros that clash with C++ code.
#include "hosting/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace
{
    int shiftOf (unsigned long mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return shift;
    }
}

juce::Image grabXWindow (void* nativeWindowHandle)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto window = (Window) (std::uintptr_t) nativeWindowHandle;
    juce::Image result;
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
    {
        if (XImage* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                       AllPlanes, ZPixmap))
        {
            const int rs = shiftOf (image->red_mask), gs = shiftOf (image->green_mask), bs = shiftOf (image->blue_mask);
            result = juce::Image (juce::Image::RGB, image->width, image->height, false);
            juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x)
                {
                    const unsigned long p = XGetPixel (image, x, y);
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & image->red_mask) >> rs),
                                                               (juce::uint8) ((p & image->green_mask) >> gs),
                                                               (juce::uint8) ((p & image->blue_mask) >> bs)));
                }
            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return result;
}
