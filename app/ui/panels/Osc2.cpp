#include "Osc2.h"

namespace vemto
{
namespace
{
const OscillatorPanel::Settings osc2Settings {
    "osc2", "OSC 2", "OSC2MODE",
    true,  // OCTAVE knob, never laid out
    false, // DETUNE created before FREQ MULTIPLIER
    6, 5, 11,
    { 28, 25, 31 }, // ramp 2, ramp 1, ramp 3
    false,
};
} // namespace

Osc2::Osc2 (juce::AudioProcessorValueTreeState& parameters)
    : OscillatorPanel (parameters, osc2Settings)
{
}
} // namespace vemto
