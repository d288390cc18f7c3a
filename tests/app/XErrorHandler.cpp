// Windows opened under a bare X server (Xvfb, no window manager) make some requests fail,
// for example focus changes on windows the server has not mapped yet. The application
// installs JUCE's tolerant X error handler; a test binary is not an application, so Xlib's
// default handler would end the whole test run. This installs a tolerant one at start-up.

#include <dlfcn.h>

namespace
{
using XErrorHandlerFunction = int (*) (void* display, void* event);
using XSetErrorHandlerFunction = XErrorHandlerFunction (*) (XErrorHandlerFunction);

int ignoreXError (void*, void*)
{
    return 0;
}

bool installTolerantXErrorHandler()
{
    // JUCE loads Xlib at run time as well; dlopen hands both of us the same library.
    if (auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<XSetErrorHandlerFunction> (dlsym (xlib, "XSetErrorHandler")))
            setHandler (ignoreXError);

    return true;
}

[[maybe_unused]] const bool tolerantXErrorHandlerInstalled = installTolerantXErrorHandler();
} // namespace
