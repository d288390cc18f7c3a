#include "VisualizerPicture.h"

#include "Palette.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vemto
{

namespace
{
    const juce::Colour backgroundColour { palette::macroGround };
    const juce::Colour squareColour { palette::macroBox };
    const juce::Colour greenColour { 0xff3bb45f };
    const juce::Colour blueColour { palette::blue };

    /** Green at the top to blue at half the height, both at a tenth of full opacity. */
    juce::ColourGradient ellipseFill (int width, int height)
    {
        juce::ColourGradient fill (greenColour.withAlpha (0.25f), (float) (width / 2), 0.0f,
                                   blueColour.withAlpha (0.25f), (float) (width / 2), (float) (height / 2), false);
        fill.multiplyOpacity (0.4f);
        return fill;
    }
}

juce::Rectangle<int> VisualizerPicture::update (int newWidth, int newHeight, float newScale, const Ellipses& ellipses)
{
    const auto physicalEllipses = [&]
    {
        Ellipses scaled;
        for (size_t i = 0; i < ellipses.size(); ++i)
            scaled[i] = ellipses[i] * newScale;
        return scaled;
    }();

    if (newWidth != width || newHeight != height || newScale != scale)
    {
        width = newWidth;
        height = newHeight;
        scale = newScale;
        rebuildBackground();
        drawnArea = picture.getBounds();
    }
    else if (physicalEllipses == drawn)
    {
        return {};
    }

    const auto newArea = coveredArea (physicalEllipses);
    const auto area = drawnArea.getUnion (newArea).getIntersection (picture.getBounds());
    drawn = physicalEllipses;
    drawnArea = newArea;
    redraw (area);

    return (area.toFloat() / scale).getSmallestIntegerContainer();
}

void VisualizerPicture::draw (juce::Graphics& g) const
{
    if (scale == 1.0f)
        g.drawImageAt (picture, 0, 0);
    else
        g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
}

void VisualizerPicture::rebuildBackground()
{
    const auto physicalWidth = juce::jmax (1, (int) std::ceil ((float) width * scale));
    const auto physicalHeight = juce::jmax (1, (int) std::ceil ((float) height * scale));

    picture = juce::Image (juce::Image::RGB, physicalWidth, physicalHeight, false);
    background = juce::Image (juce::Image::ARGB, physicalWidth, physicalHeight, false);
    {
        juce::Graphics g (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (backgroundColour);
        g.setColour (squareColour);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) width, (float) (width / 15));
    }

    // The gradient is vertical: one colour a row, taken from the renderer so that it is the
    // very colour it would blend (premultiplied: drawn on transparent black).
    juce::Image column (juce::Image::ARGB, 1, physicalHeight, true);
    {
        juce::Graphics g (column);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setGradientFill (ellipseFill (width, height));
        g.fillAll();
    }
    // Where a row is the plain square, the background need not be read (a cache miss per
    // pixel of a large image, most of the cost of a redrawn row).
    plainSquare.assign ((size_t) physicalHeight, {});
    {
        const juce::Image::BitmapData backgroundPixels (background, juce::Image::BitmapData::readOnly);
        const auto square = squareColour.getPixelARGB().getNativeARGB();
        const auto isSquare = [&] (int x, int y)
        {
            return reinterpret_cast<const juce::PixelARGB*> (backgroundPixels.getPixelPointer (x, y))->getNativeARGB() == square;
        };
        for (int y = 0; y < physicalHeight; ++y)
        {
            int start = 0;
            while (start < physicalWidth && ! isSquare (start, y))
                ++start;
            int end = start;
            while (end < physicalWidth && isSquare (end, y))
                ++end;
            plainSquare[(size_t) y] = { start, end };
        }
    }

    const juce::Image::BitmapData columnPixels (column, juce::Image::BitmapData::readOnly);
    // Nothing of the new picture has been drawn: every row is redrawn in full at first.
    drawnSpans.assign ((size_t) physicalHeight, { 0, physicalWidth, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() });
    newSpans.assign ((size_t) physicalHeight, {});
    fullCoverCounts.assign ((size_t) physicalHeight, 0);
    rowColours.resize ((size_t) physicalHeight);
    for (int y = 0; y < physicalHeight; ++y)
        rowColours[(size_t) y] = *reinterpret_cast<const juce::PixelARGB*> (columnPixels.getLinePointer (y));

    fullCountSteps.assign ((size_t) physicalWidth + 1, 0);
    partialCovers.assign ((size_t) physicalWidth + 1, 0);
    edgeLevels.assign (((size_t) physicalWidth + 1) * edgeLevelStride, 0);

    // Room for a few runs a row, so that the frames do not grow them.
    for (auto& runs : coverage)
        runs.reserve ((size_t) physicalHeight * 8);
    drawn = {};
}

