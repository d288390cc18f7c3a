#include "Buses.h"
#include "EffectReturns.h"
#include "SendDecimator.h"
#include "TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using Bus = std::array<std::int32_t, busWords>;
using PartBlock = std::array<std::int16_t, busFrames>;
using HalfBlock = std::array<std::int16_t, halfRateSamples>;

/** Mixes the parts over the drums in one pass and checks the bus against the parts mixed in turn. */
void expectOnePassMixesAsPartsInTurn (Bus& bus, std::int16_t drumGain, const std::int16_t* const* parts,
                                      const PartGains* gains, int partCount, int round)
{
    Bus expected = bus;
    mixPartOverDrums (expected.data(), drumGain, parts[0], gains[0].a, gains[0].b);
    for (int p = 1; p < partCount; ++p)
        mixPart (expected.data(), parts[p], gains[p].a, gains[p].b);
    mixPartsOverDrums (bus.data(), drumGain, parts, gains, partCount);
    ASSERT_EQ (bus, expected) << "round " << round;
}
} // namespace

TEST (Buses, MixPartOverDrumsScalesTheKitThenAddsThePart)
{
    Bus bus {};
    PartBlock part {};
    for (int n = 0; n < busFrames; ++n)
    {
        bus[2 * n] = 100000 * (n + 1);
        bus[2 * n + 1] = -70000 * (n + 1);
        part[n] = static_cast<std::int16_t> (1000 * n - 16000);
    }
    const Bus before = bus;
    mixPartOverDrums (bus.data(), 16384, part.data(), 17000, -300);
    for (int n = 0; n < busFrames; ++n)
    {
        EXPECT_EQ (bus[2 * n], (before[2 * n] >> 2) + 17000 * part[n]) << n;
        EXPECT_EQ (bus[2 * n + 1], (before[2 * n + 1] >> 2) - 300 * part[n]) << n;
    }
}

TEST (Buses, MixPartAddsWithBothGainsAndSaturates)
{
    Bus bus {};
    bus[0] = 5;
    bus[1] = -5;
    bus[2] = INT32_MAX - 10;
    bus[3] = INT32_MIN + 10;
    PartBlock part {};
    part[0] = 3;
    part[1] = 32767;
    mixPart (bus.data(), part.data(), 2, 7);
    EXPECT_EQ (bus[0], 11);
    EXPECT_EQ (bus[1], 16);
    EXPECT_EQ (bus[2], INT32_MAX);
    EXPECT_EQ (bus[3], INT32_MIN + 10 + 7 * 32767);

    mixPart (bus.data(), part.data(), 0, -32768);
    EXPECT_EQ (bus[3], INT32_MIN) << "saturates downwards too";
}

TEST (Buses, PartsMixedInOnePassEqualThePartsMixedInTurn)
{
    // Bus words and samples at the limits and between, gains of both signs up to full scale:
    // every saturation the calls one after another make, the one pass must make too.
    enginetest::TestRandom random { 11 };
    const auto next = [&random] { return random.next(); };
    const std::int32_t words[] = { INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX };
    const std::int16_t samples[] = { -32768, -1, 0, 1, 32767 };
    for (int round = 0; round < 300; ++round)
    {
        Bus bus {};
        PartBlock blocks[3] {};
        for (auto& word : bus)
            word = next() % 3 == 0 ? words[next() % 7] : static_cast<std::int32_t> (next());
        for (auto& block : blocks)
            for (auto& sample : block)
                sample = next() % 3 == 0 ? samples[next() % 5] : static_cast<std::int16_t> (next() >> 16);
        const auto gain = [&next] { return next() % 4 == 0 ? std::int16_t { -32768 } : static_cast<std::int16_t> (next() >> 16); };
        const std::int16_t drumGain = gain();
        const PartGains gains[3] = { { gain(), gain() }, { gain(), gain() }, { gain(), gain() } };
        const std::int16_t* const parts[3] = { blocks[0].data(), blocks[1].data(), blocks[2].data() };
        const int partCount = 1 + round % 3;

        ASSERT_NO_FATAL_FAILURE (expectOnePassMixesAsPartsInTurn (bus, drumGain, parts, gains, partCount, round));
    }
}

