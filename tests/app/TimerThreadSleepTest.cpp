// JUCE's timer thread sleeps until its first timer is due. It used to wake every 100 ms as
// well, only to keep the approximate millisecond counter fresh: ten wake-ups a second of an
// application at rest, whose few timers tick twice a second. Wake-ups are counted as the
// thread's voluntary context switches; a loaded machine delays them but adds none.

#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
} // namespace

TEST (TimerThreadSleep, ATimerTwiceASecondWakesTheTimerThreadOnlyForItsTicks)
{
    struct Ticks : juce::Timer
    {
        int count = 0;
        void timerCallback() override { ++count; }
    } ticks;
    ticks.startTimer (500);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ticks.count > 0 && timerThreadWakeUps(); }, 5000));

    const auto wakeUpsBefore = *timerThreadWakeUps();
    const auto ticksBefore = ticks.count;
    testing_support::pumpMessagesUntil ([] { return false; }, 3000);
    const auto wakeUps = *timerThreadWakeUps() - wakeUpsBefore;
    const auto ticked = ticks.count - ticksBefore;

    // A tick wakes the thread when it is due and when its message has been handled, now and then
    // once more on the timer lock; waking every 100 ms added thirty in these three seconds.
    EXPECT_GE (ticked, 1);
    EXPECT_LE (wakeUps, 3 * ticked + 6) << wakeUps << " wake-ups for " << ticked << " ticks";
}
