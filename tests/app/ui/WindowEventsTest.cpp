// Window events that Xlib reads while it waits for a reply reach the window. A round trip
// (here the mouse position query) reads every event that has arrived into Xlib's own queue,
// after which the connection is no longer readable: an event loop that waits on the connection
// alone left them there until the next event came, so a window uncovered by a closing dialog
// kept the dialog's pixels on screen until the mouse moved.

#include "DisplayTestSupport.h"
#include "MessageLoop.h"
#include "PaintCounter.h"
#include "XConnection.h"

namespace
{
/** Asks the X server, over a connection of its own, to expose the whole of `window` again, as
    it does when a window above it goes away; returns once the server has sent the events. */
bool exposeFromAnotherConnection (::Window window)
{
    const testing_support::XConnection x;
    const auto clearArea = x.function<int (*) (Display*, ::Window, int, int, unsigned, unsigned, Bool)> ("XClearArea");
    if (x.get() == nullptr || clearArea == nullptr)
        return false;

    clearArea (x.get(), window, 0, 0, 0, 0, True);
    return x.sync();
}

using WindowEventsTest = editor_test::OnScreen<>;

TEST_F (WindowEventsTest, AnExposeReadDuringARoundTripIsPaintedWithoutAnotherEvent)
{
    testing_support::PaintCounter window;
    ASSERT_TRUE (window.showAt ({ 120, 120, 240, 160 }));
    testing_support::pumpMessagesUntil ([] { return false; }, 300); // nothing left to draw

    const auto paintsBefore = window.paints;
    ASSERT_TRUE (exposeFromAnotherConnection ((::Window) (juce::pointer_sized_uint) window.getWindowHandle()));
    // The server has written the Expose to this process's connection; the query's round trip
    // reads it into Xlib's queue before the reply, and nothing else arrives afterwards.
    juce::ignoreUnused (juce::Desktop::getMousePosition());

    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return window.paints > paintsBefore; }, 1000))
        << "the uncovered window was not painted again";
}
} // namespace
