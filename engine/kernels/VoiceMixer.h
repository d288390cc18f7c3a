#pragma once

#include <cstdint>

// Mixes a voice's two oscillators, their ring product and white noise into the block
// that the waveguide takes in. Each level glides linearly from its current value to its
// target over the block. Levels are Q16 gains shifted up for headroom: oscillator levels
// by 14, noise by 15, ring by 16 (so only their upper halves enter the products).

constexpr int voiceMixerBlockSamples = 32;

/** The mixer's inputs, in the order of its level arrays (one vector of four lanes holds them). */
namespace MixLevel
{
enum Input { oscillator1, oscillator2, noise, ring, count };
}

struct VoiceMixer
{
    std::int32_t levels[MixLevel::count] = {};  // the levels the block glides from
    std::int32_t targets[MixLevel::count] = {}; // and to
    const std::int16_t* oscillator1 = nullptr;
    const std::int16_t* oscillator2 = nullptr;
    const std::int16_t* noise = nullptr;     // white noise A
    std::int16_t* output = nullptr;          // may be the same block as `oscillator1`
};

/** Level targets from floats (0..0.5 in use): trunc(x x 65400) shifted by 14, 14, 15, 16. */
void setLevels (VoiceMixer& mixer, float oscillator1, float oscillator2, float noise, float ring) noexcept;

void render (VoiceMixer& mixer) noexcept;

/** `render` in its plain forms (32-bit products where `levelsFitNarrowForm`, 64-bit otherwise):
    what runs where the processor has no SSE4.1, and the reference the vector form is tested
    against. */
void renderPlain (VoiceMixer& mixer) noexcept;

/** Whether the levels are those `setLevels` makes from gains within 0..0.5 (oscillator levels
    within 0..2^29 - 1, the others not negative), where `render` is exact in 32-bit products. */
bool levelsFitNarrowForm (const VoiceMixer& mixer) noexcept;

/** All levels and targets to 0. */
void reset (VoiceMixer& mixer) noexcept;
