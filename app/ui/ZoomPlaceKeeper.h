#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/** Holds a window at the bounds a zoom gave it while the window manager catches up.

    Under a window manager the window hears of its requests late and in turn, and a busy
    manager can still be applying the request before the zoom (the old size or the old place)
    after the zoom's own request went out: the window then stays where the zoom took it from.
    For a moment after the zoom, a report that tells the old place or the old size, and
    otherwise the zoom's own, asks for the zoom's bounds again. Any other report is the user's
    move or resize, and the keeper lets go at once.

    Message thread only. */
class ZoomPlaceKeeper : private juce::ComponentListener,
                        private juce::Timer
{
public:
    ~ZoomPlaceKeeper() override;

    /** Starts keeping `window` at `zoomBounds` against late reports of `boundsBefore`. */
    void keep (juce::Component& window, juce::Rectangle<int> boundsBefore, juce::Rectangle<int> zoomBounds);

    /** Lets go of the window. */
    void stop();

    /** How long after the zoom (or after its last request again) late reports are watched for:
        far longer than a window manager takes, far shorter than a user's next move. */
    static constexpr int settleMilliseconds = 2000;

    /** A bound on the requests made again for one zoom, in case a manager keeps refusing. */
    static constexpr int maximumRequestsAgain = 20;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;
    void timerCallback() override;

    bool isLateReport (juce::Rectangle<int> reported) const noexcept;

    juce::Component::SafePointer<juce::Component> window;
    juce::Rectangle<int> before, target;
    int requestsLeft = 0;
};
} // namespace vemto
