/*
 * Checks the drum kit's decay and gain decoding, note-to-slot mapping, releases matched to the
 * starting channel, tuning, tails, silence after decay or reset, and that the mixed buses equal a
 * slot-by-slot replay with saturating adds. Most tests build a KitRig on the heap, change its
 * patch or kit state, call noteOn, noteOff, reset or updateMixGains, then render blocks of 32
 * stereo frames and read mainBus and sendBus, whose left words sit at even indices. Gain and
 * note-off cases run as parameterised tables, and peakFrequency is a plain DFT scan used to
 * measure pitch.
 */
#include "KitRig.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
TEST (DrumKit, DecodeDecayTime)
{
    // Pins three points of the decay byte decoding; a larger byte gives a smaller rate, so byte
    // 255 (rate 96) is the slowest per-block step of the three.
    for (auto [byte, rate] : { std::pair { 255, 96 }, std::pair { 128, 158 }, std::pair { 0, 15968 } })
        EXPECT_EQ (decodeDecayTime (byte), rate) << "byte " << byte;
}

// One row of expected slot gains: the level, pan and fx written into every mix block, and the
// left, right and send gains the named slot must end up with.
struct GainCase
{
    int slot, level, pan, fx;
    int left, right, send;
};

class DrumKitGains : public testing::TestWithParam<GainCase> {};

TEST_P (DrumKitGains, FromTheMixBlocks)
{
    const auto& c = GetParam();
    auto rig = std::make_unique<KitRig>();
    // The shaker, first cymbal and first drum mixes all get the same settings, so whichever slot a
    // row names, its gains come from identical inputs.
    CymbalMix& shakerMix = rig->patch.shakerMix;
    CymbalMix& cymbalMix = rig->patch.cymbalMixes[0];
    DrumMix& drumMix = rig->patch.drumMixes[0];
    for (auto* level : { &shakerMix.level, &cymbalMix.level, &drumMix.level })
        *level = static_cast<std::uint8_t> (c.level);
    shakerMix.pan = cymbalMix.pan = drumMix.pan = static_cast<std::int8_t> (c.pan);
    shakerMix.fx = cymbalMix.fx = drumMix.fx = static_cast<std::uint8_t> (c.fx);
    updateMixGains (rig->kit);

    EXPECT_EQ (rig->kit.slotLeftGains[c.slot], c.left);
    EXPECT_EQ (rig->kit.slotRightGains[c.slot], c.right);
    EXPECT_EQ (rig->kit.slotSendGains[c.slot], c.send);
}

// At equal settings slot 8's gains are exactly twice slot 0's (17332 = 2 × 8666, 16256 = 2 ×
// 8128), a full-left pan moves most of the gain to the left side, and level 0 zeroes every gain
// including the send.
INSTANTIATE_TEST_SUITE_P (Table, DrumKitGains,
                          testing::Values (GainCase { 0, 255, 0, 255, 8666, 8666, 8128 },
                                           GainCase { 5, 255, 0, 255, 8666, 8666, 8128 },
                                           GainCase { 8, 255, 0, 255, 17332, 17332, 16256 },
                                           GainCase { 0, 255, -127, 255, 16003, 1328, 8128 },
                                           GainCase { 8, 255, -127, 0, 32006, 2657, 0 },
                                           GainCase { 0, 0, 0, 255, 0, 0, 0 }));

// Tail rates follow 11000 / (tailDecay + 5), as the reset test also checks: byte 0 gives 11000 / 5
// = 2200, byte 255 gives 11000 / 260 = 42 after integer division.
TEST (DrumKit, TailRatesFromTailDecay)
{
    auto rig = std::make_unique<KitRig>();
    rig->patch.drumMixes[0].tailDecay = 0;
    rig->patch.drumMixes[1].tailDecay = 255;
    updateMixGains (rig->kit);
    EXPECT_EQ (rig->kit.tailRates[0], 2200);
    EXPECT_EQ (rig->kit.tailRates[1], 42);
}

