#pragma once

// Test binaries are not stand-alone JUCE applications, so JUCE leaves Xlib's default error
// handler in place, and that handler exits the process on any X protocol error. Under Xvfb
// without a window manager, opening, focusing or sizing windows raises such errors
// (BadWindow, BadMatch) that a desktop session never shows. This guard installs a handler
// that ignores protocol errors, the way JUCE itself does in an application.
//
// Xlib is reached through the dynamic loader, as JUCE reaches it, so the guard does nothing
// when the library is absent, and it needs no display: with none, no window ever opens.

#if defined(__linux__)
 #include <dlfcn.h>
#endif

namespace testing_support
{
inline void installXErrorGuard()
{
#if defined(__linux__)
    // Opaque stand-ins for Display* and XErrorEvent*: only pointers pass through.
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    // Kept loaded for the life of the process: JUCE opens the same library later.
    void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xlib == nullptr)
        return;

    if (auto* symbol = dlsym (xlib, "XSetErrorHandler"))
    {
        auto setErrorHandler = reinterpret_cast<SetErrorHandler> (symbol);
        setErrorHandler ([] (void*, void*) { return 0; });
    }
#endif
}
} // namespace testing_support
