// JUCE's timer thread sleeps until its first timer is due, and a round of timers wakes it once.
// It used to wake every 100 ms as well, only to keep the approximate millisecond counter fresh
// (ten wake-ups a second of an application at rest, whose few timers tick twice a second), and
// a second time each round for the message thread's word that the round's timers had been
// called. Wake-ups are counted as the thread's voluntary context switches; a loaded machine
// delays them but adds none.

#include "MessageLoop.h"
#include "ProcessDescriptors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using testing_support::timerThreadWakeUps;

struct CountedTicks : juce::Timer
{
    int count = 0;
    void timerCallback() override { ++count; }
};

TEST (TimerThreadSleep, ATimerTwiceASecondWakesTheTimerThreadOnlyForItsTicks)
{
    CountedTicks ticks;
    ticks.startTimer (500);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ticks.count > 0 && timerThreadWakeUps(); }, 5000));

    const auto wakeUpsBefore = *timerThreadWakeUps();
    const auto ticksBefore = ticks.count;
    testing_support::pumpMessagesUntil ([] { return false; }, 3000);
    const auto wakeUps = *timerThreadWakeUps() - wakeUpsBefore;
    const auto ticked = ticks.count - ticksBefore;

    // A tick wakes the thread once; the bound allows three, as a round cost before it stopped
    // waiting for the message thread, so that this sleep is tested on its own. Waking every
    // 100 ms added thirty in these three seconds.
    EXPECT_GE (ticked, 1);
    EXPECT_LE (wakeUps, 3 * ticked + 6) << wakeUps << " wake-ups for " << ticked << " ticks";
}

TEST (TimerThreadSleep, ARoundOfTimersWakesTheTimerThreadOnce)
{
    // Two timers whose rounds fall apart, and one that is restarted from another's callback.
    CountedTicks fast, slow;
    struct Restarting : juce::Timer
    {
        juce::Timer* toRestart = nullptr;
        int count = 0;
        void timerCallback() override
        {
            ++count;
            toRestart->startTimer (150);
        }
    } restarting;
    fast.startTimer (100);
    slow.startTimer (370);
    restarting.toRestart = &slow;
    restarting.startTimer (1000);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return fast.count > 0 && timerThreadWakeUps(); }, 5000));

    const auto wakeUpsBefore = *timerThreadWakeUps();
    const auto ticksBefore = fast.count + slow.count + restarting.count;
    testing_support::pumpMessagesUntil ([] { return false; }, 3000);
    const auto wakeUps = *timerThreadWakeUps() - wakeUpsBefore;
    const auto ticked = fast.count + slow.count + restarting.count - ticksBefore;

    // Each round (one or more timers due together) is one wake-up when it is due, a restart one
    // more; waiting for the message thread's word that a round had been called added one a round
    // or more, so at least twice as many wake-ups as rounds.
    EXPECT_GE (fast.count, 10);
    EXPECT_GE (restarting.count, 1);
    EXPECT_LE (wakeUps, ticked + ticked / 4 + 4) << wakeUps << " wake-ups for " << ticked << " ticks";
}

TEST (TimerThreadSleep, ATimerStartedOrRestartedWhileTheThreadSleepsWaitsItsWholePeriod)
{
    // The thread counts its timers down from its last reading of the clock, taken before a sleep
    // as long as its first timer's period (a second with no timer): a timer started or restarted
    // during that sleep must not be charged for it. A loaded machine only makes ticks later.
    struct FirstTick : juce::Timer
    {
        double at = 0;
        void timerCallback() override
        {
            if (at == 0)
                at = juce::Time::getMillisecondCounterHiRes();
        }
    };
    for (const bool restarted : { false, true })
    {
        FirstTick tick;
        if (restarted)
            tick.startTimer (5000);
        testing_support::pumpMessagesUntil ([] { return false; }, 700);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        tick.startTimer (300);
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return tick.at != 0; }, 5000));
        EXPECT_GE (tick.at - started, 295.0) << (restarted ? "restarted" : "started");
    }
}
