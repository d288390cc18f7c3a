// A window with nothing to draw stops asking for frames, and a repaint brings them back; while
// it animates, its frames wake the message thread only. Each frame used to be a round trip
// through JUCE's timer thread (it posts the frame to the message thread and waits for it to be
// handled), so a window that asked for frames at the display's refresh rate for as long as it
// existed kept that thread waking over a hundred times a second. The frames now come from a
// timer file descriptor that the message thread's event loop polls, armed only while the
// window wants frames. Idle, the timer thread only wakes for the timers that run. The wake-ups are counted as the thread's voluntary context switches: the gap between
// the rates is wide enough that a loaded machine, which delays wake-ups but does not add them,
// cannot close it.

#include "DisplayTestSupport.h"
#include "MessageLoop.h"
#include "PaintCounter.h"
#include "ProcessDescriptors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

using testing_support::timerThreadWakeUps;

namespace
{
/** Timer file descriptors of this process that are armed to fire every `periodLimitMs` or
    more often: a window's frame timer while it asks for frames. */
int armedFastTimerFds (int periodLimitMs)
{
    int armed = 0;
    for (const auto& fd : std::filesystem::directory_iterator ("/proc/self/fd"))
    {
        std::error_code error;
        if (std::filesystem::read_symlink (fd.path(), error).string() != "anon_inode:[timerfd]")
            continue;
        std::ifstream info ("/proc/self/fdinfo/" + fd.path().filename().string());
        for (std::string line; std::getline (info, line);)
        {
            long seconds = 0, nanoseconds = 0;
            if (std::sscanf (line.c_str(), "it_interval: (%ld, %ld)", &seconds, &nanoseconds) == 2
                && (seconds != 0 || nanoseconds != 0) && seconds * 1000 + nanoseconds / 1000000 <= periodLimitMs)
                ++armed;
        }
    }
    return armed;
}

/** Pumps messages for a second at a time until a second passes in which the timer thread woke
    fewer than `limit` times, or `timeoutMs` pass; returns the fewest wake-ups of any second. */
long fewestTimerWakeUpsInASecond (long limit, int timeoutMs)
{
    long fewest = std::numeric_limits<long>::max();
    for (int waited = 0; waited < timeoutMs && fewest >= limit; waited += 1000)
    {
        const auto before = timerThreadWakeUps();
        testing_support::pumpMessagesUntil ([] { return false; }, 1000);
        const auto after = timerThreadWakeUps();
        if (before && after)
            fewest = std::min (fewest, *after - *before);
    }
    return fewest;
}

using IdleWindowFramesTest = editor_test::OnScreen<>;

TEST_F (IdleWindowFramesTest, AnIdleWindowStopsItsFramesAndARepaintStartsThemAgain)
{
    // A small window in a corner, where other tests' windows do not uncover it.
    testing_support::PaintCounter window;
    ASSERT_TRUE (window.showAt ({ 1800, 980, 48, 48 }));
    // The frames run at the refresh rate while the window keeps its back buffer, three seconds
    // after its last paint; then they stop. Wherever they come from: the timer thread (which a
    // Timer elsewhere in the process may have started) or a timer file descriptor.
    const auto stillAskingForFrames = [] { return armedFastTimerFds (100) > 0; };
    testing_support::pumpMessagesUntil ([&] { return ! stillAskingForFrames(); }, 15000);
    EXPECT_FALSE (stillAskingForFrames()) << "the idle window's frame timer is still armed";
    if (timerThreadWakeUps().has_value())
    {
        EXPECT_LT (fewestTimerWakeUpsInASecond (40, 15000), 40) << "the idle window still asks for frames";
    }

    const auto paintsBefore = window.paints;
    window.repaint();
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return window.paints > paintsBefore; }, 2000))
        << "a repaint of an idle window was not painted";
}

/** Counts the frames of the window that shows it. */
struct FrameCounter : testing_support::PaintCounter
{
    int frames = 0;
    juce::VBlankAttachment attachment { this, [this] { ++frames; } };
};

TEST_F (IdleWindowFramesTest, AnAnimatedWindowsFramesWakeNoOtherThread)
{
    FrameCounter window;
    ASSERT_TRUE (window.showAt ({ 1800, 900, 48, 48 }));

    // A Timer of its own makes sure that the timer thread runs, as in the application.
    struct Idle : juce::Timer { void timerCallback() override {} } idle;
    idle.startTimer (500);

    testing_support::pumpMessagesUntil ([] { return timerThreadWakeUps().has_value(); }, 2000);
    const auto wakeUpsBefore = timerThreadWakeUps();
    ASSERT_TRUE (wakeUpsBefore.has_value()) << "no timer thread named \"JUCE Timer\"";
    const auto framesBefore = window.frames;
    testing_support::pumpMessagesUntil ([] { return false; }, 1000);
    const auto frames = window.frames - framesBefore;
    const auto wakeUps = *timerThreadWakeUps() - *wakeUpsBefore;

    // 60 frames a second; the timer thread wakes about twice a tick of the Timer. A frame
    // through the timer thread wakes it twice or more.
    EXPECT_GE (frames, 20) << "the window's frames did not run";
    EXPECT_LT (wakeUps, frames) << "the timer thread woke " << wakeUps << " times for " << frames << " frames";
}
} // namespace
