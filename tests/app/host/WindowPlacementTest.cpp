#include "WindowPlacement.h"

#include <gtest/gtest.h>

namespace
{
using juce::Rectangle;
namespace Placement = vemto::WindowPlacement;

const Rectangle<int> fullHd { 0, 0, 1920, 1080 };
const Rectangle<int> small { 0, 0, 800, 600 };
const Rectangle<int> window { 0, 0, 802, 678 };

TEST (WindowPlacement, AFirstStartIsCentredOrTopLeftWhereTheDisplayIsSmaller)
{
    struct Case { Rectangle<int> area, placed; };
    const Case cases[] {
        { fullHd, { 559, 201, 802, 678 } },
        { small, { 0, 0, 802, 678 } },                 // taller and wider: title bar at the top, left end at the left
        { { 0, 0, 1024, 600 }, { 111, 0, 802, 678 } }, // taller only
        { { 0, 0, 800, 900 }, { 0, 111, 802, 678 } },  // wider only
        { { 1920, 24, 1280, 1000 }, { 2159, 185, 802, 678 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Placement::centredWithin (window, c.area), c.placed) << c.area.toString();
}

TEST (WindowPlacement, ASavedPlaceIsKeptWhenTheWholeWindowIsOnTheDisplaysAndBroughtOnToThemElse)
{
    const juce::Array<Rectangle<int>> one { fullHd };
    const juce::Array<Rectangle<int>> two { fullHd, { 1920, 0, 1280, 1024 } };

    struct Case { juce::Array<Rectangle<int>> areas; Rectangle<int> saved, restored; };
    const Case cases[] {
        { one, { 200, 150, 802, 678 }, { 200, 150, 802, 678 } },
        { one, { 0, 0, 802, 678 }, { 0, 0, 802, 678 } },
        { one, { 1118, 402, 802, 678 }, { 1118, 402, 802, 678 } },     // touching the bottom right corner
        { one, { 1900, 1050, 802, 678 }, { 1118, 402, 802, 678 } },    // 20 x 30 pixels showed
        { one, { -790, 300, 802, 678 }, { 0, 300, 802, 678 } },        // close button off the left edge
        { one, { 300, -670, 802, 678 }, { 300, 0, 802, 678 } },        // title bar above the top
        { one, { 300, 1075, 802, 678 }, { 300, 402, 802, 678 } },
        { one, { 100000, -80000, 802, 678 }, { 559, 201, 802, 678 } }, // on no display: centred
        { { small }, { 1000, 500, 802, 678 }, { 0, 0, 802, 678 } },    // saved on a larger display
        { { small }, { 0, 0, 802, 678 }, { 0, 0, 802, 678 } },
        { two, { 1500, 300, 802, 678 }, { 1500, 300, 802, 678 } },     // across two displays, all on them
        { two, { 2900, 900, 802, 678 }, { 2398, 346, 802, 678 } },     // mostly on the second one
        { two, { 1500, 800, 802, 678 }, { 1118, 402, 802, 678 } },     // mostly on the first one
    };

    for (const auto& c : cases)
        EXPECT_EQ (Placement::restoredBounds (c.saved, c.areas, c.areas.getFirst()), c.restored) << c.saved.toString();
}
} // namespace
