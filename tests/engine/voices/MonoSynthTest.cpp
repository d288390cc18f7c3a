/*
 * Tests the monophonic synth part: a four-note stack, returns to the previous note on release,
 * per-channel pedals, and which channels' bend, pressure and controllers reach the single voice.
 * Each test drives a MonoPart fixture through noteOn, noteOff, setPedal and render. It then reads
 * stackNote, stackCount and the voice directly.
 */
#include "SynthPartFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace synthtest;

constexpr int C = 60, E = 64, G = 67, B = 71, D = 74;

struct Mono : ::testing::Test
{
    // The fixture lives on the heap, and part is declared after it, so the reference binds once
    // the fixture exists.
    std::unique_ptr<MonoPart> fixture = std::make_unique<MonoPart> (defaultPatch());
    MonoSynth& part = fixture->part;

    // Copies the used part of the stack into a vector, in stack order, for comparison.
    std::vector<int> stack() const { return { part.stackNote, part.stackNote + part.stackCount }; }

    /** The note whose pitch the voice plays. */
    int soundingNote() const
    {
        // Compares each note's computed base frequency exactly with the voice's, using the patch's
        // signed octave byte and the voice's tuning.
        for (int n = 0; n < 128; ++n)
            if (noteBaseFrequency (n, fixture->patch.signedAt (SynthPatchByte::octave), part.voice.tuning)
                == part.voice.baseFrequency)
                return n;
        return -1;
    }

    void renderBlocks (int n)
    {
        for (int i = 0; i < n; ++i)
            render (part);
    }
};

// The fifth note drops C. Each release of the top note returns to the note below and restarts the
// envelopes. Releasing the last note releases the voice.
TEST_F (Mono, fiveNotesDropTheOldestAndReleasesWalkBackDown)
{
    for (int n : { C, E, G, B, D })
        noteOn (part, n, 0, 100);
    EXPECT_EQ (stack(), (std::vector<int> { E, G, B, D }));
    EXPECT_EQ (soundingNote(), D);

    const struct
    {
        int release;
        std::vector<int> stack;
        int sounding;
    } steps[] = {
        { D, { E, G, B }, B },
        { B, { E, G }, G },
        { G, { E }, E },
    };
    for (const auto& s : steps)
    {
        // Rendering between steps moves the envelopes on, so the attack check shows a real
        // retrigger.
        renderBlocks (3);
        noteOff (part, s.release, 0, 0);
        EXPECT_EQ (stack(), s.stack);
        EXPECT_EQ (soundingNote(), s.sounding);
        EXPECT_TRUE (isAttacking (part.voice)) << "a return retriggers the envelopes";
    }
    noteOff (part, E, 0, 0);
    EXPECT_EQ (part.stackCount, 0);
    EXPECT_TRUE (isReleased (part.voice));

    noteOff (part, C, 0, 0); // dropped from the stack long ago: nothing happens
    EXPECT_TRUE (isReleased (part.voice));
}

TEST_F (Mono, releasingALowerNoteLeavesTheSoundingNoteAlone)
{
    noteOn (part, C, 0, 100);
    noteOn (part, E, 0, 100);
    renderBlocks (5);
    const auto envelope = part.voice.envelope1;
    noteOff (part, C, 0, 0);
    EXPECT_EQ (stack(), std::vector<int> { E });
    EXPECT_EQ (soundingNote(), E);
    EXPECT_EQ (part.voice.envelope1.stage, envelope.stage);
    EXPECT_EQ (part.voice.envelope1.count, envelope.count);
}

// When E, played at velocity 20, is released, C sounds again with E's touch value: (20 >> 2) & 63
// = 5. The bend ratio stays at what E's channel gave it.
TEST_F (Mono, returnPlaysWithTheLatestVelocityAndKeepsTheChannelState)
{
    noteOn (part, C, 2, 100);
    pitchBend (part, 3, 0);
    noteOn (part, E, 3, 20);
    const float bentRatio = part.voice.bendRatio;
    noteOff (part, E, 3, 0);
    EXPECT_EQ (soundingNote(), C);
    EXPECT_EQ (part.voice.modSources[touchSource], (20 >> 2) & 63);
    EXPECT_EQ (part.voice.bendRatio, bentRatio); // channel 2's state is not applied again
}

