#pragma once

// The monophonic synth part (engine part 2, Bass): one voice over a stack of the last four
// held notes. The newest held note sounds; releasing it returns to the note below it.

#include "ChannelState.h"
#include "ResonantFilterGroup.h"
#include "SynthVoice.h"

#include <cstdint>

constexpr int monoStackSize = 4;

struct MonoSynth
{
    ChannelState channelState;
    SynthVoice voice;
    /** VCA1, VCA2 and filter envelope shapes of the voice. */
    EnvelopeParams envelopeParams[numEnvelopeKinds];
    /** Held notes, oldest first; the sounding note is entry `stackCount` - 1. */
    std::uint8_t stackNote[monoStackSize] = {};
    std::uint8_t stackChannel[monoStackSize] = {};
    /** `HoldFlag`s of each entry. */
    std::uint8_t stackFlags[monoStackSize] = {};
    std::uint8_t stackCount = 0;
    /** Velocity of the most recent note on; a return to a lower note plays with it. */
    std::uint8_t lastVelocity = 0;
};

/** All notes off: silences the voice, empties the stack, resets the channel state. */
void reset (MonoSynth& part) noexcept;

/** Links the voice with its waveguide loop (512 int16), the shared voice work buffer, the
    noise buffers, the part buffer and the part's envelope parameters; resets the voice. */
void linkMemory (MonoSynth& part, std::int16_t* voiceWorkBuffer, std::int16_t* waveguideLoop,
                 const std::int16_t* noiseBuffers, std::int16_t* partBuffer) noexcept;

void setPatch (MonoSynth& part, const SynthPatch* patch) noexcept;
void setTuning (MonoSynth& part, float a4Hz) noexcept;

/** Notes 0-127, channels 0-15; anything else is ignored. */
void noteOn (MonoSynth& part, int note, int channel, int velocity) noexcept;
void noteOff (MonoSynth& part, int note, int channel, int releaseVelocity) noexcept;

/** `bit` is a `PedalBit`; releasing a pedal calls `releaseHeldNotes`. */
void setPedal (MonoSynth& part, int channel, std::uint8_t bit, bool down) noexcept;

/** Removes the notes of `channel` (every channel for channel 0) that were released while a
    pedal held them and that no pedal holds any more. Removing the sounding note releases the
    voice; it does not return to a lower note. Nothing happens while channel 0's sustain is down. */
void releaseHeldNotes (MonoSynth& part, int channel) noexcept;

void pitchBend (MonoSynth& part, int channel, int bend) noexcept;
void pressure (MonoSynth& part, int channel, int note, std::uint8_t value) noexcept;
void controlChange (MonoSynth& part, int channel, int slot, std::uint8_t value) noexcept;

/** Renders the voice into the part buffer (32 int16), or clears it when the voice is idle. */
void render (MonoSynth& part) noexcept;

/** `render` around the voice's low-pass filter, for a caller that runs that filter beside
    others. When the voice sounds through the low-pass, renders it up to the filter, copies the
    filter's input to `input` (32 int16), sets `lowPass` to filter it into `output` (32 int16)
    and returns true: the caller runs `lowPass` (as `renderLowPass` would), then
    `finishRender`. Otherwise does nothing and returns false: `render` is the caller's. */
bool renderUpToFilter (MonoSynth& part, std::int16_t* input, std::int16_t* output, FilterRider& lowPass,
                       std::int32_t& waveguideLevel) noexcept;
void finishRender (MonoSynth& part, std::int32_t waveguideLevel) noexcept;
