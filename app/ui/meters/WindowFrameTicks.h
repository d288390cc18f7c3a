#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

namespace vemto
{
/** Calls a function at a steady average rate, taking the calls from the frame callback of the
    window that shows a component rather than from a timer of its own: the window's frames
    run anyway while anything in it animates, so the ticks add no wake-ups of their own.
    A frame that comes before the next tick is due is skipped; one that comes late keeps the
    average (or starts afresh after a long gap). No ticks while the component has no window.

    Message thread only. */
class WindowFrameTicks
{
public:
    WindowFrameTicks (juce::Component& component, double tickIntervalMs, std::function<void()> onTick)
        : owner (component), intervalMs (tickIntervalMs), tick (std::move (onTick))
    {
    }

    /** Ticks from the next window frame on; nothing when already running. */
    void start()
    {
        if (frames != nullptr)
            return;
        nextTickMs = juce::Time::getMillisecondCounterHiRes();
        frames = std::make_unique<juce::VBlankAttachment> (&owner, [this] { onWindowFrame(); });
    }

    void stop()                                   { frames.reset(); }
    bool isRunning() const noexcept               { return frames != nullptr; }

private:
    void onWindowFrame()
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (now < nextTickMs)
            return;

        nextTickMs = now - nextTickMs < intervalMs ? nextTickMs + intervalMs : now + intervalMs;
        tick();
    }

    juce::Component& owner;
    double intervalMs;
    std::function<void()> tick;
    double nextTickMs = 0.0;     // on the high-resolution millisecond clock
    std::unique_ptr<juce::VBlankAttachment> frames;
};
} // namespace vemto