/** Frequency of the strongest spectral peak between `low` and `high` Hz, scanned in 0.01 Hz steps. */
double peakFrequency (const std::vector<double>& signal, double low, double high)
{
    // best starts at zero and only a strictly larger power replaces it, so an all-zero signal
    // returns `low`.
    double best = 0.0, bestFrequency = low;
    for (double f = low; f <= high; f += 0.01)
    {
        // Radians per sample at a 48 kHz rate; each frequency correlates the whole signal with a
        // cosine and a sine, so the cost grows with the frequency count times the signal length
        // (2001 × 19200 for the 40 to 60 Hz scan below).
        const double w = 2.0 * M_PI * f / 48000.0;
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < signal.size(); ++n)
        {
            re += signal[n] * std::cos (w * static_cast<double> (n));
            im += signal[n] * std::sin (w * static_cast<double> (n));
        }
        if (re * re + im * im > best)
        {
            best = re * re + im * im;
            bestFrequency = f;
        }
    }
    return bestFrequency;
}

TEST (DrumKit, DefaultNote36PlaysAt49Hz)
{
    // Slot 0's pitch comes from its drumNote 31 (G1), not from the trigger note 36; the bent start
    // has glided down after the first 0.2 s.
    auto rig = std::make_unique<KitRig>();
    noteOn (rig->kit, 0, 36, 127);
    // 300 blocks of 32 samples are 9600 samples, the 0.2 s the bent start needs to glide down
    // before measuring.
    for (int b = 0; b < 300; ++b)
        rig->renderBlock();

    std::vector<double> left;
    // 600 blocks give 19200 left-side samples (0.4 s); the fine scan finds the top of a main lobe
    // a few hertz wide, so the 0.1 Hz tolerance holds.
    for (int b = 0; b < 600; ++b)
    {
        rig->renderBlock();
        for (int k = 0; k < 32; ++k)
            left.push_back (rig->mainBus[2 * k]);
    }
    EXPECT_NEAR (peakFrequency (left, 40.0, 60.0), 49.0, 0.1);
}

TEST (DrumKit, TuningFollowsA4)
{
    auto rig = std::make_unique<KitRig>();
    setTuning (rig->kit, 432.0f);
    // Drum note 69 with A4 at 432 Hz and no bend makes the target exactly 432 Hz, a 32-bit phase
    // increment of 432 × 2^32 / 48000, truncated to 38654705.
    rig->patch.drumNote[0] = 69;
    rig->patch.drumPatches[0].bendDepth = 0;
    noteOn (rig->kit, 0, 36, 100);
    EXPECT_EQ (rig->kit.drums[0].targetIncrement, static_cast<std::int32_t> (432.0 * 4294967296.0 / 48000.0));
}

TEST (DrumKit, NoteListedTwiceTriggersOnlyItsFirstSlot)
{
    auto rig = std::make_unique<KitRig>();
    rig->patch.midiNote[1] = 60;
    rig->patch.midiNote[6] = 60;
    // findNoteSlot returns the lowest slot whose midiNote matches and -1 when none does, so note
    // 60 picks slot 1 over slot 6.
    EXPECT_EQ (findNoteSlot (60, rig->patch.midiNote), 1);
    EXPECT_EQ (findNoteSlot (61, rig->patch.midiNote), -1);

    noteOn (rig->kit, 0, 60, 100);
    // Slot 6 is cymbals[1]; it stays silent although its note also matches.
    EXPECT_TRUE (isSounding (rig->kit.drums[1]));
    EXPECT_FALSE (isSounding (rig->kit.cymbals[1]));

    noteOn (rig->kit, 0, 61, 100); // unmapped: nothing else starts
    for (int d = 0; d < numKitDrums; ++d)
        EXPECT_EQ (isSounding (rig->kit.drums[d]), d == 1);
}

// A note-off case: which slot to play, the channels of the note-on and note-off, and whether the
// note-off should release.
struct NoteOffCase
{
    int slot;
    std::uint8_t onChannel, offChannel;
    bool releases;
};

