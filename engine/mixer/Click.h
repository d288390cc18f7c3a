#pragma once

#include <cstdint>

// The metronome click: for 30 blocks a step added to every main-bus word, its sign and
// size following a halving pattern chosen by the tone (odd tones alternate every block,
// even tones every two blocks), so it sounds as a short decaying square burst.

constexpr int clickBlocks = 30;

struct Click
{
    std::int16_t amplitude = 0;
    std::uint8_t blocksLeft = 0;
    std::uint8_t halvingMask = 0;
};

/** Starts a click of `level` (0..1) and `tone`: amplitude (5000 tone + 24000) x level,
    saturated to 16 bits. */
void startClick (Click& click, float level, std::uint8_t tone) noexcept;

/** Adds this block's step to all 64 main-bus words, each result held within +-2^27. */
void renderClick (Click& click, std::int32_t* mainBus) noexcept;
