#pragma once

// Shared helpers of the macro-view tests: feeding the processor's level and scope data the way
// the audio thread does at the end of a block.

#include "DrovaSynthLiteAudioProcessor.h"

namespace macro_ui_test
{
constexpr int blockSize = 512;

/** Runs one block of the constant `value` through the processor's scope and level capture:
    the level becomes |value| and, when a capture was requested, the front scope frame starts
    with blockSize samples of `value`. */
inline void feedBlock (vemto::DrovaSynthLiteAudioProcessor& processor, float value)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (block.getWritePointer (channel), value, blockSize);
    processor.getScopeCapture().processBlock (block, blockSize);
}

/** Both level slots hold the RMS `rms`. */
inline void setSteadyLevel (vemto::DrovaSynthLiteAudioProcessor& processor, float rms)
{
    feedBlock (processor, rms);
    feedBlock (processor, rms);
}
} // namespace macro_ui_test
