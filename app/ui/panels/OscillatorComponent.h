#pragma once

#include "OscillatorPanel.h"

namespace vemto
{
/** Deep Edit panel of oscillator 1 ("osc1"); its MODE toggle on selects hard sync (synthMode bit 1). */
class OscillatorComponent : public OscillatorPanel
{
public:
    explicit OscillatorComponent (juce::AudioProcessorValueTreeState& parameters);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscillatorComponent)
};
} // namespace vemto