TEST (Buses, PartsMixedInOnePassEqualThePartsMixedInTurnAtGainsThatCannotSaturate)
{
    // Gains whose largest magnitudes add up to at most 32767 with a drum gain of 0..32767 (the
    // engine's usual case), at and past that limit, bus words and samples at their extremes:
    // the one pass still gives exactly the words of the calls one after another.
    enginetest::TestRandom random { 23 };
    const auto next = [&random] { return random.next(); };
    const std::int32_t words[] = { INT32_MIN, INT32_MIN + 1, -65536, -1, 0, 1, 65535, INT32_MAX - 1, INT32_MAX };
    const std::int16_t samples[] = { -32768, -1, 0, 1, 32767 };
    for (int round = 0; round < 600; ++round)
    {
        // Now and then past the limit, with every word and sample at an extreme so that
        // saturation is likely there.
        const bool pastTheLimit = round % 5 == 0;
        Bus bus {};
        PartBlock blocks[3] {};
        for (auto& word : bus)
            word = pastTheLimit || next() % 3 == 0 ? words[next() % 9] : static_cast<std::int32_t> (next());
        for (auto& block : blocks)
            for (auto& sample : block)
                sample = pastTheLimit || next() % 3 == 0 ? samples[next() % 5] : static_cast<std::int16_t> (next() >> 16);
        const int partCount = 1 + round % 3;
        const int budget = pastTheLimit ? 32768 + static_cast<int> (next() % 8192) : 32767;
        int left = budget;
        PartGains gains[3] {};
        for (int p = 0; p < partCount; ++p)
        {
            const int largest = p == partCount - 1 || next() % 4 == 0 ? std::min (left, 32767)
                                                                  : static_cast<int> (next() % static_cast<std::uint32_t> (std::min (left, 32767) + 1));
            left -= largest;
            const auto signed16 = [&next] (int magnitude) {
                return static_cast<std::int16_t> (next() % 2 == 0 ? magnitude : -magnitude);
            };
            const std::int16_t other = signed16 (static_cast<int> (next() % static_cast<std::uint32_t> (largest + 1)));
            gains[p] = next() % 2 == 0 ? PartGains { signed16 (largest), other } : PartGains { other, signed16 (largest) };
        }
        const std::int16_t drumGains[] = { 0, 1, 16384, 32767, static_cast<std::int16_t> (next() >> 17), -1 };
        const std::int16_t drumGain = drumGains[next() % 6];
        const std::int16_t* const parts[3] = { blocks[0].data(), blocks[1].data(), blocks[2].data() };

        ASSERT_NO_FATAL_FAILURE (expectOnePassMixesAsPartsInTurn (bus, drumGain, parts, gains, partCount, round));
    }
}

namespace
{
/** The parts mixed over the drums in 64 bits, saturated to 32 after each part as the calls
    one after another do. */
Bus mixIn64Bits (const Bus& bus, std::int16_t drumGain, const std::int16_t* const* parts, const PartGains* gains, int partCount)
{
    const auto sat32 = [] (std::int64_t x) { return static_cast<std::int32_t> (std::clamp<std::int64_t> (x, INT32_MIN, INT32_MAX)); };
    Bus mixed {};
    for (int k = 0; k < busWords; ++k)
    {
        const int n = k / 2;
        const auto gain = [&] (int p) { return std::int64_t { k % 2 == 0 ? gains[p].a : gains[p].b }; };
        std::int64_t word = sat32 (((std::int64_t { drumGain } * bus[static_cast<std::size_t> (k)]) >> 16) + gain (0) * parts[0][n]);
        for (int p = 1; p < partCount; ++p)
            word = sat32 (word + gain (p) * parts[p][n]);
        mixed[static_cast<std::size_t> (k)] = static_cast<std::int32_t> (word);
    }
    return mixed;
}
} // namespace