juce::Rectangle<int> VisualizerPicture::coveredArea (const Ellipses& ellipses) const noexcept
{
    juce::Rectangle<int> area;
    for (const auto& ellipse : ellipses)
        if (! ellipse.isEmpty())
            area = area.getUnion (ellipse.getSmallestIntegerContainer());
    return area.getIntersection (picture.getBounds());
}

void VisualizerPicture::redraw (juce::Rectangle<int> area)
{
    measureCoverage();
    measureRowSpans();
    rowStart = {};
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // A pixel that no ellipse touches in either picture stays background; one that all
        // cover fully in both stays "fifteen layers over the square".
        const auto& before = drawnSpans[(size_t) y];
        const auto& after = newSpans[(size_t) y];
        const auto xStart = std::max (area.getX(), std::min (before.touchedStart, after.touchedStart));
        const auto xEnd = std::min (area.getRight(), std::max (before.touchedEnd, after.touchedEnd));
        const auto skipStart = std::max (before.fullStart, after.fullStart);
        const auto skipEnd = std::min (before.fullEnd, after.fullEnd);
        if (xStart < xEnd)
            redrawRow (y, xStart, xEnd, skipStart, skipEnd);
    }
    drawnSpans.swap (newSpans);
}

namespace
{
    /** Takes the runs of an edge table, row by row. */
    struct RunCollector
    {
        std::vector<VisualizerPicture::Run>& runs;
        int y = 0;
        int columnLimit = std::numeric_limits<int>::max();   // pixels from here on are left out

        void setEdgeTableYPos (int newY) noexcept                { y = newY; }
        void handleEdgeTablePixel (int x, int level)             { add (x, x + 1, (juce::uint32) level); }
        void handleEdgeTablePixelFull (int x)                    { add (x, x + 1, 255); }
        void handleEdgeTableLine (int x, int width, int level)   { add (x, x + width, (juce::uint32) level); }
        void handleEdgeTableLineFull (int x, int width)          { add (x, x + width, 255); }

        forcedinline void add (int x, int end, juce::uint32 coverage)
        {
            end = std::min (end, columnLimit);
            if (x >= end)
                return;
            if (! runs.empty() && runs.back().y == y && runs.back().end == x && runs.back().coverage == coverage)
                runs.back().end = end;
            else
                runs.push_back ({ y, x, end, coverage });
        }
    };

}

namespace
{
    /** Twice the centre column that all the ellipses share, when it is a whole number: the
        pixel grid then mirrors onto itself about it (pixel p onto pixel c2 - 1 - p). -1
        otherwise. */
    int sharedDoubledCentreX (const VisualizerPicture::Ellipses& ellipses) noexcept
    {
        int shared = -1;
        for (const auto& ellipse : ellipses)
        {
            if (ellipse.isEmpty())
                continue;
            const auto doubled = 2.0f * ellipse.getX() + ellipse.getWidth();
            const auto rounded = (int) std::lround (doubled);
            if (std::abs (doubled - (float) rounded) > 1.0e-3f || (shared >= 0 && rounded != shared))
                return -1;
            shared = rounded;
        }
        return shared;
    }
}

