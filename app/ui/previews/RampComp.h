#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/** Preview of one shape ramp: from the start level, over the transition time, to the end level. */
class RampComp : public juce::Component
{
public:
    RampComp() = default;

    float start = 0.0f; // percent; level at the left
    float time = 0.0f;  // percent of the drawing width over which the level moves
    float end = 0.0f;   // percent; level after the transition

    /** The ramp line in component coordinates: start level, transition, end level. */
    juce::Path createPath() const;

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RampComp)
};
} // namespace vemto
