#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace vemto
{
/** Calls a function whenever a component may have started or stopped showing: it or any of
    its parents was shown or hidden, its parents changed, its window came or went, or the window
    was minimised or restored (the window's own visibility change). A
    component hears only of its own visibility, so a timer that should run only while its
    component can be seen needs this.

    Message thread only. Build it after what the function uses, so that it goes first. */
class ShowingWatcher : private juce::ComponentMovementWatcher
{
public:
    ShowingWatcher (juce::Component& component, std::function<void()> whenChanged)
        : juce::ComponentMovementWatcher (&component),
          onChange (std::move (whenChanged))
    {
    }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override             { onChange(); }
    void componentVisibilityChanged() override       { onChange(); }

    std::function<void()> onChange;
};
} // namespace vemto