// The one pass adds in 32 bits without saturating while the parts' largest gains add up to
// at most 32767. With the drum gain at 32767 the kit word scales to within 2^30 - 2^15, so a
// gain sum of 32769 would still reach no further than the 32-bit limits and 32770 is the
// first that can wrap: gain sums on both sides of each of those edges, in one, two and three
// parts, under bus words and samples at their extremes, the mix as in 64 bits.
TEST (Buses, PartsMixedInOnePassMatchThe64BitArithmeticAtTheGainSumsEdges)
{
    const std::vector<std::vector<std::int16_t>> gainRows = {
        { 32767 }, { -32768 }, { -32767, 0 }, { -32767, -1 }, { -32768, -1 }, { -32768, -2 }, { 32767, 2 }, { 32767, 3 },
        { -16384, -16383, 0 }, { -16384, -16384, -1 }, { -16384, -16384, -2 }, { 16384, 16383, 3 }, { -32768, -1, -1 },
    };
    const std::int32_t words[] = { INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1, -1, 0 };
    const std::int16_t samples[] = { -32768, 32767 };
    for (const auto& row : gainRows)
        for (const std::int16_t drumGain : { std::int16_t { 32767 }, std::int16_t { 16384 }, std::int16_t { 0 } })
            for (const int signs : { 0, 1, 2, 3 }) // the first and the later parts' samples
            {
                const int partCount = static_cast<int> (row.size());
                PartGains gains[3] {};
                PartBlock blocks[3] {};
                for (int p = 0; p < partCount; ++p)
                {
                    const std::int16_t g = row[static_cast<std::size_t> (p)];
                    // The right channel with the other sign, as large as it may be.
                    gains[p] = { g, static_cast<std::int16_t> (g == -32768 ? 32767 : -g) };
                    blocks[p].fill (samples[(p == 0 ? signs & 1 : signs >> 1)]);
                }
                Bus bus {};
                for (int k = 0; k < busWords; ++k)
                    bus[static_cast<std::size_t> (k)] = words[(k / 2) % 6];
                const std::int16_t* const parts[3] = { blocks[0].data(), blocks[1].data(), blocks[2].data() };
                const Bus expected = mixIn64Bits (bus, drumGain, parts, gains, partCount);
                mixPartsOverDrums (bus.data(), drumGain, parts, gains, partCount);
                ASSERT_EQ (bus, expected) << "gains " << row[0] << " of " << partCount << " parts, drum gain " << drumGain << ", signs " << signs;
            }
}

TEST (SendDecimator, SeparatesTheChannelsAndSettlesAtFourFifthsOfDc)
{
    Bus sends {};
    for (int n = 0; n < busFrames; ++n)
    {
        sends[2 * n] = 1 << 22;       // reverb send
        sends[2 * n + 1] = -(1 << 21); // delay send
    }
    SendDecimator decimator;
    HalfBlock reverb {}, delay {};
    for (int block = 0; block < 20; ++block)
        decimateSends (decimator, sends.data(), reverb.data(), delay.data());
    // Settled: y = p - y/8 - y/8, so y = 0.8 p, read out >> 12.
    for (int k = 0; k < halfRateSamples; ++k)
    {
        EXPECT_NEAR (reverb[k], 819, 1);
        EXPECT_NEAR (delay[k], -410, 1);
    }
}

namespace
{
/** One channel of the send decimator in 64-bit arithmetic: the pre-filter, the pair sum and
    the recursion, with no range gate. */
struct DecimatorChannelIn64Bits
{
    std::int32_t p = 0, previous1 = 0, previous2 = 0;

    std::int16_t step (std::int32_t evenWord, std::int32_t oddWord)
    {
        const auto even = static_cast<std::int32_t> (p + ((std::int64_t { evenWord } - p) >> 2));
        const auto odd = static_cast<std::int32_t> (even + ((std::int64_t { oddWord } - even) >> 2));
        p = odd;
        const std::int64_t sum = std::int64_t { even } + odd;
        const std::int64_t saturated = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum);
        const std::int64_t y = (saturated >> 1) - previous1 - previous2;
        previous2 = previous1;
        previous1 = static_cast<std::int32_t> (y >> 3);
        const std::int64_t out = y >> 12;
        return static_cast<std::int16_t> (out > 32767 ? 32767 : (out < -32768 ? -32768 : out));
    }

    /** The pre-filter's step of one past the block's last value, as decimateSends ends a block. */
    void endBlock() { p = static_cast<std::int32_t> (std::min<std::int64_t> (std::int64_t { p } + 1, INT32_MAX)); }
};

/** One block of `decimator` against the two channels in 64 bits. */
void expectBlockAsIn64Bits (SendDecimator& decimator, DecimatorChannelIn64Bits& reverbChannel,
                            DecimatorChannelIn64Bits& delayChannel, const Bus& sends)
{
    HalfBlock reverb {}, delay {};
    decimateSends (decimator, sends.data(), reverb.data(), delay.data());
    for (int k = 0; k < halfRateSamples; ++k)
    {
        ASSERT_EQ (reverb[k], reverbChannel.step (sends[4 * k], sends[4 * k + 2])) << "sample " << k;
        ASSERT_EQ (delay[k], delayChannel.step (sends[4 * k + 1], sends[4 * k + 3])) << "sample " << k;
    }
    reverbChannel.endBlock();
    delayChannel.endBlock();
    ASSERT_EQ (decimator.reverbPrefilter, reverbChannel.p);
    ASSERT_EQ (decimator.delayPrefilter, delayChannel.p);
    ASSERT_EQ (decimator.reverbPrevious1, reverbChannel.previous1);
    ASSERT_EQ (decimator.reverbPrevious2, reverbChannel.previous2);
    ASSERT_EQ (decimator.delayPrevious1, delayChannel.previous1);
    ASSERT_EQ (decimator.delayPrevious2, delayChannel.previous2);
}
} // namespace

