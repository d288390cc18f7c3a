#pragma once

// Per-MIDI-channel state of a synth part (pitch bend, pressure, the three controller
// sources, pedals, bend ranges). Channel 0 (MIDI channel 1) is the MPE master channel: its
// bend multiplies and its controller values add to those of member channels 1-15.

#include <cstdint>

struct SynthVoice;

constexpr int numMidiChannels = 16;
constexpr int numCCSources = 3; // CC-A, CC-B, CC-C: modulation sources 1-3 of the voice
constexpr int masterChannel = 0;
constexpr std::uint8_t anyNote = 255; // pressure for a whole channel

/** Bits of `ChannelState::pedal`. */
namespace PedalBit
{
constexpr std::uint8_t sustain = 1;    // controller 64
constexpr std::uint8_t sostenuto = 2;  // controller 66
} // namespace PedalBit

/** Bits of a held note's flags (the poly part's `holdFlags`, the mono part's `stackFlags`). */
namespace HoldFlag
{
constexpr std::uint8_t releasedWhileHeld = 1;          // note off arrived while a pedal held it
constexpr std::uint8_t startedUnderSostenuto = 2;      // its own channel's sostenuto was down at note on
constexpr std::uint8_t startedUnderMasterSostenuto = 4; // channel 0's sostenuto was down at note on
} // namespace HoldFlag

struct ChannelState
{
    /** 14-bit pitch bend per channel, 8192 = centre. */
    std::int16_t bend[numMidiChannels] = { 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192,
                                           8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192 };
    /** Last channel or polyphonic pressure per channel. */
    std::uint8_t pressure[numMidiChannels] = {};
    /** Last value of controller slots 0-2 per channel. */
    std::uint8_t cc[numCCSources][numMidiChannels] = {};
    /** `PedalBit`s per channel. */
    std::uint8_t pedal[numMidiChannels] = {};
    /** Pitch-bend range in semitones per channel. */
    std::uint8_t bendRange[numMidiChannels] = { 2, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48 };
};

/** Centres every bend and clears pressure, controllers and pedals; the ranges stay. */
void resetChannelState (ChannelState& state) noexcept;

void setMasterPitchBendRange (ChannelState& state, std::uint8_t semitones) noexcept;
void setMemberPitchBendRange (ChannelState& state, std::uint8_t semitones) noexcept;

/** Bend ratio of a channel: its own bend, times the master's for a member channel. */
float channelBendRatio (const ChannelState& state, int channel) noexcept;

/** Value of controller source `slot` (0-2) for a channel: the channel's own value plus the
    master's for a member channel, the master's alone on channel 0. */
std::uint8_t channelSourceValue (const ChannelState& state, int slot, int channel) noexcept;

/** Whether a pedal keeps a note of `channel` with the given `HoldFlag`s sounding: sustain on
    its channel or the master channel, or a sostenuto that was down when it started. */
bool isHeldByPedal (const ChannelState& state, int channel, std::uint8_t holdFlags) noexcept;

/** Flags of a note starting now on `channel`: which sostenuto pedals it started under. */
std::uint8_t sostenutoFlagsAtNoteOn (const ChannelState& state, int channel) noexcept;

/** Hands a channel's state to the voice about to start a note on it: the CC sources, the
    bend ratio and the oscillators' target increments. */
void applyChannelToVoice (const ChannelState& state, SynthVoice& voice, int channel) noexcept;
