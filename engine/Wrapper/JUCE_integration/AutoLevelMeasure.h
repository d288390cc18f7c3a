#pragma once

#include "Envelope.h"

#include <cstdint>

// The arithmetic of the automatic output levelling: how long each test note is held, how
// the voice output is emphasised and followed, and how the loudest followed level becomes
// the patch's output-level byte. Plain functions, no state: the analyzer
// (AutoLevelAnalyzer.h) strings them together around a private synth voice.

namespace AutoLevel
{
constexpr int blockSamples = 32;

/** No test note is held longer than this many blocks; longer envelopes are compressed. */
constexpr std::int32_t maxHeldBlocks = 1000;

/** Blocks rendered after the hold before the note is released. */
constexpr std::int32_t extraHeldBlocks = 50;

/** At most this many blocks of release are measured. */
constexpr std::int32_t maxReleaseBlocks = 300;

/** The shortest envelope / ramp span considered, and the longest ramp overhang added. */
constexpr std::int32_t minimumSpan = 50;
constexpr std::int32_t maxRampOverhang = 300;

/** Number of oscillator shape ramps of a voice (three per oscillator). */
constexpr int voiceRampCount = 6;

/** The output-level byte is v = trunc(sqrt(levelReference / peak)) - 129 for the loudest
    followed level `peak`: the part gain grows with (v + 129)^2, so the gain becomes inversely
    proportional to the measured loudness. A peak of 392 gives 53, the default patch's level. */
constexpr float levelReference = 12984608.0f;

/** Blocks held per test note (32 bits: attack 255 plus decay 255 is 65163 blocks).
    The span is the longest attack + decay of the three envelopes (at least 50); when the
    longest oscillator ramp (at least 50) reaches beyond it, up to 300 more blocks are
    added so that the ramps are heard. The result is not yet capped at maxHeldBlocks. */
std::int32_t testNoteLength (const EnvelopeParams (&envelopes)[3],
                             const std::int32_t (&rampTimes)[voiceRampCount]) noexcept;

/** Blocks actually held: the note length, at most maxHeldBlocks. */
constexpr std::int32_t heldBlocks (std::int32_t noteLength) noexcept
{
    return noteLength > maxHeldBlocks ? maxHeldBlocks : noteLength;
}

/** An envelope attack or decay time scaled so that a note of `noteLength` blocks fits into
    maxHeldBlocks (only called when noteLength > maxHeldBlocks). */
std::int16_t compressedEnvelopeTime (std::int32_t time, std::int32_t noteLength) noexcept;

/** A ramp time scaled the same way, never below 2 blocks. */
std::int32_t compressedRampTime (std::int32_t time, std::int32_t noteLength) noexcept;

/** In place over one block: y[i] = sat16((33 x[i] - 32 x[i-1]) >> 4), every y[i] from the
    unfiltered x[i-1]; x[-1] is `previousSample`, which becomes the unfiltered x[31].
    A gentle high-frequency lift, so that bright patches count as louder. */
void emphasise (std::int16_t* samples, std::int16_t& previousSample) noexcept;

/** Follows |x| of one block with a one-pole smoother (coefficient 0.01 per sample). */
void followLevel (const std::int16_t* samples, float& level) noexcept;

/** The output-level byte value (-127..127) for the loudest followed level; a silent patch
    (peak 0) gets the maximum, 127. */
int outputLevelForPeak (float peak) noexcept;

/** Whether a measured level is worth writing over the current one: only a change of 2 or more,
    so that a patch does not flicker between neighbouring values. */
constexpr bool levelChangeWorthWriting (int currentLevel, int measuredLevel) noexcept
{
    const int difference = measuredLevel - currentLevel;
    return difference > 1 || difference < -1;
}
} // namespace AutoLevel
