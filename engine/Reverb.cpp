/*
 * Reverb built on a ring of past samples. linkMemory carves one memory block into 48 tap-output
 * words, the ring and the diffuser buffers, and must run before render. After a first silent turn
 * around the ring, each render reads three wandering taps, adds the oldest ring samples to the
 * first two, and writes input plus damped feedback from the third back into the ring. Two
 * two-stage allpass diffusers then turn the first two tap outputs into the two halves of the
 * block. setPatch sets the decay and damping that the feedback uses.
 */
#include "Reverb.h"

#include "FixedPoint.h"

#include <cstring>

namespace
{
constexpr std::int16_t leftStageLengths[2] = { 113, 151 };
constexpr std::int16_t rightStageLengths[2] = { 117, 143 };
constexpr int ringMask = reverbRingSize - 1;

void resetTaps (Reverb& reverb) noexcept
{
    for (auto& tap : reverb.taps)
        tap = ReverbTap {};
}

// Decay and damping are kept. The ring is not cleared: firstPass makes render copy input into the
// ring for a whole turn before any tap reads it.
void resetRunningState (Reverb& reverb) noexcept
{
    resetTaps (reverb);
    reverb.feedbackState = 0;
    reverb.writePosition = 0;
    reverb.firstPass = true;
    for (auto& diffuser : reverb.diffusers)
        reset (diffuser);
}

/** Mixes the oldest ring samples into the outputs and writes the new ring samples. */
void runFeedback (Reverb& reverb, const std::int16_t* input) noexcept
{
    std::int16_t* ring = reverb.ring + reverb.writePosition;
    std::int32_t* out = reverb.tapOutput;
    for (int k = 0; k < reverbBlockSamples; ++k)
    {
        const std::int32_t oldest = ring[k]; // written 4096 samples ago
        out[k] += oldest;
        out[16 + k] += oldest;
        // The integrator leaks by damping/4096 per sample; 32-bit arithmetic as the
        // stored state, wrapping rather than overflowing.
        const std::int32_t sum = fx::wrapAdd (fx::wrapAdd (out[32 + k], reverb.feedbackState >> 12), oldest);
        reverb.feedbackState = fx::wrapSub (reverb.feedbackState, fx::wrapMul (reverb.damping, sum));
        // Feedback is state times decay, shifted right by 22 in all.
        const std::int64_t feedback = ((std::int64_t { reverb.feedbackState } * reverb.decay) >> 16) >> 6;
        ring[k] = fx::sat16 (input[k] + feedback);
    }
}
} // namespace

void linkMemory (Reverb& reverb, std::uint8_t* memory) noexcept
{
    reverb.tapOutput = reinterpret_cast<std::int32_t*> (memory);
    // The ring starts right after the 48 int32 tap-output words.
    reverb.ring = reinterpret_cast<std::int16_t*> (memory + 48 * sizeof (std::int32_t));
    reverb.diffusers[0].buffer = reverb.ring + reverbRingSize;
    reverb.diffusers[0].lengths = leftStageLengths;
    // Diffuser 1's stages follow diffuser 0's two stages of 113 and 151 samples.
    reverb.diffusers[1].buffer = reverb.diffusers[0].buffer + leftStageLengths[0] + leftStageLengths[1];
    reverb.diffusers[1].lengths = rightStageLengths;
    resetRunningState (reverb);
}

void reset (Reverb& reverb) noexcept
{
    resetRunningState (reverb);
}

void setPatch (Reverb& reverb, const ReverbPatch* patch) noexcept
{
    if (patch == nullptr)
        return;
    // For example, time 100 gives decay 300.
    reverb.decay = static_cast<std::int16_t> ((patch->time + 50) * 2);
    const std::int32_t term = 4092 - patch->damping * 8;
    // The damping curve is squared. Damping 0 gives 4092² >> 12 = 4088, and damping 100 gives
    // 3292² >> 12 = 2645.
    reverb.damping = static_cast<std::uint16_t> ((term * term) >> 12);
}