class DrumKitNoteOff : public testing::TestWithParam<NoteOffCase> {};

TEST_P (DrumKitNoteOff, ReleasesOnlyFromTheStartingChannel)
{
    const auto& c = GetParam();
    auto rig = std::make_unique<KitRig>();
    const KitPatch& patch = rig->patch;
    const std::uint8_t note = patch.midiNote[c.slot];
    noteOn (rig->kit, c.onChannel, note, 100);
    noteOff (rig->kit, c.offChannel, note);

    const bool isDrum = c.slot < numKitDrums;
    // Slots below numKitDrums index the drums, the rest the cymbals at slot - numKitDrums, and the
    // same split picks the patch.
    const int rate = isDrum ? rig->kit.drums[c.slot].decayRate : rig->kit.cymbals[c.slot - numKitDrums].decayRate;
    const int hold = isDrum ? patch.drumPatches[c.slot].decayHold : patch.cymbalPatches[c.slot - numKitDrums].decayHold;
    const int release = isDrum ? patch.drumPatches[c.slot].decayRelease : patch.cymbalPatches[c.slot - numKitDrums].decayRelease;
    // A release swaps the decay rate from the hold byte's rate to the release byte's and sets the
    // slot's channel to 255; a note-off that does not release leaves both as noteOn set them.
    EXPECT_EQ (rate, decodeDecayTime (c.releases ? release : hold));
    EXPECT_EQ (rig->kit.slotChannel[c.slot], c.releases ? 255 : c.onChannel);
}

// Off channels 0x80 and 0xff release whatever channel started the note; any other channel releases
// only when it matches.
INSTANTIATE_TEST_SUITE_P (Table, DrumKitNoteOff,
                          testing::Values (NoteOffCase { 0, 2, 2, true }, NoteOffCase { 0, 2, 3, false },
                                           NoteOffCase { 0, 2, 0x80, true }, NoteOffCase { 6, 9, 9, true },
                                           NoteOffCase { 6, 9, 0, false }, NoteOffCase { 7, 1, 0xff, true }));

TEST (DrumKit, NoteOffOnAnotherChannelKeepsTheShakerGateOpen)
{
    auto rig = std::make_unique<KitRig>();
    noteOn (rig->kit, 4, 70, 100);
    noteOff (rig->kit, 5, 70);
    // A note-off from channel 5 leaves the gate that channel 4 opened; only the same channel
    // closes it.
    EXPECT_EQ (rig->kit.shaker.gate, 1);
    noteOff (rig->kit, 4, 70);
    EXPECT_EQ (rig->kit.shaker.gate, 0);
}

TEST (DrumKit, TailStartsAfterItsDelayAndDecaysToZero)
{
    for (int delay : { 0, 5 })
    {
        auto rig = std::make_unique<KitRig>();
        rig->patch.drumMixes[0].tailDelay = static_cast<std::uint8_t> (delay);
        noteOn (rig->kit, 0, 36, 127);
        // noteOn sets the tail's start value at once, while tailLeft itself stays at zero until
        // the delay has passed.
        const std::int32_t start = rig->kit.tailStartLeft[0];
        ASSERT_GT (start, 0);
        EXPECT_EQ (start, rig->kit.tailStartRight[0]); // centred: both sides cross-fed alike

        // tailDelay 5 keeps the tail at zero for exactly five blocks, and the sixth block loads
        // the start value unchanged; delay 0 loads it in the first block.
        for (int b = 0; b < delay; ++b)
        {
            rig->renderBlock();
            EXPECT_EQ (rig->kit.tailLeft[0], 0) << "delay " << delay << " block " << b;
        }
        rig->renderBlock();
        EXPECT_EQ (rig->kit.tailLeft[0], start) << "delay " << delay;

        // 400 blocks later both sides must be exactly zero, not just small, so the decay has to
        // reach zero rather than stop at a floor.
        for (int b = 0; b < 400; ++b)
            rig->renderBlock();
        EXPECT_EQ (rig->kit.tailLeft[0], 0);
        EXPECT_EQ (rig->kit.tailRight[0], 0);
    }
}

