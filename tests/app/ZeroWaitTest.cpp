// Asking an event whether it has been signalled, with a wait of zero milliseconds, must not put
// the thread to sleep: JUCE's timer thread asks so before every round of timer callbacks, and
// each sleep is a wake-up of an otherwise idle process.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace
{
long voluntarySwitchesOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}
} // namespace

TEST (ZeroWait, AnUnsignalledEventAnswersAtOnceWithoutSleeping)
{
    const juce::WaitableEvent event;
    constexpr int looks = 1000;

    const auto before = voluntarySwitchesOfThisThread();
    int signalled = 0;
    for (int i = 0; i < looks; ++i)
        signalled += event.wait (0) ? 1 : 0;
    const auto switches = voluntarySwitchesOfThisThread() - before;

    EXPECT_EQ (signalled, 0);
    // A thread that never sleeps is only switched out by others (involuntary switches).
    EXPECT_LT (switches, looks / 10) << switches << " sleeps in " << looks << " looks";

    event.signal();
    EXPECT_TRUE (event.wait (0)) << "a signalled event is still seen";
    EXPECT_FALSE (event.wait (0)) << "and reset by the look, as before";
}
