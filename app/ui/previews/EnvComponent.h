#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/**
    Outline of an envelope for two velocities at once: the shape a note at full velocity gets
    (A), the one at the lowest velocity (B), and the region between them shaded (C). The style
    follows the parent's component name: "vca" draws the envelope panel's highlighted or dim
    style, any other name the filter panel's. The owning panel writes the fields and repaints.
*/
class EnvComponent : public juce::Component
{
public:
    EnvComponent() = default;

    float attack = 0.0f;  // 0 to 1
    float decay = 0.0f;   // 0 to 1
    float sustain = 0.0f; // 0 to 1
    float release = 0.0f; // 0 to 1
    float velocityPeak = 0.0f;    // 0 to 1: how far the peak drops at the lowest velocity
    float velocitySustain = 0.0f; // 0 to 1: how far the sustain level drops
    float velocityRelease = 0.0f; // 0 to 1, 0.5 neutral: level at which the release starts
    bool highlighted = true;      // only the envelope panel's style uses it

    struct Outlines
    {
        juce::Path fullVelocity;   // A
        juce::Path lowestVelocity; // B
        juce::Path between;        // C
    };

    /** The three paths in component coordinates. */
    Outlines createOutlines() const;

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvComponent)
};
} // namespace vemto