TEST (SendDecimator, FollowsThe64BitArithmeticAtEveryLevel)
{
    // Bus words anywhere in 32 bits or within 2^30, over many blocks, and states set far
    // outside their usual range now and then: each channel follows its recursion in 64 bits
    // exactly.
    enginetest::TestRandom random { 21 };
    const auto next = [&random] { return random.next(); };
    const std::int32_t extremes[] = { INT32_MIN, INT32_MIN + 3, -1, 0, 1, INT32_MAX - 2, INT32_MAX };
    SendDecimator decimator;
    DecimatorChannelIn64Bits reverbChannel, delayChannel;
    for (int block = 0; block < 3000; ++block)
    {
        if (block % 500 == 499)
        {
            decimator.reverbPrevious1 = reverbChannel.previous1 = static_cast<std::int32_t> (next());
            decimator.delayPrevious2 = delayChannel.previous2 = -(1 << 28);
        }
        // Every other block narrower, within 2^30 and at its edges (just past it now and then).
        const bool narrow = block % 2 == 1;
        const std::int32_t edge = block % 10 == 1 ? 1 << 30 : (1 << 30) - 1;
        const std::int32_t narrowExtremes[] = { -edge, -edge + 1, -1, 0, 1, edge - 1, edge };
        Bus sends {};
        for (auto& word : sends)
        {
            if (narrow)
                word = next() % 4 == 0 ? narrowExtremes[next() % 7] : static_cast<std::int32_t> (next()) >> (2 + next() % 12);
            else
                word = next() % 4 == 0 ? extremes[next() % 7] : static_cast<std::int32_t> (next()) >> (next() % 12);
        }
        ASSERT_NO_FATAL_FAILURE (expectBlockAsIn64Bits (decimator, reverbChannel, delayChannel, sends)) << "block " << block;
    }
}

// The lanes take the recursion in 32 bits only while its states lie within 2^28, and the
// pre-filter and pair sums too only while the words and pre-filters lie within 2^30. States
// and pre-filters at both edges of both gates and far past them, which the engine never
// reaches, under the largest words of either sign: every block as in 64 bits.
TEST (SendDecimator, MatchesThe64BitArithmeticAtItsGatesEdges)
{
    const std::int32_t states[] = { 0, (1 << 28) - 1, 1 << 28, (1 << 30) - 1, INT32_MAX };
    const std::int32_t levels[] = { (1 << 30) - 1, 1 << 30, INT32_MAX - 3 };
    for (const std::int32_t state : states)
        for (const int stateSigns : { 0, 1, 2, 3 }) // the two states' signs
            for (const std::int32_t prefilter : levels)
                for (const std::int32_t word : levels)
                    for (const int signs : { 0, 1, 2, 3 }) // the pre-filters' and the words' signs
                    {
                        const auto signed32 = [] (std::int32_t x, bool negative) { return negative ? -x : x; };
                        SendDecimator decimator;
                        decimator.reverbPrevious1 = decimator.delayPrevious2 = signed32 (state, (stateSigns & 1) != 0);
                        decimator.reverbPrevious2 = decimator.delayPrevious1 = signed32 (state, (stateSigns & 2) != 0);
                        decimator.reverbPrefilter = decimator.delayPrefilter = signed32 (prefilter, (signs & 1) != 0);
                        DecimatorChannelIn64Bits reverbChannel { decimator.reverbPrefilter, decimator.reverbPrevious1, decimator.reverbPrevious2 };
                        DecimatorChannelIn64Bits delayChannel { decimator.delayPrefilter, decimator.delayPrevious1, decimator.delayPrevious2 };
                        Bus sends {};
                        sends.fill (signed32 (word, (signs & 2) != 0));
                        // A second block from wherever the first left the states.
                        for (int block = 0; block < 2; ++block)
                            ASSERT_NO_FATAL_FAILURE (expectBlockAsIn64Bits (decimator, reverbChannel, delayChannel, sends))
                                << "state " << state << " signs " << stateSigns << ", pre-filter " << prefilter << ", word " << word
                                << " signs " << signs << ", block " << block;
                    }
}

