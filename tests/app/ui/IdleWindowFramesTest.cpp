// A window with nothing to draw stops asking for frames, and a repaint brings them back. Each
// frame is a wake-up of JUCE's timer thread (it posts the frame to the message thread and waits
// for it to be handled), so a window that asked for frames at the display's refresh rate for as
// long as it existed kept the thread waking over a hundred times a second. Idle, the thread
// only wakes ten times a second to keep its clock fresh. The wake-ups are counted as the
// thread's voluntary context switches: the gap between the two rates is wide enough that a
// loaded machine, which delays wake-ups but does not add them, cannot close it.

#include "DisplayTestSupport.h"
#include "MessageLoop.h"
#include "PaintCounter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace
{
/** The times JUCE's timer thread has given up the processor to wait, read from /proc. */
std::optional<long> timerThreadWakeUps()
{
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::string name;
        std::getline (std::ifstream (task.path() / "comm"), name);
        if (name != "JUCE Timer")
            continue;
        std::ifstream status (task.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                return std::stol (line.substr (line.find (':') + 1));
    }
    return std::nullopt;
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
    ASSERT_TRUE (timerThreadWakeUps().has_value()) << "no timer thread named \"JUCE Timer\"";

    // The frames run at the refresh rate (60 Hz or more, two wake-ups each) while the window
    // keeps its back buffer, three seconds after its last paint; then they stop.
    EXPECT_LT (fewestTimerWakeUpsInASecond (40, 15000), 40) << "the idle window still asks for frames";

    const auto paintsBefore = window.paints;
    window.repaint();
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return window.paints > paintsBefore; }, 2000))
        << "a repaint of an idle window was not painted";
}
} // namespace
