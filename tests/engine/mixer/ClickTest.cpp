/*
 * Checks the click generator: startClick sets an amplitude from a level and a tone, and each
 * renderClick adds one constant step, a multiple of 2048, to every word of a bus block until
 * clickBlocks blocks have passed. The helper records the step of each block and checks that the
 * bus stays silent afterwards. The other tests pin the 16-bit saturation of the amplitude and the
 * 27-bit clamp of the bus.
 */
#include "Buses.h"
#include "Click.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
// Returns the step of each block in units of 2048. Every block renders into a fresh zeroed bus,
// and three extra blocks check that nothing follows the last step.
std::vector<int> clickSteps (float level, std::uint8_t tone)
{
    Click click;
    startClick (click, level, tone);
    std::vector<int> steps;
    for (int block = 0; block < clickBlocks + 3; ++block)
    {
        std::array<std::int32_t, busWords> bus {};
        renderClick (click, bus.data());
        for (const auto word : bus)
            EXPECT_EQ (word, bus[0]) << "the same step on every word";
        EXPECT_EQ (bus[0] % 2048, 0);
        if (block < clickBlocks)
            steps.push_back (bus[0] / 2048);
        else
            EXPECT_EQ (bus[0], 0) << "silent after 30 blocks";
    }
    return steps;
}
} // namespace

TEST (Click, OddToneAlternatesSignEveryBlock)
{
    // An odd tone flips sign every block and halves after each negative step, with integer
    // truncation: 3625 / 2 gives 1812, and 113 / 2 gives 56.
    const std::vector<int> expected { -29000, 14500, -14500, 7250, -7250, 3625, -3625, 1812, -1812, 906,
                                      -906, 453, -453, 226, -226, 113, -113, 56, -56, 28,
                                      -28, 14, -14, 7, -7, 3, -3, 1, -1, 0 };
    EXPECT_EQ (clickSteps (1.0f, 1), expected);
}

TEST (Click, EvenToneAlternatesEveryTwoBlocks)
{
    // An even tone runs two blocks up and two blocks down, and the magnitude falls to a quarter
    // every four blocks: 24000, 6000, 1500, 375, 93.
    const std::vector<int> expected { 24000, 24000, -24000, -12000, 6000, 6000, -6000, -3000, 1500, 1500,
                                      -1500, -750, 375, 375, -375, -187, 93, 93, -93, -46,
                                      23, 23, -23, -11, 5, 5, -5, -2, 1, 1 };
    EXPECT_EQ (clickSteps (1.0f, 0), expected);
}

TEST (Click, AmplitudeSaturatesAtSixteenBits)
{
    const struct { float level; std::uint8_t tone; int amplitude; } cases[] = {
        { 1.0f, 255, 32767 }, { 0.5f, 1, 14500 }, { 1.0e9f, 0, 32767 }, { -1.0e9f, 0, -32768 }, { 0.0f, 9, 0 },
    };
    for (const auto& c : cases)
    {
        Click click;
        startClick (click, c.level, c.tone);
        EXPECT_EQ (click.amplitude, c.amplitude) << c.level << " tone " << int (c.tone);
        EXPECT_EQ (click.blocksLeft, clickBlocks);
    }
}

TEST (Click, BusStaysWithinTwentySevenBits)
{
    Click click;
    startClick (click, 1.0f, 255);
    std::array<std::int32_t, busWords> bus;
    // Starting near the 27-bit top, with one word at INT32_MIN, shows that each word is clamped to
    // -2^27..2^27-1 after the step is added.
    bus.fill ((1 << 27) - 5);
    bus[1] = INT32_MIN;
    renderClick (click, bus.data()); // blocks left 29, 29 & 1 -> negative step of 32767 x 2048
    EXPECT_EQ (bus[0], (1 << 27) - 5 - 32767 * 2048);
    EXPECT_EQ (bus[1], -(1 << 27));
    bus.fill ((1 << 27) - 5);
    renderClick (click, bus.data()); // blocks left 28: positive step of the halved amplitude
    EXPECT_EQ (bus[0], (1 << 27) - 1);
    renderClick (click, bus.data()); // blocks left 27: negative step of 16383 before halving
    EXPECT_EQ (bus[0], (1 << 27) - 1 - 16383 * 2048);
    EXPECT_EQ (click.amplitude, 8191);
}
