#pragma once

#include "AutoLevelAnalyzer.h"
#include "MessageLoop.h"
#include "SynthPatchAutoLevelThread.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>

namespace autolevel_test
{
/** Generous: under ThreadSanitizer one measurement takes well over a second. */
constexpr int measurementTimeoutMs = 60000;

/** The level a fresh analyzer measures for `patch` (a fresh one starts its noise from the seed,
    as a fresh levelling thread does). */
inline int freshMeasurement (const SynthPatch& patch)
{
    auto copy = patch;
    copy[SynthPatchByte::outputLevel] = static_cast<std::uint8_t> (-127);
    auto analyzer = std::make_unique<AutoLevelAnalyzer>();
    linkAnalyzer (*analyzer, &copy);
    measureAndSetLevel (*analyzer);
    return copy.signedAt (SynthPatchByte::outputLevel);
}

/** Runs the message loop for a while, whatever happens. */
inline void pumpFor (int milliseconds)
{
    testing_support::pumpMessagesUntil ([] { return false; }, milliseconds);
}

/** Runs the message loop in 1 ms steps until a measurement is under way. */
inline bool pumpUntilMeasuring (const SynthPatchAutoLevelThread& thread)
{
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (! thread.isThreadRunning() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return thread.isThreadRunning();
}

/** Runs the message loop until `count` measurements have started and the thread is idle. */
inline bool pumpUntilMeasured (const SynthPatchAutoLevelThread& thread, int count)
{
    return testing_support::pumpMessagesUntil (
        [&] { return thread.getMeasurementCount() >= count && ! thread.isThreadRunning() && ! thread.isUpdatePending(); },
        measurementTimeoutMs);
}
} // namespace autolevel_test
