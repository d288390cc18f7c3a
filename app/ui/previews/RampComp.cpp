/*
 * Maps the start, time and end percentages to a line of three points inside an inset box. It
 * paints that line with a gradient over a dark rounded background.
 */
#include "RampComp.h"

#include "Palette.h"
#include "PreviewColours.h"

namespace vemto
{
namespace
{
struct RampGeometry
{
    float x0, xTime, xEnd, yStart, yEnd;
};

RampGeometry rampGeometry (const RampComp& ramp)
{
    const auto wf = static_cast<float> (ramp.getWidth());
    const auto hf = static_cast<float> (ramp.getHeight());
    // The drawing box is 85% of the component in each direction.
    const float drawWidth = wf - wf * 0.15f;
    const float drawHeight = hf - hf * 0.15f;
    const float x0 = drawWidth * 0.085f;
    // Level 100 reaches 20% of drawHeight below the top, and level 0 sits at drawHeight. For h =
    // 200, a start of 50 gives y = 170 - 68 = 102.
    const double range = drawHeight * 0.8;

    // A time of 100 puts the end of the transition at xEnd, so the line has no flat part.
    return { x0,
             static_cast<float> (ramp.time / 100.0 * drawWidth + x0),
             x0 + drawWidth,
             static_cast<float> (drawHeight - ramp.start / 100.0 * range),
             static_cast<float> (drawHeight - ramp.end / 100.0 * range) };
}
} // namespace

juce::Path RampComp::createPath() const
{
    const auto r = rampGeometry (*this);
    juce::Path path;
    path.startNewSubPath (r.x0, r.yStart);
    path.lineTo (r.xTime, r.yEnd);
    path.lineTo (r.xEnd, r.yEnd);
    return path;
}

void RampComp::paint (juce::Graphics& g)
{
    g.setColour (palette::darkGround);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);

    const auto r = rampGeometry (*this);
    // The gradient runs between the line's two end points.
    g.setGradientFill (juce::ColourGradient (previewColours::green, r.x0, r.yStart, previewColours::blue, r.xEnd,
                                             r.yEnd, false));
    // The stroke is 1/35 of the height, for example 2 for a height of 70.
    g.strokePath (createPath(), previewColours::outlineStroke (static_cast<float> (getHeight() * 0.02857142857)));
}
} // namespace vemto
