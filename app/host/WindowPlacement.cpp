#include "WindowPlacement.h"

namespace vemto::WindowPlacement
{
namespace
{
/** The start of a span of `length` kept inside [areaStart, areaStart + areaLength): moved in
    as little as possible, or at the area's start when it is longer than the area. */
int fitSpan (int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength)
        return areaStart;

    return juce::jlimit (areaStart, areaStart + areaLength - length, start);
}

int overlapArea (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const auto common = a.getIntersection (b);
    return common.getWidth() * common.getHeight();
}
} // namespace

juce::Rectangle<int> fitWithin (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    return window.withPosition (fitSpan (window.getX(), window.getWidth(), area.getX(), area.getWidth()),
                                fitSpan (window.getY(), window.getHeight(), area.getY(), area.getHeight()));
}

juce::Rectangle<int> centredWithin (juce::Rectangle<int> size, juce::Rectangle<int> area)
{
    return fitWithin (size.withCentre (area.getCentre()), area);
}

juce::Rectangle<int> restoredBounds (juce::Rectangle<int> saved, const juce::Array<juce::Rectangle<int>>& areas,
                                     juce::Rectangle<int> mainArea)
{
    juce::RectangleList<int> desktop;
    for (const auto& area : areas)
        desktop.add (area);

    if (desktop.containsRectangle (saved))
        return saved;

    const juce::Rectangle<int>* best = nullptr;
    for (const auto& area : areas)
        if (overlapArea (saved, area) > (best != nullptr ? overlapArea (saved, *best) : 0))
            best = &area;

    if (best == nullptr)
        return centredWithin (saved, mainArea);

    return fitWithin (saved, *best);
}
} // namespace vemto::WindowPlacement