TEST (SendDecimator, SuppressesTheTopOfTheBand)
{
    Bus sends {};
    for (int n = 0; n < busFrames; ++n)
        sends[2 * n] = (n % 2 == 0 ? 1 : -1) * (1 << 24);
    SendDecimator decimator;
    HalfBlock reverb {}, delay {};
    for (int block = 0; block < 20; ++block)
        decimateSends (decimator, sends.data(), reverb.data(), delay.data());
    for (int k = 0; k < halfRateSamples; ++k)
    {
        EXPECT_LE (std::abs (reverb[k]), 3300 / 8) << "a DC input of this size reads 3277";
        EXPECT_EQ (delay[k], 0);
    }
}

TEST (SendDecimator, FullScaleSaturatesWithoutOverflow)
{
    for (const std::int32_t level : { INT32_MAX, INT32_MIN })
    {
        Bus sends;
        sends.fill (level);
        SendDecimator decimator;
        HalfBlock reverb {}, delay {};
        for (int block = 0; block < 20; ++block)
            decimateSends (decimator, sends.data(), reverb.data(), delay.data());
        const std::int16_t expected = level > 0 ? 32767 : -32768;
        for (int k = 0; k < halfRateSamples; ++k)
        {
            EXPECT_EQ (reverb[k], expected);
            EXPECT_EQ (delay[k], expected);
        }
        reset (decimator);
        EXPECT_EQ (decimator.reverbPrefilter, 0);
        EXPECT_EQ (decimator.delayPrevious2, 0);
    }
}

TEST (EffectReturns, BothReturnsInOnePassEqualTheReturnsAddedInTurn)
{
    // Over consecutive blocks (the last samples and gains carry over), with bus words at and
    // near the limits so that the adds saturate, or (every other block) just inside the reach
    // of the two returns so that none can, and gains gliding up and down.
    enginetest::TestRandom random { 5 };
    const auto next = [&random] { return random.next(); };
    const std::int32_t words[] = { INT32_MIN, INT32_MIN + 1000, 0, INT32_MAX - 1000, INT32_MAX };
    ReverbReturnMixer reverbInTurn, reverbTogether;
    DelayReturnState delayInTurn, delayTogether;
    for (int block = 0; block < 400; ++block)
    {
        const bool wideGains = block % 5 == 0;
        const auto gainOf = [&] (std::int16_t (*fromLevel) (std::uint8_t)) {
            return wideGains ? static_cast<std::int16_t> (next() >> 16) : fromLevel (static_cast<std::uint8_t> (next() >> 24));
        };
        const auto reverbGain = gainOf (reverbReturnGain);
        const auto delayGain = gainOf (delayReturnGain);
        const auto larger = [] (int a, int b) { return std::max (std::abs (a), std::abs (b)); };
        const std::int64_t reach = 32768 * (std::int64_t { larger (reverbInTurn.previousGain, reverbGain) }
                                            + larger (delayInTurn.previousGain, delayGain));
        const auto inside = static_cast<std::int32_t> (std::max<std::int64_t> (0, INT32_MAX - reach));

        Bus inTurn {};
        for (auto& word : inTurn)
        {
            if (block % 2 == 0)
                word = next() % 3 == 0 ? words[next() % 5] : static_cast<std::int32_t> (next()) >> (next() % 8);
            else
                word = next() % 3 == 0 ? (next() % 2 == 0 ? inside : -inside) : static_cast<std::int32_t> (next() % (2u * static_cast<std::uint32_t> (inside) + 1u) - std::int64_t { inside });
        }
        Bus together = inTurn;
        HalfBlock left {}, right {}, delay {};
        for (auto* samples : { &left, &right, &delay })
            for (auto& sample : *samples)
                sample = next() % 4 == 0 ? std::int16_t { -32768 } : static_cast<std::int16_t> (next() >> 16);

        addReverbReturn (reverbInTurn, inTurn.data(), left.data(), right.data(), reverbGain);
        addDelayReturn (delayInTurn, inTurn.data(), delay.data(), delayGain);
        addEffectReturns (reverbTogether, delayTogether, together.data(), left.data(), right.data(), reverbGain,
                          delay.data(), delayGain);
        ASSERT_EQ (together, inTurn) << "block " << block;
    }
}

