#pragma once

// The engine's MIDI layer: raw MIDI bytes per part (0-3), split into channel messages with
// a running status per part and handed to the part's own operations or to the mixer's send
// controllers. Channels inside the engine are 0-15; channel 0 (MIDI channel 1) is the master
// channel of the parts. Same thread as rendering.

#include <cstdint>

struct AudioEngine;

/** Fixed controller numbers. */
namespace MidiController
{
constexpr std::uint8_t sustain = 64;
constexpr std::uint8_t sostenuto = 66;
constexpr std::uint8_t allNotesOff = 123;
} // namespace MidiController

/** Feeds raw bytes to a part; returns the bytes consumed. A message cut off by the end of
    the data is not consumed (the return value stops before it), so the caller can send it
    again with the rest. System real-time bytes (0xF8-0xFF) are skipped anywhere, even inside
    a message, and leave the running status alone; a status byte where a data byte is
    expected ends the unfinished message (it is dropped) and starts the next. A part outside
    0-3 ignores everything. */
int parseMIDI (AudioEngine& engine, int part, const std::uint8_t* data, int numBytes) noexcept;

/** Decodes one message and returns its length including the status byte (1, 2 or 3). With
    fewer than the needed data bytes available (or a data byte with bit 7 set) the message
    is ignored, and its full length is still returned. */
int parseMIDIMessage (AudioEngine& engine, int part, std::uint8_t status, const std::uint8_t* dataBytes,
                      int available) noexcept;

// Per-part dispatchers; parts they do not list ignore the call.
void partNoteOn (AudioEngine& engine, int part, int channel, int note, int velocity) noexcept;     // parts 0-3
void partNoteOff (AudioEngine& engine, int part, int channel, int note, int releaseVelocity) noexcept; // parts 0-3
void partPressure (AudioEngine& engine, int part, int channel, int note, int pressure) noexcept;   // parts 0-2; note 255 = channel
void partPitchBend (AudioEngine& engine, int part, int channel, int bend) noexcept;                // parts 0-2
void partControlChange (AudioEngine& engine, int part, int channel, int slot, int value) noexcept; // parts 0-3

/** Pitch-bend range of MIDI channel 1 (master), or of channels 2-16, of part 0, 1 or 2. */
void setMasterPitchBendRange (AudioEngine& engine, int part, std::uint8_t semitones) noexcept;
void setMemberPitchBendRange (AudioEngine& engine, int part, std::uint8_t semitones) noexcept;

/** Controller number of CC slot 0-5 of part 0-3 (0 outside those ranges). */
std::uint8_t getCCAssignment (const AudioEngine& engine, int part, int slot) noexcept;
void setCCAssignment (AudioEngine& engine, int part, int slot, std::uint8_t controller) noexcept;