// Fills the 64 words of a 32-frame stereo bus with non-zero values; 0x5a5a5a5a times 1 to 64 never
// wraps to zero, so a zero read back must have been written by render.
void fillWithGarbage (std::int32_t* bus)
{
    for (int i = 0; i < 64; ++i)
        bus[i] = static_cast<std::int32_t> (0x5a5a5a5au * static_cast<std::uint32_t> (i + 1));
}

bool mainBusIsZero (const KitRig& rig)
{
    for (auto word : rig.mainBus)
        if (word != 0)
            return false;
    return true;
}

TEST (DrumKit, IdleKitWritesExactZeros)
{
    auto rig = std::make_unique<KitRig>();
    fillWithGarbage (rig->mainBus);
    rig->renderBlock();
    // An idle kit must overwrite the main bus with zeros rather than leave or add to what was
    // there.
    EXPECT_TRUE (mainBusIsZero (*rig));

    // Every slot played, then left to die away: tails, drums, cymbals and shaker all end in zeros.
    for (std::uint8_t note : rig->patch.midiNote)
        noteOn (rig->kit, 0, note, 127);
    for (std::uint8_t note : rig->patch.midiNote)
        noteOff (rig->kit, 0, note);

    int block = 0;
    // Up to 20000 blocks to die away, then 100 more that must all stay zero, so a tail or voice
    // that comes back after a silent block is caught.
    for (; block < 20000; ++block)
    {
        fillWithGarbage (rig->mainBus);
        rig->renderBlock();
        if (mainBusIsZero (*rig))
            break;
    }
    ASSERT_LT (block, 20000);
    for (int b = 0; b < 100; ++b)
    {
        fillWithGarbage (rig->mainBus);
        rig->renderBlock();
        ASSERT_TRUE (mainBusIsZero (*rig));
        // Only the even send words are checked; the tests here use only those, and the slot-sum
        // test zeroes the odd ones.
        for (int k = 0; k < 32; ++k)
            ASSERT_EQ (rig->sendBus[2 * k], 0);
    }
}

TEST (DrumKit, ResetSilencesEverythingAndForgetsChannels)
{
    auto rig = std::make_unique<KitRig>();
    for (std::uint8_t note : rig->patch.midiNote)
        noteOn (rig->kit, 3, note, 127);
    for (int b = 0; b < 5; ++b)
        rig->renderBlock();

    reset (rig->kit);
    for (int b = 0; b < 2; ++b) // the tail sum ramps down over one block
        rig->renderBlock();
    EXPECT_TRUE (mainBusIsZero (*rig));
    for (auto channel : rig->kit.slotChannel)
        EXPECT_EQ (channel, 255);
    // reset clears voices and channels but keeps the tail rates derived from the patch.
    EXPECT_EQ (rig->kit.tailRates[0], 11000 / (rig->patch.drumMixes[0].tailDecay + 5)); // kept for the next hits
}

TEST (DrumKit, TwoKitsRenderIdentically)
{
    // Two kits from identical rigs and identical notes must produce bit-identical buses in every
    // block, so no state may leak between kit instances.
    auto a = std::make_unique<KitRig>();
    auto b = std::make_unique<KitRig>();
    for (auto* rig : { a.get(), b.get() })
        for (std::uint8_t note : rig->patch.midiNote)
            noteOn (rig->kit, 0, note, 90);
    for (int block = 0; block < 300; ++block)
    {
        a->renderBlock();
        b->renderBlock();
        ASSERT_EQ (0, std::memcmp (a->mainBus, b->mainBus, sizeof (a->mainBus))) << "block " << block;
        ASSERT_EQ (0, std::memcmp (a->sendBus, b->sendBus, sizeof (a->sendBus))) << "block " << block;
    }
}

