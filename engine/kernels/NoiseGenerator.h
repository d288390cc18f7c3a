#pragma once

#include <cstdint>

// The engine's shared noise source. A linear congruential generator fills, once per
// block, four 32-sample int16 buffers that lie back to back in one block of work memory:
// white noise A, white noise B, then each of them low-passed and high-passed (filtered
// noise A, filtered noise B). Voices, drums and the reverb all read these buffers, so
// two engines seeded alike produce identical noise.

constexpr int noiseBufferSamples = 32;
constexpr int noiseWhiteA = 0;                        // sample offsets into the block
constexpr int noiseWhiteB = noiseBufferSamples;
constexpr int noiseFilteredA = 2 * noiseBufferSamples;
constexpr int noiseFilteredB = 3 * noiseBufferSamples;
constexpr int noiseBlockSamples = 4 * noiseBufferSamples;

struct NoiseGenerator
{
    std::int32_t seed = 12345;
    std::int32_t b1 = 0;              // low-pass state of channel A (Q2 relative to the seed)
    std::int32_t c1 = 0;              // slower low-pass of b1; b1 - c1 is the filtered output
    std::int32_t b2 = 0;              // the same pair for channel B
    std::int32_t c2 = 0;
    std::int16_t* buffers = nullptr;  // noiseBlockSamples int16, laid out as above
};

/** Fills the four buffers with the next 32 samples of each. Does nothing while unlinked. */
void render (NoiseGenerator& noise) noexcept;

/** `render` one step at a time: the form that runs where the processor has no SSE4.1, and the
    reference the vector forms are tested against. */
void renderPlain (NoiseGenerator& noise) noexcept;
