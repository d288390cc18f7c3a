/*
 * Builds two cycles whose middle and peak heights follow shape. The path is then stretched into
 * the bounds, inset by one pixel, and stroked with a gradient.
 */
#include "SawTriangleVisualComponent.h"

#include "PreviewColours.h"

namespace vemto
{
juce::Path SawTriangleVisualComponent::createPath() const
{
    const int w = getWidth();
    const int h = getHeight();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (h);
    const double s = shape * 0.01;
    // For shape 0 the peak is at the top and the middle at half height, giving a straight rising
    // ramp, a sawtooth. For shape 100 the peak is at the bottom and the middle at the top, giving
    // a triangle.
    const auto peak = static_cast<float> (s * h);
    const auto mid = static_cast<float> ((0.5 - s * 0.5) * h);

    juce::Path path;
    path.startNewSubPath (0.0f, hf);
    path.lineTo (static_cast<float> (0.25 * w), mid);
    path.lineTo (static_cast<float> (0.5 * w), peak);
    // The drop at the end of each cycle; for shape 100 it has zero length.
    path.lineTo (static_cast<float> (0.5 * w), hf);
    path.lineTo (static_cast<float> (0.75 * w), mid);
    path.lineTo (wf, peak);
    path.lineTo (wf, hf);
    return path;
}

void SawTriangleVisualComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    auto path = createPath();
    const auto bounds = path.getBounds();
    // Nothing is drawn when the component is too small to inset, or when the path is flat in
    // either direction.
    if (w <= 2 || h <= 2 || bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    // The gradient's end point uses the unscaled peak height.
    g.setGradientFill (juce::ColourGradient (previewColours::green, 0.0f, static_cast<float> (h), previewColours::blue,
                                             static_cast<float> (w), static_cast<float> (shape * 0.01 * h), false));
    // Stretches the path to fill the inset rectangle without keeping proportions.
    path.applyTransform (path.getTransformToScaleToFit (1.0f, 1.0f, static_cast<float> (w - 2),
                                                        static_cast<float> (h - 2), false));
    // The stroke is 5% of the width.
    g.strokePath (path, previewColours::outlineStroke (static_cast<float> (0.05 * w)));
}
} // namespace vemto
