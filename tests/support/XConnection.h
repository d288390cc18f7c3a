#pragma once

// A connection of a test's own to the X server, as another client (a window manager, another
// application) has one: what it sends reaches the application's windows through the server.
// Xlib is reached through the dynamic loader, as JUCE reaches it.

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace testing_support
{
class XConnection
{
public:
    XConnection()
    {
        xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (const auto openDisplay = function<Display* (*) (const char*)> ("XOpenDisplay"))
            display = openDisplay (nullptr);
    }

    ~XConnection()
    {
        if (display != nullptr)
            if (const auto closeDisplay = function<int (*) (Display*)> ("XCloseDisplay"))
                closeDisplay (display);
    }

    XConnection (const XConnection&) = delete;
    XConnection& operator= (const XConnection&) = delete;

    /** The connection; nullptr without Xlib or without a display. */
    Display* get() const { return display; }

    /** An Xlib function by its name; nullptr where Xlib or the function is missing. */
    template <typename Function>
    Function function (const char* name) const
    {
        return xlib != nullptr ? reinterpret_cast<Function> (dlsym (xlib, name)) : nullptr;
    }

    /** Returns once the server has carried out every request sent so far, and so has sent
        the events they cause; false when that could not be asked. */
    bool sync() const
    {
        const auto syncDisplay = function<int (*) (Display*, Bool)> ("XSync");
        if (display == nullptr || syncDisplay == nullptr)
            return false;
        syncDisplay (display, False);
        return true;
    }

private:
    void* xlib = nullptr;
    Display* display = nullptr;
};
} // namespace testing_support
