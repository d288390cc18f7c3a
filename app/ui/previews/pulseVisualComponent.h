#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vemto
{
/**
    Preview of one oscillator cycle inside the oscillator panels: a pulse whose width follows
    `shape`, or in sync mode a hard-sync waveform with more resets as `shape` grows. The owning
    panel writes the fields and repaints.
*/
class pulseVisualComponent : public juce::Component
{
public:
    pulseVisualComponent() = default;

    float shape = 0.0f;    // percent; pulse: narrows the high part; sync: more periods (values a little above 100 occur)
    float mix = 0.0f;      // percent; opacity of the drawing
    bool syncMode = false; // false: pulse, true: hard sync

    /** The waveform's segments in component coordinates, before fitting into the bounds. */
    std::vector<juce::Line<float>> createSegments() const;

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    std::vector<juce::Line<float>> createPulseSegments() const;
    std::vector<juce::Line<float>> createSyncSegments() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (pulseVisualComponent)
};
} // namespace vemto