TEST (DrumKit, NotesBeforeAPatchAreIgnored)
{
    std::int16_t noise[128] {}, work[128] {};
    // mainBus gets garbage while sendBus starts at zero; with no setPatch yet, noteOn and pressure
    // are ignored and render must still write zeros over the whole main bus.
    std::int32_t mainBus[64], sendBus[64] {};
    fillWithGarbage (mainBus);
    auto kit = std::make_unique<DrumKit>();
    linkMemory (*kit, work, noise, mainBus, sendBus);
    noteOn (*kit, 0, 36, 100);
    controlChange (*kit, 0, 3, 127);
    render (*kit);
    for (auto word : mainBus)
        EXPECT_EQ (word, 0);
}

TEST (DrumKit, SlotsAddToTheBusesInTurnWithSaturatingAdds)
{
    // Every slot loud, tails off (so the main bus starts from zeros), and send words that start
    // at zero in some blocks and at the limits in others: the buses must hold what adding each
    // sounding slot's block in slot order, saturating every add, gives. Even blocks mix sixteen
    // samples a vector (where the processor has 256-bit vectors), odd blocks eight.
    const WideLanesRestorer allowAgain;
    auto rig = std::make_unique<KitRig>();
    for (auto& mix : rig->patch.drumMixes)
    {
        mix.level = 255;
        mix.fx = 255;
        mix.tailLevel = 0;
    }
    for (auto& mix : rig->patch.cymbalMixes)
    {
        mix.level = 255;
        mix.fx = 255;
    }
    // The shaker is added in every block below whether or not it sounds, so its mix is made loud
    // too.
    rig->patch.shakerMix.level = 255;
    rig->patch.shakerMix.fx = 255;
    setPatch (rig->kit, rig->patch);

    const auto satAdd = [] (std::int32_t word, std::int32_t gain, std::int16_t sample) {
        // The sum is formed in 64 bits and clamped to 32, the result each saturating add on the
        // bus must give.
        const std::int64_t sum = std::int64_t { word } + std::int64_t { gain } * sample;
        return static_cast<std::int32_t> (sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
    };
    for (int block = 0; block < 600; ++block)
    {
        if (block % 60 == 0)
            for (std::uint8_t note : rig->patch.midiNote)
                noteOn (rig->kit, 0, note, 127);
        // Noise is rendered once per block before the copy, so the kit and its copy read the same
        // noise.
        render (rig->noise);
        for (int k = 0; k < 32; ++k)
        {
            // In blocks divisible by 3 even frames start just below INT32_MAX and odd frames just
            // above INT32_MIN, so loud slots drive the send words into saturation both ways; other
            // blocks start at zero.
            const std::int32_t extreme = k % 2 == 0 ? INT32_MAX - 1000 * k : INT32_MIN + 1000 * k;
            rig->sendBus[2 * k] = block % 3 == 0 ? extreme : 0;
            rig->sendBus[2 * k + 1] = 0;
        }
        // A copy of the kit before this block's render; replaying its voices one at a time gives
        // the expected buses, with gains taken from before render.
        auto before = std::make_unique<DrumKit> (rig->kit);
        std::int32_t expectedMain[64] {}, expectedSend[32];
        for (int k = 0; k < 32; ++k)
            expectedSend[k] = rig->sendBus[2 * k];

        allowWideLanes (block % 2 == 0);
        render (rig->kit);

        // Reads the rig's work buffer just after each replayed render and adds it with the slot's
        // left, right and send gains in slot order; the order matters because saturating adds do
        // not commute.
        const auto add = [&] (int slot) {
            for (int k = 0; k < 32; ++k)
            {
                const std::int16_t x = rig->workBuffer[k];
                expectedMain[2 * k] = satAdd (expectedMain[2 * k], before->slotLeftGains[slot], x);
                expectedMain[2 * k + 1] = satAdd (expectedMain[2 * k + 1], before->slotRightGains[slot], x);
                expectedSend[k] = satAdd (expectedSend[k], before->slotSendGains[slot], x);
            }
        };
        // Drums first, then cymbals at slots numKitDrums + c, then the shaker, each skipped when
        // not sounding except the shaker.
        for (int d = 0; d < numKitDrums; ++d)
            if (isSounding (before->drums[d]))
            {
                render (before->drums[d]);
                add (d);
            }
        for (int c = 0; c < numKitCymbals; ++c)
            if (isSounding (before->cymbals[c]))
            {
                render (before->cymbals[c]);
                add (numKitDrums + c);
            }
        render (before->shaker);
        add (kitShakerSlot);

        ASSERT_EQ (0, std::memcmp (rig->mainBus, expectedMain, sizeof (expectedMain))) << "block " << block;
        for (int k = 0; k < 32; ++k)
            ASSERT_EQ (rig->sendBus[2 * k], expectedSend[k]) << "block " << block << ", frame " << k;
    }
}
} // namespace