void readTap (ReverbTap& tap, const std::int16_t* ring, int writePosition, std::int32_t* out,
              std::uint16_t random) noexcept
{
    int a = (writePosition + tap.positionA) & ringMask;
    int b = (writePosition + tap.positionB) & ringMask;
    std::int32_t fade = tap.crossfade; // Q12
    // While the tap holds, the fade does not move.
    const std::int32_t step = tap.holdBlocks == 0 ? tap.fadeStep : 0;

    for (int k = 0; k < reverbBlockSamples; ++k)
    {
        // Linear crossfade in Q12: fade 0 reads b, and fade 4096 reads a. For example, a = 1000, b
        // = 0 and fade 2048 give 500.
        out[k] = ((ring[a] - ring[b]) * fade + ring[b] * 4096) >> 12;
        fade += step;
        a = (a + 1) & ringMask;
        b = (b + 1) & ringMask;
    }

    if (tap.holdBlocks != 0)
    {
        if (--tap.holdBlocks == 0)
        {
            // Jump: the old position becomes the one faded out from, so the read continues
            // without a step. A new delay of 16 to 3599 samples.
            tap.positionB = tap.positionA;
            // random 0 gives position 4080, and random 65535 gives 4080 − 3583 = 497.
            tap.positionA = static_cast<std::int16_t> (4080 - ((random * 3584) >> 16));
            // A step of 16 or 32 completes the 4096 fade in 256 or 128 samples.
            tap.fadeStep = static_cast<std::uint8_t> (16 << (random & 1));
            tap.crossfade = 0;
            return;
        }
        tap.crossfade = static_cast<std::uint16_t> (fade);
        return;
    }

    tap.crossfade = static_cast<std::uint16_t> (fade);
    // A completed fade holds for 1 to 4 blocks before the next jump.
    if (fade >= 4096)
        tap.holdBlocks = static_cast<std::int8_t> ((random & 3) + 1);
}

void reset (AllpassDiffuser& diffuser) noexcept
{
    diffuser.positions[0] = 0;
    diffuser.positions[1] = 0;
    if (diffuser.buffer != nullptr)
        std::memset (diffuser.buffer, 0, sizeof (std::int16_t) * static_cast<std::size_t> (diffuser.lengths[0] + diffuser.lengths[1]));
}

void render (AllpassDiffuser& diffuser, std::int32_t* values, std::int16_t* out) noexcept
{
    std::int16_t* buffer = diffuser.buffer;
    for (int stage = 0; stage < 2; ++stage)
    {
        const int length = diffuser.lengths[stage];
        int position = diffuser.positions[stage];
        for (int k = 0; k < reverbBlockSamples; ++k)
        {
            const std::int32_t held = buffer[position];
            // Half the difference, rounded, and saturated to int16. With held 0 and input 100, d
            // is 50 and the output is 50.
            const std::int16_t d = fx::sat16 ((std::int64_t { values[k] } - held + 1) >> 1);
            buffer[position] = d;
            values[k] = d + 2 * held;
            // Each stage is a circular buffer of its own length. Stages sit back to back, as the
            // buffer advance below shows.
            if (++position == length)
                position = 0;
        }
        diffuser.positions[stage] = static_cast<std::int16_t> (position);
        buffer += length;
    }
    for (int k = 0; k < reverbBlockSamples; ++k)
        out[k] = fx::sat16 (values[k]);
}

void render (Reverb& reverb, std::int16_t* block, std::uint32_t random) noexcept
{
    std::int32_t* out = reverb.tapOutput;
    if (reverb.firstPass)
    {
        // No output while the ring fills; only what the diffusers still hold comes out.
        std::memcpy (reverb.ring + reverb.writePosition, block, reverbBlockSamples * sizeof (std::int16_t));
        for (int k = 0; k < 2 * reverbBlockSamples; ++k)
            out[k] = 0;
    }
    else
    {
        // Each tap takes a different 16-bit slice of random, so their jumps differ.
        readTap (reverb.taps[0], reverb.ring, reverb.writePosition, out, static_cast<std::uint16_t> (random & 0xffffu));
        readTap (reverb.taps[1], reverb.ring, reverb.writePosition, out + 16, static_cast<std::uint16_t> (random >> 16));
        readTap (reverb.taps[2], reverb.ring, reverb.writePosition, out + 32,
                 static_cast<std::uint16_t> ((random >> 8) & 0xffffu));
        runFeedback (reverb, block);
    }

    // The write position wraps with the ring mask. The first wrap to 0 ends the silent first pass.
    reverb.writePosition = static_cast<std::uint16_t> ((reverb.writePosition + reverbBlockSamples) & ringMask);
    if (reverb.writePosition == 0)
        reverb.firstPass = false;

    // The diffusers overwrite the tap-output words in place while they work.
    render (reverb.diffusers[0], out, block);
    render (reverb.diffusers[1], out + 16, block + 16);
}
