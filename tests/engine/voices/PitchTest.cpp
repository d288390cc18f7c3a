/*
 * Tests noteBaseFrequency and bendToRatio against tables of expected values, plus a sweep over
 * every bend value.
 */
#include "Pitch.h"

#include <gtest/gtest.h>

namespace
{
struct BaseFrequencyCase
{
    int note;
    int octaveByte;
    float hz;
};

TEST (Pitch, baseFrequencyOfNotesAndOctaves)
{
    // With tuning 6.875, A (69) at octave byte 0 is 6.875 × 32 = 220 Hz. Each step of the octave
    // byte doubles the frequency, and the octave is clamped at both ends. The tolerance is
    // relative, at 2 parts per million.
    const BaseFrequencyCase cases[] = {
        { 69, 0, 220.0f },       // the engine's reference: A at octave byte 0 is 220 Hz
        { 69, 1, 440.0f },
        { 60, 0, 130.8128f },
        { 57, 0, 110.0f },
        { 71, 0, 246.9417f },    // 11 semitones into octave 5
        { 72, 0, 261.6256f },
        { 10, -2, 7.2838f },     // octave 0 + (-2) clamps at 0: same as octave byte 0
        { 10, 0, 7.2838f },
        { 127, 5, 200701.7f },   // top note, top octave: 2^15 x 6.875 x 2^(-2/12)
        { 127, 127, 200701.7f }, // a corrupt octave byte stops at the top octave
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << " octave " << c.octaveByte);
        EXPECT_NEAR (noteBaseFrequency (c.note, c.octaveByte, 6.875f), c.hz, c.hz * 2e-6f);
    }
}

TEST (Pitch, tuningScalesTheBaseFrequency)
{
    // Tuning scales the result linearly: A at octave byte 1 gives 432 / 64 × 64 = 432.
    EXPECT_FLOAT_EQ (noteBaseFrequency (69, 1, 432.0f / 64.0f), 432.0f);
}

struct BendCase
{
    int bend;
    int range;
    float ratio;
};

TEST (Pitch, bendToRatioTable)
{
    // A bend moves the pitch by (bend − 8192) / 8192 × range semitones. With range 48, 16383 gives
    // 47.994 semitones, a ratio just under 16. With range 12, a bend of 0 gives one octave down, a
    // ratio of 0.5.
    const BendCase cases[] = {
        { 8192, 0, 1.0f },       { 8192, 2, 1.0f },         { 8192, 48, 1.0f },      { 8192, 255, 1.0f },
        { 0, 2, 0.8908987f },    { 16383, 48, 15.994738f }, { 0, 48, 0.0625f },      { 16383, 2, 1.1224462f },
        { 0, 12, 0.5f },         { 12288, 2, 1.0594631f },  { 4096, 2, 0.94387431f }, { 10240, 2, 1.0297316f },
        { -5, 2, 0.8908987f },   { 20000, 48, 15.994738f }, // out-of-range bends are clamped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bend " << c.bend << " range " << c.range);
        EXPECT_NEAR (bendToRatio (c.bend, c.range), c.ratio, c.ratio * 1e-6f);
    }
}

// Starting from 0, each ratio must be at least the previous one across all 16384 bend values of
// each range.
TEST (Pitch, bendToRatioIsMonotonicOverTheWholeRangeOfEveryBendRange)
{
    for (int range : { 1, 2, 12, 24, 48, 96, 255 })
    {
        float previous = 0.0f;
        for (int bend = 0; bend <= 16383; ++bend)
        {
            const float ratio = bendToRatio (bend, range);
            ASSERT_GE (ratio, previous) << "range " << range << " bend " << bend;
            previous = ratio;
        }
    }
}
} // namespace
