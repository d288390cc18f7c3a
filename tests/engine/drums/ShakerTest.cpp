/*
 * Tests the kit's shaker: how the decay byte sets its energy loss, when pressure on controller
 * slot 3 reaches it and makes sound with or without shakerMode, that a silent shaker still writes
 * zeros, and that render matches renderPlain in samples and state. Kit-level tests drive a KitRig
 * with noteOn, noteOff and controlChange and judge sound by the work buffer after each block. The
 * direct tests link a bare Shaker to local buffers.
 */
#include "KitRig.h"
#include "TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
constexpr std::uint8_t shakerNote = 70;
constexpr int pressureSlot = 3;

// Looks only at the first 32 samples of the work buffer, which hold the shaker's block because it
// renders last.
bool blockIsSilent (const KitRig& rig)
{
    for (int k = 0; k < 32; ++k)
        if (rig.workBuffer[k] != 0)
            return false;
    return true;
}

/** Renders blocks and reports whether the shaker made any sound in them. */
bool shakerSounds (KitRig& rig, int blocks)
{
    bool sounded = false;
    for (int b = 0; b < blocks; ++b)
    {
        rig.renderBlock();
        sounded = sounded || ! blockIsSilent (rig); // the shaker renders last into the work buffer
    }
    return sounded;
}

TEST (Shaker, DecayByteSetsTheEnergyLoss)
{
    Shaker shaker;
    ShakerPatch patch {};
    // A higher decay byte gives a smaller loss: 0 gives −2208, 128 gives −672 and 255 gives −160.
    for (auto [byte, decay] : { std::pair { 0, -2208 }, std::pair { 128, -672 }, std::pair { 255, -160 } })
    {
        patch.decay = static_cast<std::uint8_t> (byte);
        setPatch (shaker, patch);
        EXPECT_EQ (shaker.decay, decay) << "decay byte " << byte;
    }
}

TEST (Shaker, PressureNeedsAnOpenGateWhenShakerModeIsOff)
{
    auto rig = std::make_unique<KitRig>();
    ASSERT_EQ (rig->patch.shakerPatch.shakerMode, 0);

    // With shakerMode 0, pressure sent before any note-on makes no sound.
    controlChange (rig->kit, 0, pressureSlot, 127);
    EXPECT_FALSE (shakerSounds (*rig, 50));

    // Even velocity 1 opens the gate, and pressure then lands on its target at once instead of
    // gliding.
    noteOn (rig->kit, 0, shakerNote, 1);
    controlChange (rig->kit, 0, pressureSlot, 127);
    EXPECT_EQ (rig->kit.shaker.pressure, rig->kit.shaker.pressureTarget);
    EXPECT_TRUE (shakerSounds (*rig, 10));

    noteOff (rig->kit, 0, shakerNote);
    // Gives pressure up to 2000 blocks to fall to 0 after the note-off.
    for (int b = 0; b < 2000 && rig->kit.shaker.pressure > 0; ++b)
        rig->renderBlock();
    EXPECT_EQ (rig->kit.shaker.pressure, 0); // falls back once the gate closes
}

TEST (Shaker, ShakerModePlaysFromPressureAlone)
{
    auto rig = std::make_unique<KitRig>();
    rig->patch.shakerPatch.shakerMode = 1;
    setPatch (rig->kit, rig->patch);
    // In shaker mode there is still no sound until pressure arrives.
    EXPECT_FALSE (shakerSounds (*rig, 20));

    controlChange (rig->kit, 0, pressureSlot, 100);
    EXPECT_TRUE (shakerSounds (*rig, 20));

    // A note-off, here with channel 0x80, leaves the gate at 1.
    noteOff (rig->kit, 0x80, shakerNote); // the gate stays open in shaker mode
    EXPECT_EQ (rig->kit.shaker.gate, 1);
}

struct PressureCase
{
    // reaches says whether the controller slot on controllerChannel should raise the pressure
    // target above 0 after a note-on on noteChannel.
    std::uint8_t noteChannel, controllerChannel;
    int slot;
    bool reaches;
};

class ShakerPressureRoute : public testing::TestWithParam<PressureCase> {};

TEST_P (ShakerPressureRoute, OnlySlot3OnChannelOneOrTheShakersChannel)
{
    const auto& c = GetParam();
    auto rig = std::make_unique<KitRig>();
    noteOn (rig->kit, c.noteChannel, shakerNote, 100);
    controlChange (rig->kit, c.controllerChannel, c.slot, 127);
    EXPECT_EQ (rig->kit.shaker.pressureTarget > 0, c.reaches);
}

// Slot 3 reaches the shaker from channel 0 or from the note's own channel 5, but not from channel
// 6; slots 2 and 0 never do.
INSTANTIATE_TEST_SUITE_P (Table, ShakerPressureRoute,
                          testing::Values (PressureCase { 5, 0, 3, true }, PressureCase { 5, 5, 3, true },
                                           PressureCase { 5, 6, 3, false }, PressureCase { 0, 0, 2, false },
                                           PressureCase { 0, 0, 0, false }));

TEST (Shaker, SilentShakerClearsItsOutput)
{
    std::int16_t noise[32] {};
    std::int16_t output[32];
    // Filling output with 1234 shows that render writes every sample rather than leaving the
    // zeros.
    std::fill (std::begin (output), std::end (output), std::int16_t { 1234 });
    Shaker shaker;
    ShakerPatch patch {};
    linkMemory (shaker, output, noise);
    setPatch (shaker, patch);
    render (shaker);
    for (auto sample : output)
        EXPECT_EQ (sample, 0);
}

// The vector form of the grains against the plain form, for random patches, note-ons,
// pressures and noise: every sample and the whole state the same.
TEST (Shaker, VectorFormRendersAsThePlainForm)
{
    enginetest::TestRandom random { 53u };
    for (int trial = 0; trial < 200; ++trial)
    {
        // Both shakers read the same noise array, refilled each block.
        std::int16_t noise[32] {}, output[32] {}, plainOutput[32] {};
        ShakerPatch patch {};
        auto* bytes = reinterpret_cast<std::uint8_t*> (&patch);
        for (std::size_t n = 0; n < sizeof (ShakerPatch); ++n)
            bytes[n] = static_cast<std::uint8_t> (random.next() >> 24);
        Shaker shaker, plain;
        linkMemory (shaker, output, noise);
        linkMemory (plain, plainOutput, noise);
        setPatch (shaker, patch);
        setPatch (plain, patch);
        for (int block = 0; block < 60; ++block)
        {
            const auto velocity = static_cast<std::uint8_t> (random.below (128));
            const auto pressure = static_cast<std::uint8_t> (random.below (128));
            // Note-ons and pressure changes each come in about one block in eight, with the same
            // value for both shakers.
            if (random.oneIn (8))
            {
                noteOn (shaker, velocity);
                noteOn (plain, velocity);
            }
            if (random.oneIn (8))
            {
                setPressure (shaker, pressure);
                setPressure (plain, pressure);
            }
            for (auto& sample : noise)
                sample = random.any16();
            render (shaker);
            renderPlain (plain);
            // ASSERT ends the test at the first mismatch, with trial and block in the message.
            ASSERT_TRUE (std::equal (std::begin (output), std::end (output), std::begin (plainOutput)))
                << "trial " << trial << ", block " << block;
            ASSERT_EQ (shaker.energy, plain.energy);
            ASSERT_EQ (shaker.pressure, plain.pressure);
            ASSERT_EQ (shaker.previousLevel, plain.previousLevel);
        }
    }
}
} // namespace