TEST (EffectReturns, WordsAtAndJustPastTheReachOfBothReturnsSaturate)
{
    // Full-scale samples and steady gains give every word exactly 32768 x (2040 + 4080): a
    // word up to that far below the limit takes it whole, one further saturates.
    const std::int64_t reach = 32768 * (2040 + 4080);
    for (const std::int64_t pastTheLimit : { 0, 1, 1000 })
    {
        ReverbReturnMixer reverbMixer { -32768, -32768, -2040 };
        DelayReturnState delayState { -32768, -4080 };
        HalfBlock fullScale {};
        fullScale.fill (-32768);
        Bus bus {};
        for (int k = 0; k < busWords; ++k)
            bus[k] = static_cast<std::int32_t> (INT32_MAX - reach - k % 2);
        bus[busWords - 2] = static_cast<std::int32_t> (INT32_MAX - reach + pastTheLimit);
        Bus expected = bus;
        for (auto& word : expected)
            word = static_cast<std::int32_t> (std::min<std::int64_t> (INT32_MAX, word + reach));
        addEffectReturns (reverbMixer, delayState, bus.data(), fullScale.data(), fullScale.data(), -2040, fullScale.data(), -4080);
        EXPECT_EQ (bus, expected) << pastTheLimit;
    }
}

TEST (EffectReturns, GainsOfTheLevelBytes)
{
    const struct { std::uint8_t level; int reverb, delay; } cases[] = {
        { 0, 0, 0 }, { 1, 0, 0 }, { 100, 318, 637 }, { 255, 2040, 4080 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (reverbReturnGain (c.level), c.reverb) << int (c.level);
        EXPECT_EQ (delayReturnGain (c.level), c.delay) << int (c.level);
    }
}

TEST (EffectReturns, DelayReturnGlidesTheGainAndInterpolatesFromThePreviousSample)
{
    DelayReturnState state;
    HalfBlock samples;
    samples.fill (1000);

    // Gain from 0 to 1024: frame n uses (n + 1) x 32; the previous sample 0 interpolates in.
    Bus bus {};
    addDelayReturn (state, bus.data(), samples.data(), 1024);
    EXPECT_EQ (bus[0], 250 * 32);
    EXPECT_EQ (bus[1], 250 * 32);
    EXPECT_EQ (bus[2], 750 * 64);
    EXPECT_EQ (bus[3], 750 * 64);
    for (int n = 2; n < busFrames; ++n)
    {
        EXPECT_EQ (bus[2 * n], 1000 * 32 * (n + 1)) << n;
        EXPECT_EQ (bus[2 * n + 1], 1000 * 32 * (n + 1)) << n;
    }
    EXPECT_EQ (state.previousSample, 1000);
    EXPECT_EQ (state.previousGain, 1024);

    // Next block: steady gain, and the ramp to -1000 starts from the carried-over 1000.
    samples.fill (-1000);
    bus.fill (7);
    addDelayReturn (state, bus.data(), samples.data(), 1024);
    EXPECT_EQ (bus[0], 7 + 500 * 1024);  // 1000 - ((2002) >> 2)
    EXPECT_EQ (bus[2], 7 - 500 * 1024);  // -1000 + 500
    EXPECT_EQ (bus[63], 7 - 1000 * 1024);

    reset (state);
    EXPECT_EQ (state.previousSample, 0);
    EXPECT_EQ (state.previousGain, 0);
}

TEST (EffectReturns, ReverbReturnKeepsLeftAndRightApart)
{
    ReverbReturnMixer mixer;
    mixer.previousGain = 100;
    HalfBlock left, right;
    left.fill (400);
    right.fill (-800);
    Bus bus {};
    addReverbReturn (mixer, bus.data(), left.data(), right.data(), 100);
    EXPECT_EQ (bus[0], 100 * 100); // 0 - ((0 - 400 + 2) >> 2)
    EXPECT_EQ (bus[1], -200 * 100);
    EXPECT_EQ (bus[2], 300 * 100);
    EXPECT_EQ (bus[3], -600 * 100);
    EXPECT_EQ (bus[62], 400 * 100);
    EXPECT_EQ (bus[63], -800 * 100);
    EXPECT_EQ (mixer.previousLeft, 400);
    EXPECT_EQ (mixer.previousRight, -800);
}
