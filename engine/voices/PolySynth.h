#pragma once

// A polyphonic synth part (engine parts 0 Lead and 1 Chords): four voices sharing one patch
// and three envelope parameter blocks, per-channel MIDI state (MPE, channel 0 as master) and
// the voice allocator (same note and channel retriggers its voice, otherwise a free voice,
// otherwise the voice with the oldest note on).

#include "ChannelState.h"
#include "ResonantFilterGroup.h"
#include "SynthVoice.h"

#include <cstdint>

constexpr int numPolyVoices = 4;
constexpr std::uint8_t noNote = 255;

struct PolySynth
{
    ChannelState channelState;
    SynthVoice voices[numPolyVoices];
    /** VCA1, VCA2 and filter envelope shapes, shared by the four voices. */
    EnvelopeParams envelopeParams[numEnvelopeKinds];
    /** Note-on order of each voice (larger is newer); 0 marks a voice free for allocation. */
    std::int16_t age[numPolyVoices] = {};
    std::uint8_t note[numPolyVoices] = { noNote, noNote, noNote, noNote };
    std::uint8_t channel[numPolyVoices] = {};
    /** `HoldFlag`s of each voice's note. */
    std::uint8_t holdFlags[numPolyVoices] = {};
    /** Age the next note on receives. */
    std::int16_t ageCounter = 1;
};

/** All notes off: silences every voice at once, forgets the notes and resets the channel
    state (bend ranges stay). */
void reset (PolySynth& part) noexcept;

/** Links voice i with its 1024-byte waveguide loop at waveguideMemory + 512 i (int16 units),
    the shared voice work buffer (128 int16), the noise buffers and the part buffer, and with
    the part's envelope parameters. Resets every voice. */
void linkMemory (PolySynth& part, std::int16_t* voiceWorkBuffer, std::int16_t* waveguideMemory,
                 const std::int16_t* noiseBuffers, std::int16_t* partBuffer) noexcept;

/** Every voice adopts the patch (kept by pointer, read again every block). */
void setPatch (PolySynth& part, const SynthPatch* patch) noexcept;

/** Sets the reference A4 of every voice (440 Hz by default). */
void setTuning (PolySynth& part, float a4Hz) noexcept;

/** Notes 0-127, channels 0-15; anything else is ignored. */
void noteOn (PolySynth& part, int note, int channel, int velocity) noexcept;
void noteOff (PolySynth& part, int note, int channel, int releaseVelocity) noexcept;

/** `bit` is a `PedalBit`. Releasing a pedal releases the notes it no longer holds. */
void setPedal (PolySynth& part, int channel, std::uint8_t bit, bool down) noexcept;

/** 14-bit bend, 8192 = centre; the master channel's bend retunes every voice. */
void pitchBend (PolySynth& part, int channel, int bend) noexcept;

/** Channel pressure with note `anyNote`, else polyphonic pressure of one note: the Touch
    source of the matching voices. */
void pressure (PolySynth& part, int channel, int note, std::uint8_t value) noexcept;

/** Controller slot 0-2 (CC-A, CC-B, CC-C): modulation source slot + 1 of the channel's voices. */
void controlChange (PolySynth& part, int channel, int slot, std::uint8_t value) noexcept;

/** Renders the part's active voices into the part buffer (32 int16); silence when none. */
void render (PolySynth& part) noexcept;

/** render(first) then render(second), side by side, with the first part's block going to
    `firstOutput` (32 int16) instead of the part buffer the two share; `lowPassRider`, if any,
    runs beside their filters (see `renderLowPassGroups`). */
void renderPair (PolySynth& first, std::int16_t* firstOutput, PolySynth& second,
                 const FilterRider* lowPassRider = nullptr) noexcept;
