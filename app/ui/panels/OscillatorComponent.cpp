#include "OscillatorComponent.h"

namespace vemto
{
namespace
{
const OscillatorPanel::Settings osc1Settings {
    "osc1", "OSC 1", "OSC1MODE",
    false, // no octave knob
    true,  // FREQ MULTIPLIER created before DETUNE
    3, 2, 10,
    { 19, 16, 22 }, // ramp 2, ramp 1, ramp 3
    true,
};
} // namespace

OscillatorComponent::OscillatorComponent (juce::AudioProcessorValueTreeState& parameters)
    : OscillatorPanel (parameters, osc1Settings)
{
}
} // namespace vemto
