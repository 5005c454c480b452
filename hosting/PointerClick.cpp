// Kept apart from the tests: Xlib's header defines macros that clash with C++ code.
#include "hosting/PointerClick.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    void pause (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }

    // Runs the events on a connection of its own, when the server has XTest.
    template <typename Events>
    bool withXTest (Events&& events)
    {
        // Opens a connection from the DISPLAY environment variable. It returns false without
        // running the events when that fails or the server lacks XTest, so true only means the
        // events were sent.
        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;

        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        const bool available = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
        if (available)
            events (display);

        // The connection closes whether or not XTest was there.
        XCloseDisplay (display);
        return available;
    }

    void moveTo (Display* display, int x, int y)
    {
        // Screen -1 means the current screen, and CurrentTime sends the event without delay.
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        // XSync waits until the server has handled the event, so the pauses that follow count from
        // then.
        XSync (display, False);
    }

    void button (Display* display, bool down)
    {
        // Button 1 is the primary button.
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XSync (display, False);
    }
}

bool movePointerOnScreen (int x, int y)
{
    return withXTest ([&] (Display* display) { moveTo (display, x, y); });
}

bool clickOnScreen (int x, int y)
{
    return withXTest ([&] (Display* display)
    {
        moveTo (display, x, y);
        // The plug-in's own connection must see the pointer arrive before the button goes down.
        pause (50);
        button (display, true);
        pause (30);
        button (display, false);
    });
}

bool dragOnScreen (int fromX, int fromY, int toX, int toY)
{
    return withXTest ([&] (Display* display)
    {
        moveTo (display, fromX, fromY);
        pause (50);
        button (display, true);
        pause (50);
        // The pointer moves to the target in ten steps, each point rounded: from x 0 to 25 it
        // passes 3, 5 and 8 and ends exactly on 25.
        constexpr int steps = 10;
        for (int i = 1; i <= steps; ++i)
        {
            moveTo (display, fromX + (int) std::lround ((toX - fromX) * i / (double) steps),
                    fromY + (int) std::lround ((toY - fromY) * i / (double) steps));
            pause (20);
        }
        pause (50);
        button (display, false);
    });
}

bool pressKeyOnScreen (const char* keySymbolName)
{
    return withXTest ([&] (Display* display)
    {
        // A keysym name such as Escape becomes the keycode this server maps it to.
        const KeyCode code = XKeysymToKeycode (display, XStringToKeysym (keySymbolName));
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XSync (display, False);
        // The key stays down 30 ms before its release.
        pause (30);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XSync (display, False);
    });
}

