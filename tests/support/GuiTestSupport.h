#pragma once

// GUI tests put real windows on a bare X server (no window manager), which answers with harmless
// errors such as BadAtom; Xlib's default handler would end the process. The handler is replaced at
// run time, through the same libX11 that JUCE loads, by one that ignores errors.

#include <dlfcn.h>

inline void ignoreXErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        if (void* xlib = dlopen ("libX11.so.6", RTLD_NOW))
            if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (xlib, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
        return true;
    }();
    (void) installed;
}
