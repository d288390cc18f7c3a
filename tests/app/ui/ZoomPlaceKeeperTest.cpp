#include "ZoomPlaceKeeper.h"

#include <gtest/gtest.h>

using vemto::ZoomPlaceKeeper;

namespace
{
// A window manager's reports reach the window as changes of its bounds: a plain component
// stands in for the window, its setBounds for a report.
const juce::Rectangle<int> normalPlace { 700, 300, 802, 678 };
const juce::Rectangle<int> zoomedPlace { 700, 77, 1202, 1003 };

TEST (ZoomPlaceKeeper, LateReportsOfTheBoundsBeforeAZoomAreAnsweredWithTheZoomsAndAnyOtherPlaceIsKept)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> before, zoom, report, expected;
    };
    const Case cases[] = {
        { "zoom-out, the zoomed place reported late", zoomedPlace, normalPlace, zoomedPlace.withSize (802, 678), normalPlace },
        { "zoom-out, the zoomed size reported late", zoomedPlace, normalPlace, normalPlace.withSize (1202, 1003), normalPlace },
        { "zoom-out, both reported late", zoomedPlace, normalPlace, zoomedPlace, normalPlace },
        { "zoom-in, the normal place reported late", normalPlace, zoomedPlace, normalPlace, zoomedPlace },
        { "zoom-out, then the user's move", zoomedPlace, normalPlace, normalPlace.withPosition (400, 50), normalPlace.withPosition (400, 50) },
        { "zoom-out, then the user's resize", zoomedPlace, normalPlace, normalPlace.withWidth (900), normalPlace.withWidth (900) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component window;
        window.setBounds (c.zoom);
        ZoomPlaceKeeper keeper;
        keeper.keep (window, c.before, c.zoom);

        window.setBounds (c.report);
        EXPECT_EQ (window.getBounds(), c.expected);

        // Once the user's place is kept, a report of the old bounds is the user's too.
        window.setBounds (c.before);
        EXPECT_EQ (window.getBounds(), c.expected == c.zoom ? c.zoom : c.before);
    }
}

TEST (ZoomPlaceKeeper, AManagerThatKeepsRefusingIsAskedABoundedNumberOfTimes)
{
    juce::Component window;
    window.setBounds (normalPlace);
    ZoomPlaceKeeper keeper;
    keeper.keep (window, zoomedPlace, normalPlace);

    int requests = 0;
    for (int report = 0; report < 100; ++report)
    {
        window.setBounds (zoomedPlace);
        requests += window.getBounds() == normalPlace ? 1 : 0;
    }
    EXPECT_EQ (requests, ZoomPlaceKeeper::maximumRequestsAgain);
}

TEST (ZoomPlaceKeeper, LetsGoOfAWindowDeletedWhileKept)
{
    ZoomPlaceKeeper keeper;
    {
        juce::Component window;
        window.setBounds (normalPlace);
        keeper.keep (window, zoomedPlace, normalPlace);
    }
    keeper.stop(); // must not touch the deleted window
    SUCCEED();
}
} // namespace
