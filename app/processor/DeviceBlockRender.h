#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class EngineAudioSource;

namespace vemto
{
/** The processor's render of one device block once it is prepared: hands what was posted to
    the engine, then renders through `resampler` (which reads `engine`) up to each MIDI event
    of `midi`, gives the event to the engine and goes on, clipping what it wrote to full scale.
    Returns whether any event reached the engine.

    The processor and its render-path warm-up both call this, so that the warm-up runs the very
    code of the first real block. Audio thread (or a thread that owns throwaway objects). */
bool renderDeviceBlock (juce::ResamplingAudioSource& resampler, EngineAudioSource& engine,
                        juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
} // namespace vemto
