// Kept apart from the tests: Xlib's header defines macros that clash with C++ code.
#include "PointerClick.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

bool clickOnScreen (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool available = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;

    if (available)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);
        // The plug-in's own connection must see the pointer arrive before the button goes down.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    XCloseDisplay (display);
    return available;
}
