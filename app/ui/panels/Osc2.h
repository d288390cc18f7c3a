#pragma once

#include "OscillatorPanel.h"

namespace vemto
{
/**
    Deep Edit panel of oscillator 2 ("osc2"); its MODE toggle on selects the pulse algorithm
    (synthMode bit 0). It also holds an OCTAVE knob on byte 1 that is attached but never shown.
*/
class Osc2 : public OscillatorPanel
{
public:
    explicit Osc2 (juce::AudioProcessorValueTreeState& parameters);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Osc2)
};
} // namespace vemto
