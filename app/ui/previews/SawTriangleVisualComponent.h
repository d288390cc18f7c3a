#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/** Preview of two cycles of the oscillator's saw/triangle morph: 0 sawtooth, 100 triangle. */
class SawTriangleVisualComponent : public juce::Component
{
public:
    SawTriangleVisualComponent() = default;

    float shape = 0.0f; // percent

    /** The two cycles in component coordinates, before stretching into the bounds. */
    juce::Path createPath() const;

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SawTriangleVisualComponent)
};
} // namespace vemto
