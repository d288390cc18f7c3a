#include "ZoomPlaceKeeper.h"

namespace vemto
{
ZoomPlaceKeeper::~ZoomPlaceKeeper()
{
    stop();
}

void ZoomPlaceKeeper::keep (juce::Component& windowToKeep, juce::Rectangle<int> boundsBefore, juce::Rectangle<int> zoomBounds)
{
    stop();

    if (boundsBefore == zoomBounds)
        return;

    window = &windowToKeep;
    before = boundsBefore;
    target = zoomBounds;
    requestsLeft = maximumRequestsAgain;
    windowToKeep.addComponentListener (this);
    startTimer (settleMilliseconds);
}

void ZoomPlaceKeeper::stop()
{
    stopTimer();

    if (auto* kept = window.getComponent())
        kept->removeComponentListener (this);

    window = nullptr;
}

bool ZoomPlaceKeeper::isLateReport (juce::Rectangle<int> reported) const noexcept
{
    // Each half (place, size) is either the zoom's or the one before it: a manager applying
    // the requests in turn passes through such mixtures on its way.
    const auto placeIsOld = reported.getPosition() == before.getPosition();
    const auto sizeIsOld = reported.getWidth() == before.getWidth() && reported.getHeight() == before.getHeight();
    const auto placeIsZooms = reported.getPosition() == target.getPosition();
    const auto sizeIsZooms = reported.getWidth() == target.getWidth() && reported.getHeight() == target.getHeight();
    return (placeIsOld || placeIsZooms) && (sizeIsOld || sizeIsZooms);
}

void ZoomPlaceKeeper::componentMovedOrResized (juce::Component& component, bool, bool)
{
    const auto reported = component.getBounds();

    if (reported == target)
        return;

    if (! isLateReport (reported) || requestsLeft <= 0)
    {
        stop(); // the user's own move or resize: it stays
        return;
    }

    --requestsLeft;
    component.setBounds (target);
    startTimer (settleMilliseconds);
}

void ZoomPlaceKeeper::componentBeingDeleted (juce::Component&)
{
    stop();
}

void ZoomPlaceKeeper::timerCallback()
{
    stop();
}
} // namespace vemto
