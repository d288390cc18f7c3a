#pragma once

// The drum kit's exponential decay decoder, shared by the drum voices, the cymbals and the kit.

/** Decay rate of a decay byte x: with y = 255 - x, (((y & 15) | 16) << (y >> 4)) >> 6, plus 96.
    96 (x = 255, the slowest) up to 15968 (x = 0). Bytes outside 0..255 are taken modulo 256. */
constexpr int decodeDecayTime (int x) noexcept
{
    const int y = 255 - (x & 255);
    return ((((y & 15) | 16) << (y >> 4)) >> 6) + 96;
}
