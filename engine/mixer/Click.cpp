/*
 * Each renderClick call counts one block down, adds a signed step to every main-bus word, and
 * halves the amplitude after each negative step, so the burst decays.
 */
#include "Click.h"

#include "Buses.h"
#include "FixedPoint.h"

void startClick (Click& click, float level, std::uint8_t tone) noexcept
{
    click.blocksLeft = clickBlocks;
    click.amplitude = fx::sat16 (fx::truncSat32 (static_cast<float> (tone * 5000 + 24000) * level));
    // Odd tones give mask 1, which flips the sign every block; even tones give mask 2, which tests
    // bit 1 of the countdown and so flips every two blocks.
    click.halvingMask = static_cast<std::uint8_t> (2 - (tone & 1));
}

void renderClick (Click& click, std::int32_t* mainBus) noexcept
{
    if (click.blocksLeft == 0)
        return;

    --click.blocksLeft;
    std::int32_t step;
    if ((click.blocksLeft & click.halvingMask) != 0)
    {
        step = -click.amplitude * 2048; // the amplitude before halving
        click.amplitude = static_cast<std::int16_t> (click.amplitude >> 1);
    }
    else
    {
        step = click.amplitude * 2048;
    }

    for (int i = 0; i < busWords; ++i)
        mainBus[i] = fx::clamp27 (std::int64_t { mainBus[i] } + step);
}
