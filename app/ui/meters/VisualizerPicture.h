#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace vemto
{

/** The animated visualiser's picture, kept in an opaque image and redrawn only where the
    ellipses were or are: a dark rounded square on the background, and on it fifteen
    axis-aligned ellipses filled with the same translucent vertical gradient, each blended over
    the ones before.

    Blending fifteen translucent layers pixel by pixel through the general renderer cost most of
    the macro view's processor time. Here each pixel is written once: a pixel that every ellipse
    either covers fully or misses gets the colour of "n layers over the square" from a table made
    per row with the renderer's own integer blend, so it comes out exactly as layering would; a
    pixel on the edge of some ellipses gets that colour for the ellipses that cover it fully,
    then the edges' layers one by one, with the coverage of the renderer's own edge tables.

    A frame redraws, row by row, only the pixels that some ellipse touches in it or in the
    picture before, less those that all fifteen cover fully in both (they keep the colour of
    fifteen layers). Where the ellipses' shared centre falls on the pixel grid, each ellipse's
    coverage is measured on the left and mirrored, and the right half of a row is copied from
    the left.

    Message thread only. */
class VisualizerPicture
{
public:
    static constexpr int numEllipses = 15;

    /** Ellipse bounds in component coordinates, drawn in this order. */
    using Ellipses = std::array<juce::Rectangle<float>, numEllipses>;

    /** Brings the picture to these ellipses in a `width` x `height` component drawn at
        `scale` physical pixels per component pixel, redrawing only the area that the
        ellipses covered in the picture before and cover now (everything after a change of
        size or scale). Returns that area in component coordinates (empty when nothing
        changed). */
    juce::Rectangle<int> update (int width, int height, float scale, const Ellipses& ellipses);

    /** Draws the picture, at the scale given to update, into a context whose origin is the
        component's. */
    void draw (juce::Graphics& g) const;

    /** Pixels x to end - 1 of row y covered to `coverage` (255: fully) by one ellipse. */
    struct Run
    {
        int y = 0, x = 0, end = 0;
        juce::uint32 coverage = 0;
    };

    /** The picture in physical pixels (opaque RGB). */
    const juce::Image& getImage() const noexcept      { return picture; }

private:
    struct Span { int start = 0, end = 0; };

    void rebuildBackground();
    /** Of one row, in physical pixels: where any ellipse touches it, and where all cover it fully. */
    struct RowSpans
    {
        int touchedStart = 0, touchedEnd = 0;
        int fullStart = 0, fullEnd = 0;
    };

    /** One row of the picture being redrawn: the background under it, where its pixels go,
        its gradient colour, that colour layered 0 to 15 times over the square, and its stretch
        of plain square. */
    struct RowDrawing
    {
        const juce::PixelARGB* under;
        juce::uint8* out;
        int pixelStride;
        juce::PixelARGB colour;
        std::array<juce::PixelARGB, numEllipses + 1> layered;
        Span plain;

        bool isPlainSquare (int x) const noexcept { return x >= plain.start && x < plain.end; }
        void copyPixel (int from, int to) const noexcept
        {
            *reinterpret_cast<juce::PixelRGB*> (out + to * pixelStride) = *reinterpret_cast<const juce::PixelRGB*> (out + from * pixelStride);
        }
        void setPixel (int x, juce::PixelARGB pixel) const noexcept { reinterpret_cast<juce::PixelRGB*> (out + x * pixelStride)->set (pixel); }
    };

    void redraw (juce::Rectangle<int> physicalArea);
    /** Redraws pixels xStart to xEnd - 1 of row y but skipStart to skipEnd - 1, which keep
        the colour of fifteen layers. */
    void redrawRow (int y, int xStart, int xEnd, int skipStart, int skipEnd);
    std::array<juce::PixelARGB, numEllipses + 1> layersOverSquare (juce::PixelARGB colour) const;
    /** Marks row y's covers per pixel: where full covers start and end, and the partial ones' levels. */
    void markCovers (int y);
    /** The full covers that start in pixels from to to - 1, whose marks are cleared for the next row. */
    int takeMarks (int from, int to);
    void clearMarks (int from, int to);
    /** Pixel x of the row under `fullCount` full covers and its marked partial ones. */
    juce::PixelARGB layeredPixel (const RowDrawing& row, int x, int fullCount);
    void measureCoverage();
    void measureRowSpans();
    void mirrorLeftHalf (std::vector<Run>& runs) const;
    juce::Rectangle<int> coveredArea (const Ellipses& ellipses) const noexcept;

    int width = 0, height = 0;      // component pixels
    float scale = 0.0f;             // physical pixels per component pixel
    Ellipses drawn {};              // in physical pixels
    juce::Rectangle<int> drawnArea; // physical pixels they touch
    juce::Image picture;            // opaque RGB, physical pixels
    juce::Image background;         // the rounded square on the background, ARGB
    std::vector<RowSpans> drawnSpans, newSpans;   // per row, of the ellipses in the picture and of those coming (empty: start > end)
    std::vector<int> fullCoverCounts;          // per row: how many ellipses cover some of it fully
    std::vector<Span> plainSquare;             // per row: the first stretch of pixels that are the plain square
    std::vector<juce::PixelARGB> rowColours;   // the premultiplied gradient colour of each row
    std::array<std::vector<Run>, numEllipses> coverage;   // of each ellipse, row by row
    int mirrorX2 = -1;                         // twice the column the coverage is mirrored about, or -1
    std::vector<Run> measuredRuns;             // of the ellipse being measured, before mirroring
    std::array<size_t, numEllipses> rowStart {};             // of each ellipse: its first run in the row being drawn
    std::vector<juce::int16> fullCountSteps;   // per pixel: +1 where a full cover starts, -1 after it ends
    std::vector<juce::uint16> partialCovers;   // per pixel: bit i set where ellipse i covers it partly
    static constexpr size_t edgeLevelStride = 16;
    std::vector<juce::uint8> edgeLevels;       // per pixel, per ellipse: its partial coverage (where the bit is set)
};

} // namespace vemto
