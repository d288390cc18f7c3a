#pragma once

#include "DrovaSynthLiteAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace vemto
{

/** A scrolling waterfall of the processor's scope captures, kept in a 400 x 400 image, with a
    radial gradient fill that sliders named "FUZZ" and "WOBBLE" reshape.

    The macro panel holds one and listens with it to its octave proxy, but gives it no bounds
    and never starts its timer, and `paint` draws nothing: the waterfall is kept for a picture
    that the panel does not show. When the timer runs, each tick asks for a scope capture,
    scrolls the image down by one row and, once the capture has been served, writes the first
    1600 samples of the front scope frame into row 0, one byte per sample.

    Message thread only; scope, level and capture flag are the processor's atomics. */
class Visualizer : public juce::Component,
                   public juce::Timer,
                   public juce::Slider::Listener
{
public:
    static constexpr int imageSize = 400;
    static constexpr int bytesPerRow = imageSize * 4;        // ARGB
    static constexpr float silenceLevel = 0.005f;

    Visualizer (juce::AudioProcessorValueTreeState& state, DrovaSynthLiteAudioProcessor& processor);
    ~Visualizer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** The low byte of int (sample x 400), as the waterfall stores a scope sample; samples that
        are not finite give 0 and huge ones are limited first, so the conversion is defined. */
    static juce::uint8 sampleToByte (float sample) noexcept;

    const juce::Image& getWaterfall() const noexcept     { return waterfall; }
    float getFuzzAmount() const noexcept                 { return fuzzAmount; }
    juce::Point<int> getGradientCentre() const noexcept  { return gradientCentre; }
    int getActivityCount() const noexcept                { return activityCount; }
    int getIdleTicks() const noexcept                    { return idleTicks; }
    const juce::FillType& getTransformedFill() const noexcept { return transformedFill; }

private:
    void scrollWaterfallDown (juce::Image::BitmapData& pixels);
    void writeScopeRow (juce::Image::BitmapData& pixels);
    void rebuildGradient (double value);

    static juce::ColourGradient makeGradient (float fromX, float fromY, float toX, float toY);

    DrovaSynthLiteAudioProcessor* processor;
    int wobbleValue = 0;
    int activityCount = 0;           // ticks since the level was last below the silence threshold
    float fuzzAmount = 0.0f;
    juce::Image waterfall { juce::Image::ARGB, imageSize, imageSize, true };
    const std::atomic<bool>* midiSeenFlag;
    int idleTicks = 0;               // ticks without any MIDI seen
    juce::ColourGradient gradient;
    juce::Point<int> gradientCentre { imageSize / 2, imageSize / 2 };
    juce::FillType fill, transformedFill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visualizer)
};

} // namespace vemto
