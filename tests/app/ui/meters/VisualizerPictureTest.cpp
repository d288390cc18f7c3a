#include "Visualizer2.h"
#include "VisualizerPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using vemto::Visualizer2;
using vemto::VisualizerPicture;

namespace
{
/** The picture as the general renderer draws it, one translucent ellipse over the other: the
    drawing that the visualiser's picture must look like. */
juce::Image drawnLayerByLayer (int width, int height, float scale, const VisualizerPicture::Ellipses& ellipses)
{
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) width * scale), (int) std::ceil ((float) height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    g.fillAll (juce::Colour (0xff242931));
    g.setColour (juce::Colour (0xff2d343e));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) width, (float) (width / 15));

    juce::ColourGradient fill (juce::Colour (0xff3bb45f).withAlpha (0.25f), (float) (width / 2), 0.0f,
                               juce::Colour (0xff1eb2ec).withAlpha (0.25f), (float) (width / 2), (float) (height / 2), false);
    fill.multiplyOpacity (0.4f);
    g.setGradientFill (fill);
    for (const auto& ellipse : ellipses)
        g.fillEllipse (ellipse);

    return image;
}

/** The largest difference of a colour channel over all pixels. */
int largestDifference (const juce::Image& expected, const juce::Image& actual)
{
    int largest = 0;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto a = expected.getPixelAt (x, y), b = actual.getPixelAt (x, y);
            const int channels[] = { std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                     std::abs (a.getBlue() - b.getBlue()) };
            largest = std::max (largest, *std::max_element (std::begin (channels), std::end (channels)));
        }
    return largest;
}
} // namespace

// The picture takes each ellipse's coverage from the renderer and blends as it does, so it
// matches the layered drawing but where partial and full covers meet on a pixel: it layers the
// full ones first, and the rounding of that order may move a channel by up to three levels (of 255).
TEST (VisualizerPicture, LooksLikeTheEllipsesDrawnLayerByLayer)
{
    struct Case { int width; float scale; float level; };
    const Case cases[] = { { 381, 1.0f, 0.0f }, { 381, 1.0f, 50.0f }, { 381, 1.0f, 400.0f }, { 381, 1.0f, 900.0f },
                           { 100, 1.0f, 0.0f }, { 190, 2.0f, 30.0f }, { 381, 1.5f, 30.0f }, { 380, 1.0f, 60.0f } };

    for (const auto& c : cases)
    {
        VisualizerPicture picture;
        // Consecutive frames, so that most are drawn over the one before, and a jump.
        for (int frame : { 0, 1, 2, 3, 17, 18, 250 })
        {
            const auto ellipses = Visualizer2::allEllipses (c.width, frame, c.level);
            picture.update (c.width, c.width, c.scale, ellipses);
            EXPECT_LE (largestDifference (drawnLayerByLayer (c.width, c.width, c.scale, ellipses), picture.getImage()), 3)
                << "width " << c.width << ", scale " << c.scale << ", level " << c.level << ", frame " << frame;
        }
    }
}

// A frame whose level changes redraws where the ellipses grew or shrank as well.
TEST (VisualizerPicture, LooksLikeTheLayeredDrawingWhileTheLevelMoves)
{
    VisualizerPicture picture;
    const float levels[] = { 0.0f, 0.0f, 40.0f, 120.0f, 300.0f, 180.0f, 20.0f, 0.0f, 0.0f };
    for (int frame = 0; frame < (int) std::size (levels); ++frame)
    {
        const auto ellipses = Visualizer2::allEllipses (381, frame, levels[frame]);
        picture.update (381, 381, 1.0f, ellipses);
        EXPECT_LE (largestDifference (drawnLayerByLayer (381, 381, 1.0f, ellipses), picture.getImage()), 3)
            << "frame " << frame << ", level " << levels[frame];
    }
}

TEST (VisualizerPicture, RedrawsOnlyWhereTheEllipsesWereOrAre)
{
    VisualizerPicture picture;
    const auto first = Visualizer2::allEllipses (381, 0, 0.0f);
    EXPECT_EQ (picture.update (381, 381, 1.0f, first), juce::Rectangle<int> (0, 0, 381, 381)) << "all at first";
    EXPECT_TRUE (picture.update (381, 381, 1.0f, first).isEmpty()) << "nothing changed";

    const auto second = Visualizer2::allEllipses (381, 1, 0.0f);
    juce::Rectangle<float> covered;
    for (const auto& ellipse : first)
        covered = covered.getUnion (ellipse);
    for (const auto& ellipse : second)
        covered = covered.getUnion (ellipse);
    const auto area = picture.update (381, 381, 1.0f, second);
    EXPECT_EQ (area, covered.getSmallestIntegerContainer());
    EXPECT_LT (area.getWidth(), 230) << "in silence the ellipses stay near the middle";

    EXPECT_EQ (picture.update (381, 381, 2.0f, second), juce::Rectangle<int> (0, 0, 381, 381)) << "all at a new scale";
}
