/*
 * Checks the outlines EnvComponent builds with createOutlines at 300 by 100. The fullVelocity and
 * lowestVelocity paths are reduced to their element end points and compared with positions derived
 * from the component size. The cases are the all-zero envelope, several velocityRelease values,
 * and velocity sensitivity of the peak and sustain. A last test paints the component and shows
 * that its background depends on its parent's name.
 */
#include "EnvComponent.h"

#include <gtest/gtest.h>

namespace vemto
{
namespace
{
// Collects one point per path element: x2, y2 for quadratic curves and x1, y1 for other elements,
// skipping closePath, which carries no point.
std::vector<juce::Point<float>> endPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::quadraticTo)
            points.push_back ({ it.x2, it.y2 });
        else if (it.elementType != juce::Path::Iterator::closePath)
            points.push_back ({ it.x1, it.y1 });
    }
    return points;
}

struct EnvelopeGeometry
{
    // At 300 by 100 these give f = 84, g = 10.08, base = 94.08 and w0 = 288; g serves as both the
    // left and the top offset in the checks.
    float f, g, base, w0;
    explicit EnvelopeGeometry (const EnvComponent& e)
        : f (e.getHeight() - e.getHeight() * 0.16f), g (f * 0.12f), base (g + f),
          w0 (e.getWidth() - e.getWidth() * 0.04f)
    {
    }
};

TEST (EnvComponent, AllZeroRisesAndFallsAtTheLeftEdgeAndRunsAlongTheBottom)
{
    EnvComponent env;
    env.setSize (300, 100);
    const EnvelopeGeometry geo (env);

    const auto o = env.createOutlines();
    const auto a = endPoints (o.fullVelocity);
    // With all times zero, the rise, fall and sustain all sit at x g, giving seven points that end
    // on the baseline at 0.73 * 288 + 10.08 = 220.32.
    ASSERT_EQ (a.size(), 7u);
    EXPECT_EQ (a[0], juce::Point<float> (geo.g, geo.base));
    EXPECT_EQ (a[1], juce::Point<float> (geo.g, geo.g)); // vertical rise to the top
    EXPECT_EQ (a[2], juce::Point<float> (geo.g, geo.base)); // straight back down
    EXPECT_FLOAT_EQ (a.back().x, 0.73f * geo.w0 + geo.g);
    EXPECT_FLOAT_EQ (a.back().y, geo.base);
    EXPECT_EQ (endPoints (o.lowestVelocity), endPoints (o.fullVelocity)); // B coincides with A
}

TEST (EnvComponent, VelocityReleaseSetsTheReleaseStartLevel)
{
    EnvComponent env;
    env.setSize (300, 100);
    env.sustain = 0.5f;
    const EnvelopeGeometry geo (env);
    // With sustain 0.5 this is 0.5 * 84 + 10.08 = 52.08.
    const float ySustain = 0.5f * geo.f + geo.g;

    const struct { float velocityRelease, expectedY; } cases[] = {
        { 0.5f, ySustain },   // neutral: the sustain level
        { 1.0f, geo.g },      // full level
        { 0.0f, geo.base },   // level 0
    };
    for (const auto& c : cases)
    {
        env.velocityRelease = c.velocityRelease;
        const auto a = endPoints (env.createOutlines().fullVelocity);
        // a[5] is where the release begins. Its x stays at 0.7 * 288 = 201.6 for every
        // velocityRelease; only its height changes.
        EXPECT_NEAR (a[5].y, c.expectedY, 1.0e-3f) << c.velocityRelease;
        EXPECT_FLOAT_EQ (a[5].x, geo.w0 * 0.7f);
    }

    env.release = 1.0f;
    // A full release moves the last point to 288 + 10.08 = 298.08.
    EXPECT_FLOAT_EQ (endPoints (env.createOutlines().fullVelocity).back().x, geo.w0 + geo.g);
}

TEST (EnvComponent, LowestVelocityDropsPeakAndSustain)
{
    EnvComponent env;
    env.setSize (300, 100);
    env.attack = 0.5f;
    env.decay = 0.5f;
    env.sustain = 0.6f;
    const EnvelopeGeometry geo (env);

    // No velocity sensitivity: B follows A up to the release.
    auto o = env.createOutlines();
    auto a = endPoints (o.fullVelocity);
    auto b = endPoints (o.lowestVelocity);
    // Without velocity sensitivity, the peak and the end of decay coincide on both paths.
    EXPECT_EQ (b[1], a[1]);
    EXPECT_EQ (b[2], a[2]);

    env.velocityPeak = 0.5f;
    env.velocitySustain = 1.0f;
    // Peak sensitivity 0.5 puts B's peak at 0.5 * 84 + 10.08 = 52.08.
    b = endPoints (env.createOutlines().lowestVelocity);
    EXPECT_FLOAT_EQ (b[1].y, 0.5f * geo.f + geo.g); // peak half way down
    EXPECT_FLOAT_EQ (b[2].y, geo.base);             // sustain at level 0
}

TEST (EnvComponent, StyleFollowsTheParentName)
{
    juce::Component parent;
    EnvComponent env;
    parent.setSize (300, 100);
    parent.addAndMakeVisible (env);
    env.setBounds (0, 0, 300, 100);
    env.sustain = 0.5f;

    // Paints only the envelope into a fresh transparent image and samples x 150 at y 2, above the
    // top margin g.
    auto pixelAtCorner = [&env]
    {
        juce::Image image (juce::Image::ARGB, env.getWidth(), env.getHeight(), true);
        juce::Graphics g (image);
        env.paintEntireComponent (g, false);
        return image.getPixelAt (env.getWidth() / 2, 2); // above the outline's top margin
    };

    parent.setName ("resonantFilter");
    EXPECT_EQ (pixelAtCorner(), juce::Colour (0xff29195c)); // filter background drawn
    parent.setName ("vca");
    EXPECT_EQ (pixelAtCorner().getAlpha(), 0); // the envelope panel draws no background
}
} // namespace
} // namespace vemto