TEST (DrumKit, TailsFollowTheirLevelSumsAtEveryMagnitude)
{
    // Steady tails (no decay) summing to levels from small to far beyond 32 bits, ramped from a
    // previous sum: each frame is sat32 (((previous + k step) x noise) >> 16), the noise the
    // one-pole low-pass of filtered noise A (left) and B (right).
    const std::int32_t levels[] = { 0, 1000, -70000, (1 << 30) / 5 - 1, (1 << 30) / 5 + 1, INT32_MAX / 5, INT32_MAX, INT32_MIN };
    // Previous sums reach 2^30 and -2^33, so the per-frame product needs 64 bits before it is
    // shifted and clamped.
    const std::int64_t previousSums[] = { 0, -5000, (std::int64_t { 1 } << 30) - 1, std::int64_t { 1 } << 30, -(std::int64_t { 1 } << 33) };
    for (const std::int32_t level : levels)
        for (const std::int64_t previous : previousSums)
        {
            auto rig = std::make_unique<KitRig>();
            DrumKit& kit = rig->kit;
            for (int d = 0; d < numKitDrums; ++d)
            {
                // Rate 0 and delay 0 keep every tail at its set level; right tails alternate
                // between the level and minus a third of it.
                kit.tailRates[d] = 0;
                kit.tailDelays[d] = 0;
                kit.tailLeft[d] = level;
                kit.tailRight[d] = d % 2 == 0 ? level : -(level / 3);
            }
            kit.previousTailLeft = previous;
            kit.previousTailRight = -previous / 2;
            const std::int32_t noiseLeftBefore = kit.tailNoiseLeft, noiseRightBefore = kit.tailNoiseRight;
            rig->renderBlock();

            std::int64_t sums[2] = {};
            for (int d = 0; d < numKitDrums; ++d)
            {
                // A steady level stays (rate 0), unless it is below one unit of 2^14.
                const auto steady = [] (std::int32_t x) { return (x >> 14) == 0 ? 0 : x; };
                sums[0] += steady (level);
                sums[1] += steady (d % 2 == 0 ? level : -(level / 3));
            }
            const std::int64_t previousOf[2] = { previous, -previous / 2 };
            std::int32_t noise[2] = { noiseLeftBefore, noiseRightBefore };
            for (int k = 0; k < 32; ++k)
                for (int side = 0; side < 2; ++side)
                {
                    // Each side's noise is a one-pole low-pass with coefficient 1/8 over its
                    // filtered noise, left from offset 64 and right from offset 96 of the noise
                    // buffers.
                    noise[side] += (rig->noiseBuffers[64 + 32 * side + k] - noise[side]) >> 3;
                    // The ramp moves from the previous sum by one 32nd of the difference per
                    // frame; with previous 0 and a sum of 32000, step is 1000 and frame 31 uses
                    // 31000, so the target is reached only in the next block.
                    const std::int64_t step = (sums[side] - previousOf[side]) >> 5;
                    const std::int64_t x = ((previousOf[side] + k * step) * noise[side]) >> 16;
                    const auto expected = static_cast<std::int32_t> (x > INT32_MAX ? INT32_MAX : (x < INT32_MIN ? INT32_MIN : x));
                    ASSERT_EQ (rig->mainBus[2 * k + side], expected) << level << ", " << previous << ", frame " << k;
                }
        }
}