// While sustain holds the released top note, E stays on the stack. When the pedal lifts, the voice
// releases on E instead of returning to C.
TEST_F (Mono, pedalReleaseOfTheSoundingNoteReleasesInsteadOfReturning)
{
    noteOn (part, C, 1, 100);
    noteOn (part, E, 1, 100);
    setPedal (part, 1, PedalBit::sustain, true);
    noteOff (part, E, 1, 0);
    EXPECT_EQ (stack(), (std::vector<int> { C, E }));
    EXPECT_FALSE (isReleased (part.voice));

    setPedal (part, 1, PedalBit::sustain, false);
    EXPECT_EQ (stack(), std::vector<int> { C });
    EXPECT_TRUE (isReleased (part.voice));
    EXPECT_EQ (soundingNote(), E);
}

// Channel 0's sustain holds a channel-4 note until channel 0's pedal lifts. A sostenuto holds only
// notes started on its own channel while it was down.
TEST_F (Mono, pedalsHoldOnTheirChannelsOnly)
{
    setPedal (part, 0, PedalBit::sustain, true);
    noteOn (part, C, 4, 100);
    noteOff (part, C, 4, 0);
    setPedal (part, 4, PedalBit::sustain, false); // the master sustain still holds it
    EXPECT_EQ (part.stackCount, 1);
    setPedal (part, 0, PedalBit::sustain, false);
    EXPECT_EQ (part.stackCount, 0);
    EXPECT_TRUE (isReleased (part.voice));

    setPedal (part, 4, PedalBit::sostenuto, true);
    noteOn (part, D, 4, 100);
    noteOn (part, E, 5, 100);
    noteOff (part, E, 5, 0); // another channel's sostenuto does not hold
    EXPECT_EQ (stack(), std::vector<int> { D });
    noteOff (part, D, 4, 0); // started under its channel's sostenuto: held
    EXPECT_EQ (stack(), std::vector<int> { D });
    setPedal (part, 4, PedalBit::sostenuto, false);
    EXPECT_EQ (part.stackCount, 0);
}

// Only the sounding note's channel and channel 0 move the voice. Channel 0's bend multiplies in
// with range 2, while channel 2 uses range 48. Controller 1 adds up across both channels in
// modSources[2]: 5 + 9 = 14.
TEST_F (Mono, bendPressureAndControllersFollowTheSoundingNotesChannel)
{
    noteOn (part, C, 2, 100);
    pitchBend (part, 3, 0);
    EXPECT_EQ (part.voice.bendRatio, 1.0f); // another channel: no audible effect
    pitchBend (part, 2, 16383);
    EXPECT_FLOAT_EQ (part.voice.bendRatio, bendToRatio (16383, 48));
    pitchBend (part, 0, 0);
    EXPECT_FLOAT_EQ (part.voice.bendRatio, bendToRatio (16383, 48) * bendToRatio (0, 2));

    pressure (part, 3, anyNote, 50);
    EXPECT_NE (part.voice.modSources[touchSource], 50);
    pressure (part, 2, E, 50);
    EXPECT_NE (part.voice.modSources[touchSource], 50);
    pressure (part, 2, C, 50);
    EXPECT_EQ (part.voice.modSources[touchSource], 50);

    controlChange (part, 0, 1, 5);
    controlChange (part, 3, 1, 9);
    EXPECT_EQ (part.voice.modSources[2], 5);
    controlChange (part, 2, 1, 9);
    EXPECT_EQ (part.voice.modSources[2], 14);
}

TEST_F (Mono, idlePartRendersSilence)
{
    // Plants a stale sample, so the check proves that rendering with nothing playing clears the
    // buffer.
    fixture->memory.partBuffer[7] = 1234;
    render (part);
    for (auto s : fixture->memory.partBuffer)
        ASSERT_EQ (s, 0);
}

// The part buffer is shared: a sounding voice whose patch is taken away must not leave the
// previous part's samples in it to be mixed again.
TEST_F (Mono, aVoiceWithoutAPatchLeavesSilenceNotAStaleBlock)
{
    noteOn (part, C, 0, 100);
    renderBlocks (4);
    ASSERT_NE (part.voice.active, 0);
    setPatch (part, nullptr);
    for (auto& s : fixture->memory.partBuffer)
        s = 1234;
    render (part);
    for (const auto s : fixture->memory.partBuffer)
        EXPECT_EQ (s, 0);
    EXPECT_EQ (part.voice.active, 0);
}
} // namespace
