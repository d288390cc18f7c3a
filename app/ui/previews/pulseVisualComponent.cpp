/*
 * Builds either a pulse or a hard-sync waveform as line segments. paint adds them to a path as
 * thin filled lines, fits the path centred into the bounds inset by one pixel, and strokes it. The
 * mix value sets the stroke's opacity.
 */
#include "pulseVisualComponent.h"

#include "PreviewColours.h"

#include <algorithm>

namespace vemto
{
namespace
{
// The panels feed at most 255 / 254 * 100; far larger values would only add invisible
// resets (and unbounded loop work), negative ones would make the period meaningless.
constexpr float maximumSyncShape = 400.0f;
} // namespace

// syncMode alone picks which builder is used.
std::vector<juce::Line<float>> pulseVisualComponent::createSegments() const
{
    return syncMode ? createSyncSegments() : createPulseSegments();
}

std::vector<juce::Line<float>> pulseVisualComponent::createPulseSegments() const
{
    const int w = getWidth();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (getHeight());
    // The falling edge starts at the middle and moves left as w·shape/300: shape 100 puts it at
    // w/6, and shape 150 puts it at 0. For w = 300 and shape 60, the edge is at 90.
    const auto edge = static_cast<float> (w * 0.5 - static_cast<double> (wf * shape / 300.0f));

    return { { 0.0f, hf, 0.0f, 0.0f },
             { 0.0f, 0.0f, edge, 0.0f },
             { edge, 0.0f, edge, hf },
             { edge, hf, wf, hf },
             { wf, hf, wf, 0.0f } };
}

std::vector<juce::Line<float>> pulseVisualComponent::createSyncSegments() const
{
    // Ramps of period p drawn inward from both ends; the right half is the left half turned
    // by half a turn about the centre, and the two meet on a vertical line there.
    const int w = getWidth();
    const int h = getHeight();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (h);
    // A negative shape is treated as 0; values above the maximum are treated as the maximum.
    const auto syncShape = std::clamp (shape, 0.0f, maximumSyncShape);

    const double half = w * 0.5;
    // For shape 0 the period is half the width; each unit of shape shortens it. For w = 200 and
    // shape 40, the period is 100 / 2 = 50.
    const double period = half / (syncShape * 0.025 + 1.0);
    // The first reset comes half a period in from each end.
    double x = period * 0.5;

    std::vector<juce::Line<float>> segments;
    juce::Point<float> previousLeft { 0.0f, hf * 0.5f };
    juce::Point<float> previousRight { wf, hf * 0.5f };

    // Each pass adds a ramp up to a reset on the left and a mirrored ramp down on the right. With
    // half 100 and period 50, the resets fall at 25 and 75, and x then stops at 125.
    while (static_cast<double> (wf * 0.5f) > x)
    {
        const auto xLeft = static_cast<float> (x);
        const auto xRight = static_cast<float> (w - x);
        segments.push_back ({ previousLeft, { xLeft, 0.0f } });
        segments.push_back ({ previousRight, { xRight, hf } });
        segments.push_back ({ xLeft, 0.0f, xLeft, hf });
        segments.push_back ({ xRight, hf, xRight, 0.0f });
        previousLeft = { xLeft, hf };
        previousRight = { xRight, 0.0f };
        x += period;
    }

    // How far the last ramp has risen by the centre, times h. With x = 125, half = 100 and period
    // = 50: k = (-0.5 + 1)·h = h/2, so low and high both equal h/2 and the centre line has zero
    // length.
    const double k = ((half - x) / period + 1.0) * h;
    const auto centre = static_cast<float> (half);
    const auto low = static_cast<float> (h - k);
    const auto high = static_cast<float> (k);
    segments.push_back ({ previousLeft, { centre, low } });
    segments.push_back ({ previousRight, { centre, high } });
    segments.push_back ({ centre, low, centre, high });
    return segments;
}

void pulseVisualComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // The line thickness is one sixtieth of the width; the stroke below is twice that.
    const auto thickness = static_cast<float> (w * 0.016667);

    juce::Path path;
    for (const auto& segment : createSegments())
        path.addLineSegment (segment, thickness);

    const auto bounds = path.getBounds();
    if (w <= 2 || h <= 2 || bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    // Keeps proportions and centres the path within the inset rectangle.
    path.applyTransform (path.getTransformToScaleToFit (1.0f, 1.0f, static_cast<float> (w - 2),
                                                        static_cast<float> (h - 2), true, juce::Justification::centred));

    // A negative mix gives full transparency; a mix of 50 halves both gradient colours' alpha.
    const auto opacity = std::max (0.0f, mix / 100.0f);
    g.setGradientFill (juce::ColourGradient (previewColours::green.withMultipliedAlpha (opacity), 0.0f, 0.0f,
                                             previewColours::blue.withMultipliedAlpha (opacity),
                                             static_cast<float> (w), 0.0f, false));
    g.strokePath (path, previewColours::outlineStroke (2.0f * thickness));
}
} // namespace vemto
