#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/** Where the main window goes on the displays at start, so that the user can always reach
    its title bar: the close, minimise and gear buttons sit at its left end. Pure functions of
    rectangles, for the window and for tests. */
namespace WindowPlacement
{
/** `window` moved as little as possible to lie inside `area`; along a side on which it is
    larger than the area, its top (or left) edge goes to the area's: the title bar stays on
    the display and the rest hangs past the bottom (or right) edge. */
juce::Rectangle<int> fitWithin (juce::Rectangle<int> window, juce::Rectangle<int> area);

/** A window of `size` centred on `area`, fitted into it: on a display smaller than the window
    its title bar is at the top and its left end at the left. */
juce::Rectangle<int> centredWithin (juce::Rectangle<int> size, juce::Rectangle<int> area);

/** Where a window saved at `saved` comes back, on displays with the user areas `areas`
    (`mainArea` is the main display's):
    - wholly on the displays: kept as saved;
    - partly on them: fitted into the display it overlaps most;
    - on none of them (a display that has gone): centred on the main display. */
juce::Rectangle<int> restoredBounds (juce::Rectangle<int> saved, const juce::Array<juce::Rectangle<int>>& areas,
                                     juce::Rectangle<int> mainArea);
} // namespace WindowPlacement
} // namespace vemto
