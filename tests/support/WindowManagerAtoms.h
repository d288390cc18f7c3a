#pragma once

// JUCE looks up the window-manager protocol atoms (WM_PROTOCOLS, WM_DELETE_WINDOW) without
// creating them, once, when it opens the display. On a desktop the window manager created
// them long before; on a bare Xvfb nobody has, JUCE finds none and ignores every close request
// a test sends its windows. The test binaries create them first, as a desktop would have,
// over a connection kept open for the life of the process (Xvfb forgets its atoms when its
// last client leaves).
//
// Xlib is reached through the dynamic loader, as JUCE reaches it; without it or without a
// display this does nothing.

#if defined(__linux__)
 #include <dlfcn.h>
#endif

namespace testing_support
{
inline void createWindowManagerAtoms()
{
#if defined(__linux__)
    void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xlib == nullptr)
        return;

    // Opaque stand-in for Display*; Atom is an unsigned long.
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto* openDisplay = reinterpret_cast<OpenDisplay> (dlsym (xlib, "XOpenDisplay"));
    auto* internAtom = reinterpret_cast<InternAtom> (dlsym (xlib, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    // Held in a static: the connection stays open, and reachable, until the process ends.
    static void* const display = openDisplay (nullptr);
    if (display != nullptr)
        for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW" })
            internAtom (display, name, 0);
#endif
}
} // namespace testing_support
