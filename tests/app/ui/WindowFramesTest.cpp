// A window's frames come at the display's refresh rate; a display that reports none (a virtual
// X server, some remote desktops) gets the rate of the common display, not more: the frames of
// an animated component wake the whole process each time. A window's frame timer is a
// descriptor the message thread's event loop polls; a window that goes must leave no callback
// behind that touches the descriptor's number, which the next file or pipe opened takes.

#include "DisplayTestSupport.h"
#include "MessageLoop.h"
#include "PaintCounter.h"
#include "ProcessDescriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <set>

using testing_support::timerFdNumbers;

namespace
{
bool isReadable (int fd)
{
    pollfd entry { fd, POLLIN, 0 };
    return poll (&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

/** A pipe whose ends are closed with it. */
struct Pipe
{
    std::array<int, 2> ends { -1, -1 };
    Pipe()  { if (pipe2 (ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) ends = { -1, -1 }; }
    ~Pipe() { for (auto end : ends) if (end >= 0) close (end); }
    int readEnd() const noexcept { return ends[0]; }
    int writeEnd() const noexcept { return ends[1]; }
};

/** A window that asks for frames for as long as it is shown. */
struct AnimatedWindow : testing_support::PaintCounter
{
    juce::VBlankAttachment attachment { this, [] {} };
};

using WindowFramesTest = editor_test::OnScreen<>;

TEST_F (WindowFramesTest, ADisplayWithoutARefreshRateGetsAtMostSixtyFramesASecond)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display->verticalFrequencyHz.value_or (0.0) >= 1.0)
        GTEST_SKIP() << "the display reports its refresh rate";

    juce::Component window;
    window.setBounds (0, 0, 100, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    int frames = 0;
    const juce::VBlankAttachment attachment (&window, [&frames] { ++frames; });
    testing_support::pumpMessagesUntil ([&frames] { return frames > 0; }, 1000);

    // A load can only make frames late, never more frequent, so the bound holds on a busy machine.
    frames = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    testing_support::pumpMessagesUntil ([] { return false; }, 1000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    EXPECT_GT (frames, 0) << "the frames ran";
    EXPECT_LE (frames / seconds, 64.0) << frames << " frames in " << seconds << " s";
    window.removeFromDesktop();
}
} // namespace

namespace
{
TEST_F (WindowFramesTest, AWindowClosedInTheRoundItsFrameWasCollectedReadsNoOtherDescriptor)
{
    // The event loop collects every callback whose descriptor is ready, in the order of the
    // descriptors' numbers, then calls them. The trigger's number is lower than the window's
    // timer's, so its callback runs first in the round: it closes the window and opens a pipe
    // in the number the window's timer had, with data waiting. The window's frame, collected in
    // the same round, then comes too late: it must leave the pipe's data alone.
    Pipe trigger;
    ASSERT_GE (trigger.readEnd(), 0);

    const auto timersBefore = timerFdNumbers();
    auto window = std::make_unique<AnimatedWindow>();
    ASSERT_TRUE (window->showAt ({ 1800, 820, 48, 48 }));
    int windowTimer = -1;
    for (auto fd : timerFdNumbers())
        if (timersBefore.count (fd) == 0)
            windowTimer = fd;
    ASSERT_GE (windowTimer, 0) << "the window's frame timer is no timer descriptor";
    ASSERT_LT (trigger.readEnd(), windowTimer) << "the trigger would not run before the frame";

    constexpr int bytesWritten = 16;
    Pipe reusing;
    int bytesLeft = -1;
    juce::LinuxEventLoop::registerFdCallback (trigger.readEnd(), [&] (int fd)
    {
        char byte = 0;
        if (read (fd, &byte, 1) != 1 || window == nullptr)
            return;

        window = nullptr;
        // Where the window's timer was, as the lowest free number would put the next pipe.
        if (dup2 (reusing.readEnd(), windowTimer) != windowTimer)
            return;
        const std::array<char, bytesWritten> data {};
        if (write (reusing.writeEnd(), data.data(), data.size()) == bytesWritten)
            bytesLeft = bytesWritten;
    });

    // Both are ready before the round starts: the frame timer has expired and the trigger has
    // its byte. Nothing runs the event loop meanwhile on this thread.
    testing_support::pumpMessagesUntil ([&] { return isReadable (windowTimer); }, 2000);
    ASSERT_TRUE (isReadable (windowTimer)) << "the window's frame timer never expired";
    const char byte = 1;
    ASSERT_EQ (write (trigger.writeEnd(), &byte, 1), 1);
    ASSERT_TRUE (isReadable (trigger.readEnd()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::LinuxEventLoop::unregisterFdCallback (trigger.readEnd());

    ASSERT_EQ (window, nullptr) << "the trigger did not run";
    ASSERT_EQ (bytesLeft, bytesWritten) << "no pipe in the window's timer's number";
    int waiting = -1;
    ioctl (windowTimer, FIONREAD, &waiting);
    EXPECT_EQ (waiting, bytesWritten) << "the closed window's frame read " << bytesWritten - waiting
                                      << " bytes of the pipe that took its descriptor's number";
    close (windowTimer);
}
} // namespace
