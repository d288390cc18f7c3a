#pragma once

#include "Oscillator.h"
#include "VoiceMixer.h"

#include <cstdint>

// The DC correction of many oscillators, run side by side. The correction is the
// oscillator's only recurrence, a short chain of dependent steps around one multiply, so one
// oscillator alone keeps the processor waiting; four in the lanes of a vector cost little
// more than one, and up to four vectors in one loop let the processor overlap their chains.
// The results are exactly those of each oscillator's own `renderShapesInto`; where the
// processor has no suitable vector unit, that is what happens.

constexpr int maxOscillatorGroup = 16;

/** One oscillator's block for `renderOscillatorJobs`: its control lines, its increment slope
    (`incrementSlope`), its shape and where its samples go. */
struct OscillatorJob
{
    Oscillator* oscillator = nullptr;
    OscillatorControlLines lines {};
    std::int32_t slope = 0;
    bool sync = false;
    std::int16_t* output = nullptr;
};

/** For each of `count` (0..maxOscillatorGroup) jobs, `shapeLines` then `renderShapesInto` its
    output: the jobs of one shape go four to a vector, each lane shaping and correcting one
    oscillator sample by sample, so the shapes never pass through memory. */
void renderOscillatorJobs (const OscillatorJob* jobs, int count) noexcept;

constexpr int maxVoiceOscillatorGroup = maxOscillatorGroup / 2;

/** One voice's block for `renderVoiceOscillators`: its two oscillators' jobs (their own
    outputs are not used) and the mixer that mixes their samples into `output`. */
struct VoiceOscillatorJob
{
    OscillatorJob first;
    OscillatorJob second;
    VoiceMixer* mixer = nullptr;
    std::int16_t* output = nullptr;
};

/** For each of `count` (0..maxVoiceOscillatorGroup) voices, both jobs as `renderOscillatorJobs`
    runs them, then `render (*mixer)` with their samples as the mixer's oscillators and `output`
    as its output (the mixer's own block pointers stay as they are). Where the processor has
    256-bit vectors, the voices' first and second oscillators go eight to a vector each, so that
    a voice's two samples meet in one lane, and the mix follows each sample in that lane. */
void renderVoiceOscillators (const VoiceOscillatorJob* jobs, int count) noexcept;
