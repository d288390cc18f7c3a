#pragma once

// Pitch arithmetic of the synth parts: the semitone table, pitch-bend ratios and the
// base frequency of a note.

#include <cstdint>

/** Equal-tempered ratios 2^((j - 12) / 12) for j = 0..24: one octave down to one octave up,
    indexed by semitone offset + 12. */
extern const float semitoneRatios[25];

/** Frequency ratio of a 14-bit pitch bend (0..16383, 8192 = none) over +-range semitones.
    Whole semitones come from the table, the fraction between two semitones is interpolated
    linearly. A bend outside 0..16383 is clamped. */
float bendToRatio (int bend, int rangeSemitones) noexcept;

/** Frequency in Hz of a MIDI note before oscillator multipliers and pitch bend: the note's
    octave plus the patch's signed octave byte (the sum clamped to 0..15) over the
    tuning unit (A4 / 64). With tuning 6.875 and octave byte 0, note 69 gives 220 Hz. */
float noteBaseFrequency (int note, int octaveByte, float tuning) noexcept;
