#include "NoiseGenerator.h"

#include "FixedPoint.h"

namespace
{
std::int32_t nextRandom (std::int32_t x) noexcept
{
    return fx::wrapAdd (fx::wrapMul (x, 214913), 2531011);
}

/** One step of a channel's band filter: b follows the random word slowly, c follows b;
    b - c, scaled down to 16 bits, is the filtered sample. */
std::int16_t filterStep (std::int32_t x, std::int32_t& b, std::int32_t& c) noexcept
{
    b += ((x >> 2) - b) >> 6;
    const std::int32_t difference = b - c;
    c += difference >> 3;
    // The difference practically never exceeds 2^26; stored as a halfword it would wrap.
    return fx::wrap16 (difference >> 11);
}
} // namespace

void render (NoiseGenerator& noise) noexcept
{
    if (noise.buffers == nullptr)
        return;

    std::int16_t* const whiteA = noise.buffers + noiseWhiteA;
    std::int16_t* const whiteB = noise.buffers + noiseWhiteB;
    std::int16_t* const filteredA = noise.buffers + noiseFilteredA;
    std::int16_t* const filteredB = noise.buffers + noiseFilteredB;

    std::int32_t x = noise.seed;
    for (int k = 0; k < noiseBufferSamples; ++k)
    {
        x = nextRandom (x);
        whiteA[k] = static_cast<std::int16_t> (x >> 16);
        filteredA[k] = filterStep (x, noise.b1, noise.c1);

        x = nextRandom (x);
        whiteB[k] = static_cast<std::int16_t> (x >> 16);
        filteredB[k] = filterStep (x, noise.b2, noise.c2);
    }
    noise.seed = x;
}