void VisualizerPicture::measureCoverage()
{
    // The ellipses are centred on the component's centre. Where that falls on a pixel's middle
    // or between two pixels, the right half of each is the mirror image of its left half, and
    // so is each row of the picture (the gradient is vertical): redrawRow then blends only the
    // left half. Mirroring rows too would put some pixels a level further from the renderer's
    // own drawing than the picture's test allows.
    const auto centreX2 = sharedDoubledCentreX (drawn);
    mirrorX2 = centreX2 > 0 && centreX2 <= picture.getWidth() ? centreX2 : -1;

    for (size_t i = 0; i < drawn.size(); ++i)
    {
        coverage[i].clear();
        if (drawn[i].isEmpty())
            continue;

        juce::Path path;
        path.addEllipse (drawn[i]);
        const juce::EdgeTable table (drawn[i].getSmallestIntegerContainer().getIntersection (picture.getBounds()), path, {});

        if (mirrorX2 < 0)
        {
            RunCollector collector { coverage[i] };
            table.iterate (collector);
            continue;
        }

        // The table is made whole: cut at the middle column, that column would come out a
        // level short of full cover.
        measuredRuns.clear();
        RunCollector collector { measuredRuns, 0, (mirrorX2 + 1) / 2 };
        table.iterate (collector);
        mirrorLeftHalf (coverage[i]);
    }
}

void VisualizerPicture::mirrorLeftHalf (std::vector<Run>& runs) const
{
    const auto rightStart = (mirrorX2 + 1) / 2;
    RunCollector collector { runs };

    for (size_t first = 0; first < measuredRuns.size();)
    {
        const auto y = measuredRuns[first].y;
        auto last = first;
        while (last < measuredRuns.size() && measuredRuns[last].y == y)
            ++last;

        collector.y = y;
        runs.insert (runs.end(), measuredRuns.begin() + (std::ptrdiff_t) first, measuredRuns.begin() + (std::ptrdiff_t) last);

        // Pixel p of the right half is pixel mirrorX2 - 1 - p of the left.
        for (auto k = last; k-- > first;)
            if (const auto& run = measuredRuns[k]; mirrorX2 - run.x > rightStart)
                collector.add (std::max (rightStart, mirrorX2 - run.end), mirrorX2 - run.x, run.coverage);

        first = last;
    }
}

void VisualizerPicture::measureRowSpans()
{
    constexpr auto none = std::numeric_limits<int>::max(), noneEnd = std::numeric_limits<int>::min();
    for (auto& spans : newSpans)
        spans = { none, noneEnd, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() };
    std::fill (fullCoverCounts.begin(), fullCoverCounts.end(), 0);

    // The fully covered pixels of a row of an ellipse are one run (the shape is convex); the
    // first full run of a row is taken, so the span can only err on the small side.
    for (const auto& runs : coverage)
    {
        int lastFullRow = -1;
        for (const auto& run : runs)
        {
            auto& spans = newSpans[(size_t) run.y];
            spans.touchedStart = std::min (spans.touchedStart, run.x);
            spans.touchedEnd = std::max (spans.touchedEnd, run.end);
            if (run.coverage >= 255 && run.y != lastFullRow)
            {
                lastFullRow = run.y;
                ++fullCoverCounts[(size_t) run.y];
                spans.fullStart = std::max (spans.fullStart, run.x);
                spans.fullEnd = std::min (spans.fullEnd, run.end);
            }
        }
    }

    for (size_t y = 0; y < newSpans.size(); ++y)
        if (fullCoverCounts[y] < numEllipses || newSpans[y].fullStart >= newSpans[y].fullEnd)
            newSpans[y].fullStart = none, newSpans[y].fullEnd = noneEnd;
}

