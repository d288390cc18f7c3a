#include "RampComp.h"
#include "SawTriangleVisualComponent.h"
#include "pulseVisualComponent.h"

#include <gtest/gtest.h>

namespace vemto
{
namespace
{
using Lines = std::vector<juce::Line<float>>;

/** Alpha of every pixel of a component drawn on a transparent image. */
int maximumAlpha (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    }
    int alpha = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            alpha = std::max (alpha, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
    return alpha;
}

/** The x of every vertical segment that spans the full height, left to right. */
std::vector<float> fullHeightVerticals (const Lines& lines, float height)
{
    std::vector<float> xs;
    for (const auto& l : lines)
        if (l.isVertical() && std::abs (std::abs (l.getEndY() - l.getStartY()) - height) < 1.0e-3f)
            xs.push_back (l.getStartX());
    std::sort (xs.begin(), xs.end());
    return xs;
}

TEST (PulseVisualComponent, PulseEdgeNarrowsFromHalfToASixthOfTheWidth)
{
    pulseVisualComponent pulse;
    pulse.setSize (60, 40);

    pulse.shape = 0.0f;
    auto lines = pulse.createSegments();
    ASSERT_EQ (lines.size(), 5u);
    EXPECT_EQ (lines[1], juce::Line<float> (0.0f, 0.0f, 30.0f, 0.0f)); // high for the left half
    EXPECT_EQ (lines[2], juce::Line<float> (30.0f, 0.0f, 30.0f, 40.0f));
    EXPECT_EQ (lines[4], juce::Line<float> (60.0f, 40.0f, 60.0f, 0.0f));

    pulse.shape = 100.0f;
    EXPECT_FLOAT_EQ (pulse.createSegments()[2].getStartX(), 10.0f); // left sixth

    pulse.shape = 255.0f / 254.0f * 100.0f; // the panels' top value: still a valid, slightly narrower pulse
    EXPECT_LT (pulse.createSegments()[2].getStartX(), 10.0f);
    EXPECT_GT (pulse.createSegments()[2].getStartX(), 9.0f);
}

TEST (PulseVisualComponent, SyncShapeSetsTheNumberOfResetsAndIsPointSymmetric)
{
    pulseVisualComponent pulse;
    pulse.setSize (80, 40);
    pulse.syncMode = true;

    pulse.shape = 0.0f; // one ramp from each side: period W / 2, first reset at W / 4
    auto lines = pulse.createSegments();
    EXPECT_EQ (fullHeightVerticals (lines, 40.0f), (std::vector<float> { 20.0f, 60.0f }));
    EXPECT_EQ (lines.back(), juce::Line<float> (40.0f, 20.0f, 40.0f, 20.0f)); // the halves meet at the centre

    pulse.shape = 100.0f; // period W / 10: more resets, mirrored about the centre
    const auto xs = fullHeightVerticals (pulse.createSegments(), 40.0f);
    ASSERT_GT (xs.size(), 3u);
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR (xs[i] + xs[xs.size() - 1 - i], 80.0f, 1.0e-3f);

    pulse.shape = -1.0e9f; // out of range values neither hang nor produce non-finite points
    for (auto shape : { -1.0e9f, 1.0e9f, -40.0f })
    {
        pulse.shape = shape;
        for (const auto& l : pulse.createSegments())
            EXPECT_TRUE (std::isfinite (l.getStartY()) && std::isfinite (l.getEndY()) && std::isfinite (l.getEndX()));
    }
}

TEST (PulseVisualComponent, MixIsTheOpacity)
{
    pulseVisualComponent pulse;
    pulse.setSize (60, 40);
    for (bool sync : { false, true })
    {
        pulse.syncMode = sync;
        pulse.mix = 0.0f;
        EXPECT_EQ (maximumAlpha (pulse), 0);
        pulse.mix = 100.0f;
        EXPECT_EQ (maximumAlpha (pulse), 255);
    }
}

TEST (SawTriangleVisualComponent, ShapeMorphsSawIntoTriangle)
{
    SawTriangleVisualComponent wave;
    wave.setSize (100, 40);

    wave.shape = 0.0f; // a straight rise to the top and a vertical drop
    auto bounds = wave.createPath().getBounds();
    EXPECT_EQ (bounds, juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 40.0f));

    wave.shape = 50.0f; // peaks a quarter of the height below the top
    EXPECT_FLOAT_EQ (wave.createPath().getBounds().getY(), 10.0f);

    wave.shape = 100.0f; // rises to the top at the quarter and falls back to the bottom
    const auto path = wave.createPath();
    juce::Path::Iterator it (path);
    std::vector<juce::Point<float>> points;
    while (it.next())
        points.push_back ({ it.x1, it.y1 });
    ASSERT_EQ (points.size(), 7u);
    EXPECT_EQ (points[1], juce::Point<float> (25.0f, 0.0f));
    EXPECT_EQ (points[2], juce::Point<float> (50.0f, 40.0f));
}

TEST (RampComp, LineRunsFromStartLevelOverTheTimeToEndLevel)
{
    RampComp ramp;
    ramp.setSize (200, 100);
    const float drawWidth = 200.0f - 200.0f * 0.15f; // 170
    const float drawHeight = 100.0f - 100.0f * 0.15f; // 85
    const float x0 = drawWidth * 0.085f;

    auto points = [&ramp]
    {
        const auto path = ramp.createPath();
        juce::Path::Iterator it (path);
        std::vector<juce::Point<float>> p;
        while (it.next())
            p.push_back ({ it.x1, it.y1 });
        return p;
    };

    ramp.start = 0.0f;
    ramp.end = 100.0f;
    ramp.time = 0.0f; // a vertical jump at x0, then flat at the end level
    auto p = points();
    ASSERT_EQ (p.size(), 3u);
    EXPECT_FLOAT_EQ (p[0].x, x0);
    EXPECT_FLOAT_EQ (p[0].y, drawHeight);
    EXPECT_FLOAT_EQ (p[1].x, x0);
    EXPECT_NEAR (p[1].y, drawHeight - drawHeight * 0.8f, 1.0e-4f);
    EXPECT_FLOAT_EQ (p[2].x, x0 + drawWidth);

    ramp.start = ramp.end = 40.0f;
    ramp.time = 50.0f; // equal levels: one flat line
    p = points();
    EXPECT_FLOAT_EQ (p[1].x, 0.5f * drawWidth + x0);
    EXPECT_FLOAT_EQ (p[0].y, p[2].y);
    EXPECT_FLOAT_EQ (p[1].y, p[2].y);
}
} // namespace
} // namespace vemto
