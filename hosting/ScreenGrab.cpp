// Kept apart from the tests: Xlib's header defines macros that clash with C++ code.
#include "hosting/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace
{
    // Counts the zero bits below a channel mask's lowest set bit, which is how far a masked pixel
    // must shift down to reach bit 0. For example, a mask of 0x00FF00 gives 8; a zero mask gives
    // 0.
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

// Opens a display connection of its own for each call and closes it before returning. A null image
// comes back when there is no display, the window is not viewable, or XGetImage returns nothing.
juce::Image grabXWindow (void* nativeWindowHandle)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    // The native handle carries the X window ID as a pointer-sized integer.
    const auto window = (Window) (std::uintptr_t) nativeWindowHandle;
    juce::Image result;
    XWindowAttributes attributes {};

    // XGetImage needs a viewable window, so unmapped windows are skipped here.
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
    {
        if (XImage* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                       AllPlanes, ZPixmap))
        {
            // Each channel is masked and then shifted down. With a red mask of 0xFF0000, the pixel
            // 0x336699 gives a red value of 0x33.
            const int rs = shiftOf (image->red_mask), gs = shiftOf (image->green_mask), bs = shiftOf (image->blue_mask);
            // The image is not cleared, since the loop below writes every pixel.
            result = juce::Image (juce::Image::RGB, image->width, image->height, false);
            juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x)
                {
                    // XGetPixel decodes each pixel whatever the image's depth and byte order.
                    const unsigned long p = XGetPixel (image, x, y);
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & image->red_mask) >> rs),
                                                               (juce::uint8) ((p & image->green_mask) >> gs),
                                                               (juce::uint8) ((p & image->blue_mask) >> bs)));
                }
            // XDestroyImage frees the pixel data together with the structure.
            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return result;
}

// Climbs from the window to its ancestor directly under the root. Then it looks through the root's
// children from top to bottom for the first viewable one whose outer bounds contain the point. The
// answer is true only when that child is the ancestor.
bool windowIsOnTopAt (void* nativeWindowHandle, int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const Window rootWindow = DefaultRootWindow (display);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // A window manager may have put the window into a frame: the frame is what is stacked.
    auto topLevel = (Window) (std::uintptr_t) nativeWindowHandle;
    // Stops at a child of the root, at a zero parent, or when the query fails; topLevel keeps the
    // last window reached.
    while (topLevel != 0 && XQueryTree (display, topLevel, &root, &parent, &children, &count) != 0)
    {
        if (children != nullptr)
            XFree (children);
        if (parent == rootWindow || parent == 0)
            break;
        topLevel = parent;
    }

    Window onTop = 0;
    children = nullptr;
    // Children come bottom first in stacking order.
    if (XQueryTree (display, rootWindow, &root, &parent, &children, &count) != 0)
    {
        // Counts i down from count - 1 to 0, so the topmost child is tested first; the loop stops
        // at the first hit.
        for (unsigned int i = count; i-- > 0 && onTop == 0;)
        {
            XWindowAttributes a {};
            // Width and height exclude the border, so both borders are added. For example, x 100,
            // width 200 and border 1 cover screen x from 100 up to 301, 301 excluded.
            if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable
                && x >= a.x && y >= a.y && x < a.x + a.width + 2 * a.border_width && y < a.y + a.height + 2 * a.border_width)
                onTop = children[i];
        }
        if (children != nullptr)
            XFree (children);
    }

    XCloseDisplay (display);
    // A point covered by no viewable window leaves onTop at 0 and gives false.
    return onTop != 0 && onTop == topLevel;
}
