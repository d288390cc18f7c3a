/*
 * Keeps a 400 x 400 waterfall image of scope captures and a radial green-to-blue gradient fill.
 * Each timer tick counts activity and ticks without MIDI, asks the processor's scope capture for a
 * new frame and scrolls the image down one row. When the previous request was served, the tick
 * also writes the front buffer into row 0, one byte per sample. Slider changes set the fuzz amount
 * or rebuild the gradient around a centre derived from the wobble value.
 */
#include "Visualizer.h"

#include "Palette.h"

#include <array>
#include <cmath>
#include <cstring>

namespace vemto
{

namespace
{
    const juce::Colour greenColour { palette::green };
    const juce::Colour blueColour { palette::blue };

    constexpr double wobbleAngle = 88.4292068;   // radians
    constexpr int tickLimit = 1000000;           // counters stay clear of overflow

    // Both operands stay within ±1000000 at the callers, so the sum cannot overflow before it is
    // clamped.
    int advanced (int count, int by = 1) noexcept
    {
        return juce::jlimit (-tickLimit, tickLimit, count + by);
    }
}

// The value-tree state is unused. The first gradient runs from (200, 200) to (300, 300).
Visualizer::Visualizer (juce::AudioProcessorValueTreeState&, DrovaSynthLiteAudioProcessor& p)
    : processor (&p),
      midiSeenFlag (&p.getMidiSeenFlag()),
      gradient (makeGradient (200.0f, 200.0f, 300.0f, 300.0f)),
      fill (gradient),
      transformedFill (fill.transformed (juce::AffineTransform()))
{
    setOpaque (false);
}

Visualizer::~Visualizer()
{
    stopTimer();
}

juce::ColourGradient Visualizer::makeGradient (float fromX, float fromY, float toX, float toY)
{
    return juce::ColourGradient (greenColour, fromX, fromY, blueColour, toX, toY, true);
}

void Visualizer::paint (juce::Graphics&)
{
}

void Visualizer::resized()
{
}

juce::uint8 Visualizer::sampleToByte (float sample) noexcept
{
    if (! std::isfinite (sample))
        return 0;

    // Clamping keeps the float-to-int cast defined. For example, 0.5 gives 200, and -0.01 gives
    // -4, whose low byte is 252.
    const auto scaled = juce::jlimit (-1.0e6f, 1.0e6f, sample * 400.0f);   // single precision, as stored
    return (juce::uint8) ((unsigned int) (int) scaled & 0xffu);
}

void Visualizer::scrollWaterfallDown (juce::Image::BitmapData& pixels)
{
    // Copies from the bottom up, so each source row is read before it is overwritten. Row 0 keeps
    // its old bytes until writeScopeRow replaces them.
    for (int row = imageSize - 1; row > 0; --row)
        std::memcpy (pixels.getLinePointer (row), pixels.getLinePointer (row - 1), (size_t) bytesPerRow);
}

void Visualizer::writeScopeRow (juce::Image::BitmapData& pixels)
{
    // Zeroed first, so a short copy leaves the rest of the row at 0.
    std::array<float, bytesPerRow> samples {};
    processor->getScopeCapture().copyFrontBuffer (samples.data(), bytesPerRow);

    // Each pixel's four channel bytes come from four consecutive samples.
    auto* row = pixels.getLinePointer (0);
    for (int k = 0; k < bytesPerRow; ++k)
        row[k] = sampleToByte (samples[(size_t) k]);
}

void Visualizer::timerCallback()
{
    juce::Image::BitmapData pixels (waterfall, juce::Image::BitmapData::readWrite);

    activityCount = advanced (activityCount);
    if (wobbleValue < getWidth())
        wobbleValue = -wobbleValue;

    if (! midiSeenFlag->load (std::memory_order_relaxed))
        idleTicks = advanced (idleTicks);

    // When the level is below the silence threshold, both counters restart, and the advance below
    // then adds 0.
    if (processor->getScopeCapture().getLevelSlot (1) < silenceLevel)
    {
        activityCount = 0;
        wobbleValue = 0;
    }

    wobbleValue = advanced (wobbleValue, activityCount);

    // The audio thread clears the request when it has served a capture. Whether the last
    // request was served is read before asking again: read after the new request, it would
    // almost never find a served capture.
    auto& scope = processor->getScopeCapture();
    const auto captureServed = ! scope.isCaptureRequested();
    scope.requestCapture();
    scrollWaterfallDown (pixels);

    if (captureServed)
        writeScopeRow (pixels);

    repaint();
}

void Visualizer::rebuildGradient (double value)
{
    // The wobble value 100 gives the centre (150, 250).
    gradientCentre = { (int) juce::jlimit (-1.0e6, 1.0e6, 1.5 * value), (int) juce::jlimit (-1.0e6, 1.0e6, 2.5 * value) };

    const auto half = (float) (getWidth() / 2);
    const auto edgeX = (float) (gradientCentre.x * std::cos (wobbleAngle) + 200.0);
    const auto edgeY = (float) (gradientCentre.y * std::sin (wobbleAngle) + 200.0);
    gradient = makeGradient (half, half, edgeX, edgeY);

    fill = juce::FillType (gradient);   // a gradient fill's base colour is black
    transformedFill = fill.transformed (juce::AffineTransform());
    // Opacity is four times the level: level 0.1 gives 0.4, and any level of 0.25 or more gives
    // full opacity.
    transformedFill.setOpacity (juce::jlimit (0.0f, 1.0f, 4.0f * processor->getScopeCapture().getLevelSlot (1)));
}

void Visualizer::sliderValueChanged (juce::Slider* slider)
{
    if (slider != nullptr)
    {
        const auto name = slider->getName();
        // Maps a 0 to 255 slider onto 0 to 1, so 127.5 gives 0.5. Sliders with other names only
        // trigger a repaint.
        if (name == "FUZZ")
            fuzzAmount = (float) (slider->getValue() / 255.0);
        else if (name == "WOBBLE")
            rebuildGradient (slider->getValue());
    }

    repaint();
}

} // namespace vemto
