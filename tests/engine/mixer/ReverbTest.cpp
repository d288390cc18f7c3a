/*
 * Tests the reverb, which writes into a ring of 16-bit samples held in externally linked memory.
 * It reads that ring through three taps, which crossfade between two positions and jump to random
 * ones after a hold. One tap is fed back into the ring through damping and decay, and the other
 * two pass through two-stage allpass diffusers to form the output block. render takes a random
 * word per block that drives the tap jumps; while firstPass is set, the input goes into the ring
 * unchanged and the output stays silent. The later tests restate the feedback loop and the
 * diffuser sample by sample and compare memory and state.
 */
#include "Reverb.h"
#include "TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace
{
struct ReverbFixture : ::testing::Test
{
    // The reverb's ring, tap outputs and diffuser buffers point into this block, which is kept
    // 8-byte aligned.
    alignas (8) std::array<std::uint8_t, reverbMemoryBytes> memory {};
    Reverb reverb;

    void SetUp() override { linkMemory (reverb, memory.data()); }

    bool renderIsSilent (std::array<std::int16_t, 32>& block, std::uint32_t random)
    {
        render (reverb, block.data(), random);
        for (auto s : block)
            if (s != 0)
                return false;
        return true;
    }
};

TEST_F (ReverbFixture, decayAndDampingFromThePatch)
{
    // Linking alone leaves decay 500 and a damping term of 3800. setPatch then maps time 0..255 to
    // decay 100..610, and damping 0..255 to terms from 4088 down to 1028.
    EXPECT_EQ (reverb.decay, 500);
    EXPECT_EQ (reverb.damping, 3800);

    struct
    {
        std::uint8_t time, damping;
        std::int16_t decay;
        std::uint16_t dampingTerm;
    } const cases[] = { { 0, 0, 100, 4088 }, { 255, 255, 610, 1028 }, { 127, 125, 354, 2334 } };
    for (const auto& c : cases)
    {
        ReverbPatch patch {};
        patch.time = c.time;
        patch.damping = c.damping;
        setPatch (reverb, &patch);
        EXPECT_EQ (reverb.decay, c.decay);
        EXPECT_EQ (reverb.damping, c.dampingTerm);
    }
}

TEST_F (ReverbFixture, impulseIsSilentDuringTheFirstPassAndAudibleFromBlock257)
{
    std::array<std::int16_t, 32> block {};
    // Two impulses go into the first block: both are written to the ring as they are, and nothing
    // is heard until the write position comes back around to them.
    block[0] = 10000;
    block[5] = -3000;
    ASSERT_TRUE (renderIsSilent (block, 0x12345678u));
    EXPECT_EQ (reverb.ring[0], 10000) << "the first pass writes the input unchanged";
    EXPECT_EQ (reverb.ring[5], -3000);

    enginetest::TestRandom random { 1 };
    // Blocks 2 to 256 stay silent whatever the tap randomness is, and firstPass is cleared by the
    // end of them.
    for (int n = 2; n <= 256; ++n)
    {
        block.fill (0);
        ASSERT_TRUE (renderIsSilent (block, random.next())) << "block " << n;
    }
    EXPECT_FALSE (reverb.firstPass);

    block.fill (0);
    EXPECT_FALSE (renderIsSilent (block, 0x9abcdef0u)) << "block 257 reads the oldest samples";
}

TEST_F (ReverbFixture, silenceInGivesSilenceOutWithMovingTaps)
{
    std::array<std::int16_t, 32> block {};
    enginetest::TestRandom random { 7 };
    for (int n = 0; n < 1000; ++n)
    {
        block.fill (0);
        ASSERT_TRUE (renderIsSilent (block, random.next())) << "block " << n;
    }
}

TEST_F (ReverbFixture, resetRestartsTheFirstPassButKeepsTheRing)
{
    std::array<std::int16_t, 32> block {};
    for (int n = 0; n < 300; ++n)
    {
        block.fill (5000);
        render (reverb, block.data(), static_cast<std::uint32_t> (n) * 2654435761u);
    }
    const auto keptSample = reverb.ring[100];
    // reset restarts the first pass, zeroes the write position and the feedback integrator, and
    // resets the taps, with taps[2] starting A at 640. It leaves the ring's samples in place; the
    // silent block afterwards shows that they are not read.
    reset (reverb);
    EXPECT_TRUE (reverb.firstPass);
    EXPECT_EQ (reverb.writePosition, 0);
    EXPECT_EQ (reverb.feedbackState, 0);
    EXPECT_EQ (reverb.taps[2].positionA, 640);
    EXPECT_EQ (reverb.ring[100], keptSample);
    block.fill (0);
    EXPECT_TRUE (renderIsSilent (block, 1u));
}

TEST_F (ReverbFixture, tapJumpsToARandomPositionAfterItsHold)
{
    struct
    {
        std::uint16_t random;
        std::int16_t positionA;
        std::uint8_t fadeStep;
    } const cases[] = { { 0, 4080, 16 }, { 0xffff, 497, 32 }, { 0x8000, 2288, 16 } };
    std::array<std::int32_t, 16> out {};
    for (const auto& c : cases)
    {
        // The tap's crossfade is complete and its hold ends in this block. B takes 640, A jumps to
        // a position set by the 16-bit random word with a fade step of 16 or 32, and the crossfade
        // restarts at 0.
        ReverbTap tap;
        tap.crossfade = 4096;
        tap.holdBlocks = 1;
        readTap (tap, reverb.ring, 0, out.data(), c.random);
        EXPECT_EQ (tap.positionB, 640);
        EXPECT_EQ (tap.positionA, c.positionA);
        EXPECT_EQ (tap.fadeStep, c.fadeStep);
        EXPECT_EQ (tap.crossfade, 0);
        EXPECT_EQ (tap.holdBlocks, 0);
    }
}

TEST_F (ReverbFixture, tapCrossfadesFromBToAThenHolds)
{
    for (int i = 0; i < reverbRingSize; ++i)
        reverb.ring[i] = static_cast<std::int16_t> (i < 576 ? 1000 : -1000); // B reads 1000, A reads -1000 at w = 0

    ReverbTap tap; // step 32: 512 per block, 8 blocks to reach A
    std::array<std::int32_t, 16> out {};
    readTap (tap, reverb.ring, 0, out.data(), 2);
    EXPECT_EQ (out[0], 1000);
    // The mix is B plus ((A - B) x crossfade) >> 12. The first sample has crossfade 0 and gives B;
    // the second has 32 and gives (-2000 x 32 + 1000 x 4096) >> 12 = 984.
    EXPECT_EQ (out[1], (-2000 * 32 + 1000 * 4096) >> 12);
    for (int n = 1; n < 8; ++n)
        readTap (tap, reverb.ring, 0, out.data(), 2);
    EXPECT_EQ (tap.crossfade, 4096);
    EXPECT_EQ (tap.holdBlocks, 3) << "(random & 3) + 1 blocks of hold";

    // Held at A, every sample reads -1000, and each block takes one off the hold.
    readTap (tap, reverb.ring, 0, out.data(), 2);
    EXPECT_EQ (out[15], -1000);
    EXPECT_EQ (tap.holdBlocks, 2);
}

TEST_F (ReverbFixture, diffuserPassesAnImpulseThroughBothStages)
{
    // Stage lengths 113 and 151. Stage 1 gives 500, then 750 after 113 values; stage 2
    // halves its input at once and echoes its own held value 151 values later.
    AllpassDiffuser& diffuser = reverb.diffusers[0];
    std::array<std::int16_t, 320> output {};
    for (int block = 0; block < 20; ++block)
    {
        std::array<std::int32_t, 16> values {};
        if (block == 0)
            values[0] = 1000;
        render (diffuser, values.data(), output.data() + 16 * block);
    }
    for (int i = 0; i < 226; ++i) // stage 1 answers again at 226
    {
        // In the plain allpass, stage 1 halves 1000 to 500 and stage 2 halves that to 250. At 113,
        // stage 1 gives ((0 - 500 + 1) >> 1) + 2 x 500 = 750, which stage 2 halves to 375. At 151,
        // stage 2 gives -125 + 2 x 250 = 375.
        const std::int16_t expected = i == 0 ? 250 : (i == 113 || i == 151) ? 375 : 0;
        ASSERT_EQ (output[static_cast<std::size_t> (i)], expected) << "value " << i;
    }
}

TEST_F (ReverbFixture, feedbackFollowsThePerSampleArithmeticAtEveryLevel)
{
    // Ring, input and integrator anywhere in their range, decay and damping at any value of
    // their fields now and then: the taps' outputs, the ring's new samples, the integrator and
    // the block as the sample-by-sample feedback loop gives them.
    enginetest::TestRandom random { 9 };
    const auto next = [&random] { return random.next(); };
    const std::int16_t extremes[] = { -32768, -32767, -1, 0, 1, 32767 };
    const auto sample = [&] { return next() % 4 == 0 ? extremes[next() % 6] : static_cast<std::int16_t> (next() >> 16); };
    for (int i = 0; i < reverbRingSize; ++i)
        reverb.ring[i] = sample();
    reverb.firstPass = false;
    for (int block = 0; block < 600; ++block)
    {
        if (block % 7 == 0)
        {
            // Every 7 blocks the integrator goes to a 32-bit edge or a random value. Decay and
            // damping go to their usual ranges of 100..610 and 0..4096, or one time in three to
            // any 16-bit value.
            const std::int32_t states[] = { INT32_MIN, -1, 0, INT32_MAX, static_cast<std::int32_t> (next()) };
            reverb.feedbackState = states[next() % 5];
            reverb.decay = static_cast<std::int16_t> (next() % 3 == 0 ? next() >> 16 : 100 + next() % 511);
            reverb.damping = static_cast<std::uint16_t> (next() % 3 == 0 ? next() >> 16 : next() % 4097);
        }
        std::array<std::int16_t, 32> input {};
        for (int k = 0; k < 16; ++k)
            input[static_cast<std::size_t> (k)] = sample();
        const std::uint32_t random = next();

        // The expected reverb copies the memory and re-points its ring, tap outputs and diffuser
        // buffers at the same offsets in the copy, so the model's writes stay out of the engine's
        // memory.
        alignas (8) std::array<std::uint8_t, reverbMemoryBytes> expectedMemory = memory;
        Reverb expected = reverb;
        const auto moved = [&] (auto* pointer) {
            return reinterpret_cast<decltype (pointer)> (expectedMemory.data() + (reinterpret_cast<std::uint8_t*> (pointer) - memory.data()));
        };
        expected.ring = moved (reverb.ring);
        expected.tapOutput = moved (reverb.tapOutput);
        for (auto& diffuser : expected.diffusers)
            diffuser.buffer = moved (diffuser.buffer);
        std::int32_t* out = expected.tapOutput;
        // Each tap takes its own 16-bit slice of the random word: the low half, the high half and
        // the middle 16 bits.
        readTap (expected.taps[0], expected.ring, expected.writePosition, out, static_cast<std::uint16_t> (random & 0xffffu));
        readTap (expected.taps[1], expected.ring, expected.writePosition, out + 16, static_cast<std::uint16_t> (random >> 16));
        readTap (expected.taps[2], expected.ring, expected.writePosition, out + 32, static_cast<std::uint16_t> ((random >> 8) & 0xffffu));
        std::int16_t* ring = expected.ring + expected.writePosition;
        for (int k = 0; k < 16; ++k)
        {
            // The oldest sample, about to be overwritten, is added to the two output taps and to
            // the feedback tap's sum.
            const std::int32_t oldest = ring[k];
            out[k] += oldest;
            out[16 + k] += oldest;
            // The sum and the product are taken in unsigned arithmetic, so overflow wraps instead
            // of being undefined; the integrator drops by damping times the sum.
            const std::uint32_t sum = static_cast<std::uint32_t> (out[32 + k]) + static_cast<std::uint32_t> (expected.feedbackState >> 12)
                                    + static_cast<std::uint32_t> (oldest);
            expected.feedbackState = static_cast<std::int32_t> (static_cast<std::uint32_t> (expected.feedbackState) - expected.damping * sum);
            // Decay scales the integrator over 2^16 and then over 2^6: a state of 2^20 with decay
            // 500 gives 8000, then 125.
            const std::int64_t feedback = ((std::int64_t { expected.feedbackState } * expected.decay) >> 16) >> 6;
            const std::int64_t next16 = input[static_cast<std::size_t> (k)] + feedback;
            // The new ring sample is the input plus the feedback, saturated to 16 bits.
            ring[k] = static_cast<std::int16_t> (next16 > 32767 ? 32767 : (next16 < -32768 ? -32768 : next16));
        }
        std::array<std::int16_t, 32> expectedBlock {};
        // Taps 0 and 1 go through the two diffusers into the two 16-sample halves of the output
        // block.
        render (expected.diffusers[0], out, expectedBlock.data());
        render (expected.diffusers[1], out + 16, expectedBlock.data() + 16);

        render (reverb, input.data(), random);
        ASSERT_EQ (input, expectedBlock) << block;
        ASSERT_EQ (memory, expectedMemory) << block;
        ASSERT_EQ (reverb.feedbackState, expected.feedbackState) << block;
    }
}

TEST_F (ReverbFixture, diffuserSaturatesAsTheSampleBySampleAllpassDoes)
{
    // Values at the 32-bit limits, far beyond 16 bits and ordinary, over blocks enough for
    // both stages to wrap at every offset: each output and the held values follow the plain
    // per-sample allpass with its saturation, and the engine's plain form agrees with both.
    AllpassDiffuser& diffuser = reverb.diffusers[1];
    // held lays out both stages' delay lines end to end, 117 values and then 143, with the same
    // size as the diffuser's buffer that it is compared against.
    std::array<std::int16_t, 117 + 143> held {}, plainHeld {};
    AllpassDiffuser plain = diffuser;
    plain.buffer = plainHeld.data();
    int positions[2] = { 0, 0 };
    const int lengths[2] = { 117, 143 };
    enginetest::TestRandom random { 3 };
    const std::int32_t extremes[] = { INT32_MIN, INT32_MIN + 1, -(1 << 20) - 1, -65536, 65535, 1 << 20, INT32_MAX };
    for (int block = 0; block < 400; ++block)
    {
        std::array<std::int32_t, 16> values {};
        for (auto& value : values)
        {
            const std::uint32_t seed = random.next();
            // One value in four is a 32-bit extreme; the rest are random words shifted right by
            // 0..23 bits.
            value = seed % 4 == 0 ? extremes[(seed >> 8) % 7] : static_cast<std::int32_t> (seed) >> (seed % 24);
        }
        std::array<std::int32_t, 16> expected = values;
        int offset = 0;
        for (int stage = 0; stage < 2; ++stage)
        {
            for (auto& value : expected)
            {
                std::int16_t& slot = held[static_cast<std::size_t> (offset + positions[stage])];
                // Each stage halves the difference between the input and the held value, rounding
                // half up, and saturates the result to 16 bits. It outputs that half plus twice
                // the held value, then holds the half in place: input 1000 on a held 0 gives 500.
                const std::int64_t half = (std::int64_t { value } - slot + 1) >> 1;
                const auto d = static_cast<std::int16_t> (half > 32767 ? 32767 : (half < -32768 ? -32768 : half));
                value = d + 2 * slot;
                slot = d;
                positions[stage] = (positions[stage] + 1) % lengths[stage];
            }
            offset += lengths[stage];
        }
        std::array<std::int16_t, 16> output {}, plainOutput {};
        std::array<std::int32_t, 16> plainValues = values;
        render (diffuser, values.data(), output.data());
        renderPlain (plain, plainValues.data(), plainOutput.data());
        for (int k = 0; k < 16; ++k)
        {
            const std::int32_t e = expected[static_cast<std::size_t> (k)];
            // The block output saturates the 32-bit value from the second stage to 16 bits.
            ASSERT_EQ (output[static_cast<std::size_t> (k)], e > 32767 ? 32767 : (e < -32768 ? -32768 : e)) << block << ", " << k;
        }
        // renderPlain must agree with render on the outputs, on the values it writes back, on both
        // positions and on the held buffer.
        ASSERT_EQ (plainOutput, output) << block;
        ASSERT_EQ (plainValues, values) << block;
        ASSERT_EQ (plain.positions[0], diffuser.positions[0]);
        ASSERT_EQ (plain.positions[1], diffuser.positions[1]);
        ASSERT_TRUE (std::equal (plainHeld.begin(), plainHeld.end(), diffuser.buffer)) << block;
    }
}
} // namespace
