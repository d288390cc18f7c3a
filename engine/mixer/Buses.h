#pragma once

#include <cstdint>

// The engine's 32-bit buses. A bus holds one block of 32 frames as 64 int32 words,
// interleaved: on the main bus (left, right); on the send bus (reverb send, delay send).
// A part delivers 32 int16 samples; the mixers add them with two 16-bit gains, one per
// bus channel (pan gains on the main bus, send gains on the send bus).

constexpr int busFrames = 32;
constexpr int busWords = 2 * busFrames;
constexpr int halfRateSamples = busFrames / 2; // samples per block of the half-rate effects

/** For the first part over the drum kit: the bus content (the kit's contribution) is
    first scaled by `drumGain` (Q16), then the part is added: word 2n += gainA x sample n,
    word 2n + 1 += gainB x sample n. Sums saturate to 32 bits. */
void mixPartOverDrums (std::int32_t* bus, std::int16_t drumGain, const std::int16_t* part,
                       std::int16_t gainA, std::int16_t gainB) noexcept;

/** Adds a part to the bus with its two gains, as above but without scaling the bus. */
void mixPart (std::int32_t* bus, const std::int16_t* part, std::int16_t gainA, std::int16_t gainB) noexcept;

/** A part's two gains on one bus. */
struct PartGains
{
    std::int16_t a, b;
};

/** `mixPartOverDrums` with parts[0], then `mixPart` with each further part, in one pass over
    the bus: the same words as the calls one after another. */
void mixPartsOverDrums (std::int32_t* bus, std::int16_t drumGain, const std::int16_t* const* parts,
                        const PartGains* gains, int partCount) noexcept;