void VisualizerPicture::redrawRow (int y, int xStart, int xEnd, int skipStart, int skipEnd)
{
    const juce::Image::BitmapData backgroundPixels (background, 0, y, background.getWidth(), 1,
                                                    juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData picturePixels (picture, 0, y, picture.getWidth(), 1,
                                                 juce::Image::BitmapData::writeOnly);
    const auto colour = rowColours[(size_t) y];
    const RowDrawing row { reinterpret_cast<const juce::PixelARGB*> (backgroundPixels.getLinePointer (0)),
                           picturePixels.getLinePointer (0),
                           picturePixels.pixelStride,
                           colour,
                           layersOverSquare (colour),
                           plainSquare[(size_t) y] };

    markCovers (y);

    // Counts and marks left of the area still count, and are cleared for the next row.
    int fullCount = takeMarks (0, xStart);

    // The skipped middle only counts its covers and clears its marks.
    const auto skipFrom = std::clamp (skipStart, xStart, xEnd);
    const auto skipTo = skipFrom < skipEnd ? std::clamp (skipEnd, skipFrom, xEnd) : skipFrom;
    const auto rightStart = mirrorX2 > 0 ? (mirrorX2 + 1) / 2 : std::numeric_limits<int>::max();

    for (int x = xStart; x < xEnd; ++x)
    {
        if (x == skipFrom && skipFrom < skipTo)
        {
            fullCount += takeMarks (skipFrom, skipTo);
            x = skipTo - 1;
            continue;
        }

        fullCount += fullCountSteps[(size_t) x];
        fullCountSteps[(size_t) x] = 0;

        // The right half of mirrored coverage on the plain square is the left half's image.
        if (x >= rightStart && row.isPlainSquare (x))
        {
            if (const auto source = mirrorX2 - 1 - x;
                source >= xStart && source < rightStart && (source < skipFrom || source >= skipTo) && row.isPlainSquare (source))
            {
                row.copyPixel (source, x);
                partialCovers[(size_t) x] = 0;
                continue;
            }
        }

        row.setPixel (x, layeredPixel (row, x, fullCount));
    }

    clearMarks (xEnd, (int) fullCountSteps.size());
}

std::array<juce::PixelARGB, VisualizerPicture::numEllipses + 1> VisualizerPicture::layersOverSquare (juce::PixelARGB colour) const
{
    // "n layers over the square", blended as the renderer blends a fully covered pixel.
    std::array<juce::PixelARGB, numEllipses + 1> layered;
    layered[0] = squareColour.getPixelARGB();
    for (size_t n = 1; n < layered.size(); ++n)
    {
        layered[n] = layered[n - 1];
        layered[n].blend (colour);
    }
    return layered;
}

void VisualizerPicture::markCovers (int y)
{
    // Full covers count up; the levels of partial ones are kept per pixel, ellipse by ellipse.
    for (size_t i = 0; i < coverage.size(); ++i)
    {
        const auto& runs = coverage[i];
        auto& first = rowStart[i];
        while (first < runs.size() && runs[first].y < y)
            ++first;

        for (auto k = first; k < runs.size() && runs[k].y == y; ++k)
        {
            if (runs[k].coverage >= 255)
            {
                ++fullCountSteps[(size_t) runs[k].x];
                --fullCountSteps[(size_t) runs[k].end];
                continue;
            }
            for (auto x = (size_t) runs[k].x; x < (size_t) runs[k].end; ++x)
            {
                partialCovers[x] |= (juce::uint16) (1u << i);
                edgeLevels[x * edgeLevelStride + i] = (juce::uint8) runs[k].coverage;
            }
        }
    }
}

int VisualizerPicture::takeMarks (int from, int to)
{
    int fullCount = 0;
    for (auto x = (size_t) from; x < (size_t) to; ++x)
        fullCount += fullCountSteps[x];
    clearMarks (from, to);
    return fullCount;
}

void VisualizerPicture::clearMarks (int from, int to)
{
    std::fill (fullCountSteps.begin() + from, fullCountSteps.begin() + to, 0);
    std::fill (partialCovers.begin() + from, partialCovers.begin() + to, 0);
}

juce::PixelARGB VisualizerPicture::layeredPixel (const RowDrawing& row, int x, int fullCount)
{
    juce::PixelARGB pixel;
    if (row.isPlainSquare (x))
    {
        pixel = row.layered[(size_t) fullCount];
    }
    else
    {
        pixel = row.under[x];
        if (pixel.getNativeARGB() == row.layered[0].getNativeARGB())
            pixel = row.layered[(size_t) fullCount];
        else
            for (int n = 0; n < fullCount; ++n)
                pixel.blend (row.colour);
    }

    // The full covers first, then the partial ones in order: layered in a different
    // order, a channel may come out a level or so apart from the renderer's.
    if (auto partial = (unsigned) partialCovers[(size_t) x]; partial != 0)
    {
        const auto* levels = edgeLevels.data() + (size_t) x * edgeLevelStride;
        for (; partial != 0; partial &= partial - 1)
            pixel.blend (row.colour, levels[std::countr_zero (partial)]);
        partialCovers[(size_t) x] = 0;
    }

    return pixel;
}

} // namespace vemto
