/*
 * Tests the polyphonic synth part: voice allocation and stealing, detuning of a note repeated on
 * another channel, and sustain and sostenuto across channels. It also covers MPE-style bend,
 * controller and pressure handling with channel 0 as master, reset, out-of-range input and the
 * shared part buffer. A final test requires renderPair to match rendering two parts one at a time,
 * sample for sample.
 */
#include "SynthPartFixture.h"
#include "TestRandom.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace synthtest;

struct Poly : ::testing::Test
{
    std::unique_ptr<PolyPart> fixture = std::make_unique<PolyPart> (defaultPatch());
    PolySynth& part = fixture->part;

    /** Voice index that plays note on channel, or -1. */
    int voiceOf (int note, int channel) const
    {
        for (int i = 0; i < numPolyVoices; ++i)
            if (part.note[i] == note && part.channel[i] == channel && part.voices[i].active != 0)
                return i;
        return -1;
    }
};

// Voices fill 0 to 3 in order, and after that the least recently started voice is stolen. A note
// already sounding on the same channel restarts its own voice, which becomes the newest.
TEST_F (Poly, fifthNoteStealsTheOldestAndARepeatedNoteRetriggersItsVoice)
{
    for (int n : { 60, 62, 64, 65 })
        noteOn (part, n, 0, 100);
    EXPECT_EQ (voiceOf (60, 0), 0);
    EXPECT_EQ (voiceOf (65, 0), 3);

    noteOn (part, 67, 0, 100); // steals 60
    EXPECT_EQ (voiceOf (67, 0), 0);
    EXPECT_EQ (voiceOf (60, 0), -1);

    noteOn (part, 62, 0, 100); // its own voice again, now the newest
    EXPECT_EQ (voiceOf (62, 0), 1);
    noteOn (part, 69, 0, 100); // the oldest is now 64 on voice 2
    EXPECT_EQ (voiceOf (69, 0), 2);
    noteOn (part, 71, 0, 100); // then 65 on voice 3
    EXPECT_EQ (voiceOf (71, 0), 3);
}

TEST_F (Poly, freeVoicesComeBeforeTheOldest)
{
    for (int n : { 60, 62, 64, 65 })
        noteOn (part, n, 0, 100);
    // Clearing active frees voice 2, so the next note takes it even though voice 0 is older.
    part.voices[2].active = 0; // its note has died away
    noteOn (part, 70, 0, 100);
    EXPECT_EQ (voiceOf (70, 0), 2);
}

TEST_F (Poly, sameNoteOnAnotherChannelGetsASecondDetunedVoice)
{
    // Low bits of 3 give a step of 4 × 0.24 % = 0.96 %, so the ratio is 1.0096. With 0x00 the step
    // is a single 0.24 % downwards, giving 0.9976.
    fixture->memory.noise[4] = 0x13; // detune step (3 + 1) x 0.24 %, bit 4 set: upwards
    noteOn (part, 60, 1, 100);
    noteOn (part, 60, 2, 100);
    const int first = voiceOf (60, 1), second = voiceOf (60, 2);
    ASSERT_EQ (first, 0);
    ASSERT_EQ (second, 1);
    EXPECT_FLOAT_EQ (part.voices[second].baseFrequency / part.voices[first].baseFrequency, 1.0096f);

    fixture->memory.noise[4] = 0x00; // step 0.24 %, downwards
    noteOn (part, 60, 3, 100);
    EXPECT_FLOAT_EQ (part.voices[voiceOf (60, 3)].baseFrequency / part.voices[first].baseFrequency, 0.9976f);
}

// Plays 65540 notes, more than twice 32767, so the age counter must be renumbered along the way.
// Allocation must still match the model, and ageCounter must stay within 1..32767.
TEST_F (Poly, stealingStaysOldestFirstAcrossAgeRenumbering)
{
    // A reference model: same note and channel reuses its voice, else the least recently
    // started one. Every voice stays active because nothing is rendered.
    long lastStart[numPolyVoices] = { -4, -3, -2, -1 };
    // The negative start times make the model take voices 0, 1, 2 and 3 in order while they are
    // unused.
    int modelNote[numPolyVoices] = { -1, -1, -1, -1 };
    for (long step = 0; step < 32770 * 2; ++step)
    {
        // Cycles over seven notes with four voices, so both reuse and stealing occur.
        const int note = 40 + static_cast<int> ((step * 5 + step / 3) % 7); // often a held note again
        int expected = -1;
        for (int i = 0; i < numPolyVoices; ++i)
            if (modelNote[i] == note)
                expected = i;
        // Reusing a voice that holds the same note comes first. Only when no voice holds the note
        // does the model take the smallest lastStart.
        if (expected < 0)
        {
            expected = 0;
            for (int i = 1; i < numPolyVoices; ++i)
                if (lastStart[i] < lastStart[expected])
                    expected = i;
        }
        modelNote[expected] = note;
        lastStart[expected] = step;

        noteOn (part, note, 0, 90);
        noteOff (part, note, 0, 0);
        ASSERT_EQ (voiceOf (note, 0), expected) << "step " << step;
        ASSERT_GE (part.ageCounter, 1);
        ASSERT_LE (part.ageCounter, 32767);
    }
}

// ---- pedals -------------------------------------------------------------------------

struct PedalEvent
{
    // Each event is one MIDI action that the pedal table test replays in order.
    enum Kind
    {
        on,
        off,
        pedalDown,
        pedalUp
    } kind;
    int channel;
    int value; // note for on/off, PedalBit for the pedals
};

struct PedalCase
{
    const char* name;
    std::vector<PedalEvent> events;
    bool releasedAtEnd; // the note 60 played in the case
};

void PrintTo (const PedalCase& c, std::ostream* os) { *os << c.name; }

struct PedalTable : ::testing::TestWithParam<PedalCase>
{
};

constexpr int sus = PedalBit::sustain;
constexpr int sos = PedalBit::sostenuto;
using E = PedalEvent;

// Replays the case on a fresh part. It then finds the voice holding note 60 on the channel of the
// last note-on and compares its release state with the case.
TEST_P (PedalTable, noteIsHeldOrReleased)
{
    PolyPart fixture (defaultPatch());
    auto& part = fixture.part;
    int channel = -1;
    for (const auto& e : GetParam().events)
        switch (e.kind)
        {
            case E::on: noteOn (part, e.value, e.channel, 100); channel = e.channel; break;
            case E::off: noteOff (part, e.value, e.channel, 64); break;
            case E::pedalDown: setPedal (part, e.channel, static_cast<std::uint8_t> (e.value), true); break;
            case E::pedalUp: setPedal (part, e.channel, static_cast<std::uint8_t> (e.value), false); break;
        }
    int voice = -1;
    for (int i = 0; i < numPolyVoices; ++i)
        if (part.note[i] == 60 && part.channel[i] == channel)
            voice = i;
    ASSERT_GE (voice, 0);
    EXPECT_EQ (isReleased (part.voices[voice]), GetParam().releasedAtEnd);
}

// Channel 0 acts as master, so its pedals hold notes on member channels, while a member's pedal
// holds only its own channel. A note stays held while any pedal still holds it. A sostenuto holds
// only notes started while it was down.
INSTANTIATE_TEST_SUITE_P (
    Poly, PedalTable,
    ::testing::Values (
        PedalCase { "noPedal", { { E::on, 3, 60 }, { E::off, 3, 60 } }, true },
        PedalCase { "sustainHolds", { { E::pedalDown, 3, sus }, { E::on, 3, 60 }, { E::off, 3, 60 } }, false },
        PedalCase { "sustainUpReleases",
                    { { E::pedalDown, 3, sus }, { E::on, 3, 60 }, { E::off, 3, 60 }, { E::pedalUp, 3, sus } },
                    true },
        PedalCase { "otherChannelsSustainDoesNotHold", { { E::pedalDown, 4, sus }, { E::on, 3, 60 }, { E::off, 3, 60 } },
                    true },
        PedalCase { "masterSustainHoldsMembers", { { E::pedalDown, 0, sus }, { E::on, 3, 60 }, { E::off, 3, 60 } },
                    false },
        PedalCase { "masterSustainUpReleasesMembers",
                    { { E::pedalDown, 0, sus }, { E::on, 3, 60 }, { E::off, 3, 60 }, { E::pedalUp, 0, sus } },
                    true },
        PedalCase { "memberUpWhileMasterSustainDown",
                    { { E::pedalDown, 0, sus },
                      { E::pedalDown, 3, sus },
                      { E::on, 3, 60 },
                      { E::off, 3, 60 },
                      { E::pedalUp, 3, sus } },
                    false },
        PedalCase { "masterUpWhileMemberSustainDown",
                    { { E::pedalDown, 0, sus },
                      { E::pedalDown, 3, sus },
                      { E::on, 3, 60 },
                      { E::off, 3, 60 },
                      { E::pedalUp, 0, sus } },
                    false },
        PedalCase { "sustainDownAfterNoteOffDoesNothing",
                    { { E::on, 3, 60 }, { E::off, 3, 60 }, { E::pedalDown, 3, sus } },
                    true },
        PedalCase { "sostenutoDownBeforeTheNoteHoldsIt",
                    { { E::pedalDown, 3, sos }, { E::on, 3, 60 }, { E::off, 3, 60 } },
                    false },
        PedalCase { "sostenutoUpReleasesIt",
                    { { E::pedalDown, 3, sos }, { E::on, 3, 60 }, { E::off, 3, 60 }, { E::pedalUp, 3, sos } },
                    true },
        PedalCase { "sostenutoDownAfterTheNoteDoesNotHoldIt",
                    { { E::on, 3, 60 }, { E::pedalDown, 3, sos }, { E::off, 3, 60 } },
                    true },
        PedalCase { "masterSostenutoHoldsAMemberNote",
                    { { E::pedalDown, 0, sos }, { E::on, 5, 60 }, { E::off, 5, 60 } },
                    false },
        PedalCase { "masterSostenutoUpReleasesIt",
                    { { E::pedalDown, 0, sos }, { E::on, 5, 60 }, { E::off, 5, 60 }, { E::pedalUp, 0, sos } },
                    true },
        PedalCase { "sostenutoUpKeepsANoteTheSustainHolds",
                    { { E::pedalDown, 3, sos },
                      { E::on, 3, 60 },
                      { E::pedalDown, 3, sus },
                      { E::off, 3, 60 },
                      { E::pedalUp, 3, sos } },
                    false },
        PedalCase { "otherChannelsSostenutoDoesNotHold",
                    { { E::pedalDown, 4, sos }, { E::on, 3, 60 }, { E::off, 3, 60 } },
                    true }),
    [] (const auto& info) { return std::string (info.param.name); });

// Lifting sustain again over a note that is already releasing must leave the envelope's count and
// level where one render left them.
TEST_F (Poly, aSecondPedalReleaseDoesNotRestartARelease)
{
    setPedal (part, 3, PedalBit::sustain, true);
    noteOn (part, 60, 3, 100);
    noteOff (part, 60, 3, 0);
    setPedal (part, 3, PedalBit::sustain, false);
    ASSERT_TRUE (isReleased (part.voices[0]));
    render (part);
    const auto releasing = part.voices[0].envelope1;

    setPedal (part, 3, PedalBit::sustain, true);
    setPedal (part, 3, PedalBit::sustain, false);
    EXPECT_EQ (part.voices[0].envelope1.count, releasing.count);
    EXPECT_EQ (part.voices[0].envelope1.level, releasing.level);
}

// ---- MPE --------------------------------------------------------------------------

TEST_F (Poly, masterBendMultipliesMemberBendAndMasterControllersAdd)
{
    // Channel 0 bends with range 2 and member channel 3 with range 48, and a member voice's ratio
    // is its channel's ratio times the master's. Controllers add the master's value to the
    // member's: controller 0 gives 10 + 20 = 30 in modSources[1], and controller 2 lands in
    // modSources[3].
    pitchBend (part, 0, 0);       // master: -2 semitones
    pitchBend (part, 3, 16383);   // member, range 48
    controlChange (part, 0, 0, 10);
    controlChange (part, 3, 0, 20);
    controlChange (part, 3, 2, 7);
    noteOn (part, 60, 3, 100);
    noteOn (part, 64, 0, 100);
    noteOn (part, 67, 5, 100);

    const float master = bendToRatio (0, 2);
    EXPECT_FLOAT_EQ (part.voices[0].bendRatio, bendToRatio (16383, 48) * master);
    EXPECT_FLOAT_EQ (part.voices[1].bendRatio, master);
    EXPECT_FLOAT_EQ (part.voices[2].bendRatio, master);
    EXPECT_EQ (part.voices[0].modSources[1], 30);
    EXPECT_EQ (part.voices[0].modSources[3], 7);
    EXPECT_EQ (part.voices[1].modSources[1], 10);
    EXPECT_EQ (part.voices[2].modSources[1], 10);

    // A master bend retunes the master channel's voices and every member voice.
    pitchBend (part, 0, 16383);
    const float up = bendToRatio (16383, 2);
    EXPECT_FLOAT_EQ (part.voices[0].bendRatio, bendToRatio (16383, 48) * up);
    EXPECT_FLOAT_EQ (part.voices[1].bendRatio, up);
    EXPECT_FLOAT_EQ (part.voices[2].bendRatio, up);

    // A member bend only its own channel.
    pitchBend (part, 5, 8192 + 4096);
    EXPECT_FLOAT_EQ (part.voices[2].bendRatio, bendToRatio (8192 + 4096, 48) * up);
    EXPECT_FLOAT_EQ (part.voices[0].bendRatio, bendToRatio (16383, 48) * up);

    // A master controller moves every voice, each with its own channel's value added.
    controlChange (part, 0, 0, 40);
    // 60 is master 40 plus channel 3's 20. Channels 0 and 5 have no member value for controller 0.
    EXPECT_EQ (part.voices[0].modSources[1], 60);
    EXPECT_EQ (part.voices[1].modSources[1], 40);
    EXPECT_EQ (part.voices[2].modSources[1], 40);
    // A member controller only its channel's voices, with the master's value added.
    controlChange (part, 5, 0, 1);
    EXPECT_EQ (part.voices[2].modSources[1], 41);
    EXPECT_EQ (part.voices[0].modSources[1], 60);
}

TEST_F (Poly, pressureByChannelAndByNote)
{
    // Channel pressure sets every voice on its channel. Note pressure sets only that note's voice,
    // and the value is also stored as the channel's pressure.
    noteOn (part, 60, 3, 127);
    noteOn (part, 64, 3, 127);
    noteOn (part, 67, 4, 127);
    EXPECT_EQ (part.voices[0].modSources[touchSource], 31); // velocity 127 gives Touch 31

    pressure (part, 3, anyNote, 90);
    EXPECT_EQ (part.voices[0].modSources[touchSource], 90);
    EXPECT_EQ (part.voices[1].modSources[touchSource], 90);
    EXPECT_EQ (part.voices[2].modSources[touchSource], 31);

    pressure (part, 3, 64, 11);
    EXPECT_EQ (part.voices[0].modSources[touchSource], 90);
    EXPECT_EQ (part.voices[1].modSources[touchSource], 11);
    EXPECT_EQ (part.channelState.pressure[3], 11);
}

// Reset clears the voices, ages, pedals and bends, returning bends to 8192, and restarts
// ageCounter at 1. It keeps the bend ranges: 12 for members as set, and 2 for channel 0.
TEST_F (Poly, resetSilencesEverythingAndKeepsBendRanges)
{
    setMemberPitchBendRange (part.channelState, 12);
    noteOn (part, 60, 3, 100);
    setPedal (part, 3, PedalBit::sustain, true);
    pitchBend (part, 3, 0);
    render (part);
    reset (part);
    for (int i = 0; i < numPolyVoices; ++i)
    {
        EXPECT_EQ (part.voices[i].active, 0);
        EXPECT_EQ (part.note[i], noNote);
        EXPECT_EQ (part.age[i], 0);
    }
    EXPECT_EQ (part.ageCounter, 1);
    EXPECT_EQ (part.channelState.pedal[3], 0);
    EXPECT_EQ (part.channelState.bend[3], 8192);
    EXPECT_EQ (part.channelState.bendRange[3], 12);
    EXPECT_EQ (part.channelState.bendRange[0], 2);
    render (part);
    for (auto s : fixture->memory.partBuffer)
        ASSERT_EQ (s, 0);
}

// Notes outside 0..127 and channel 16 start no voice. The invalid bend, controller, pressure and
// pedal calls must leave every channel's bend centred and its pedals up.
TEST_F (Poly, outOfRangeInputIsIgnored)
{
    noteOn (part, 128, 0, 100);
    noteOn (part, 60, 16, 100);
    noteOn (part, -1, 0, 100);
    for (const auto& voice : part.voices)
        EXPECT_EQ (voice.active, 0);
    pitchBend (part, 16, 0);
    controlChange (part, 0, 3, 5);
    pressure (part, -1, anyNote, 5);
    setPedal (part, 99, PedalBit::sustain, true);
    for (int c = 0; c < numMidiChannels; ++c)
    {
        EXPECT_EQ (part.channelState.bend[c], 8192);
        EXPECT_EQ (part.channelState.pedal[c], 0);
    }
}

// Voices that lose their patch while sounding render nothing: the part's block must then be
// silence, not whatever the shared part buffer held from the part before.
TEST_F (Poly, voicesWithoutAPatchLeaveSilenceNotAStaleBlock)
{
    noteOn (part, 60, 0, 100);
    noteOn (part, 64, 0, 100);
    render (part);
    setPatch (part, nullptr);
    for (auto& s : fixture->memory.partBuffer)
        s = 1234;
    render (part);
    for (const auto s : fixture->memory.partBuffer)
        EXPECT_EQ (s, 0);
    for (const auto& voice : part.voices)
        EXPECT_EQ (voice.active, 0);
}

// Two parts rendered side by side must give exactly what they give one after the other,
// through note changes, voices falling quiet and the two filter modes, alike or apart.
TEST (PolyPair, rendersAsThePartsOneAfterTheOther)
{
    using namespace SynthPatchByte;
    // Runs once with both parts in the same filter mode and once with them in different modes. The
    // chords patch also changes wgMixBack and ampEnvRelease.
    for (const int secondMode : { 0, 1 })
    {
        SynthPatch lead, chords;
        setDefaultSynthPatch (lead);
        setDefaultSynthPatch (chords);
        chords[filterMode] = static_cast<std::uint8_t> (secondMode);
        chords[wgMixBack] = 200;
        chords[ampEnvRelease] = 20;
        // Each patch has an alone copy and a paired copy that receive identical events, so any
        // difference in output comes from renderPair.
        PolyPart firstAlone (lead), secondAlone (chords), firstPaired (lead), secondPaired (chords);

        enginetest::TestRandom random { 99 };
        for (int block = 0; block < 3000; ++block)
        {
            if (block % 150 == 0)
            {
                // The note is 40 plus the top 5 bits of the state, so 40..71, and the velocity is
                // 30..119. The second part plays an octave lower plus block % 7. At blocks where
                // block % 600 is 300 it releases a note instead.
                const std::uint32_t state = random.next();
                const int note = 40 + static_cast<int> (state >> 27);
                const int velocity = 30 + static_cast<int> ((state >> 8) % 90);
                for (PolySynth* part : { &firstAlone.part, &firstPaired.part })
                    noteOn (*part, note, 0, velocity);
                for (PolySynth* part : { &secondAlone.part, &secondPaired.part })
                    (block % 600 == 300 ? noteOff (*part, note - 12, 0, 64) : noteOn (*part, note - 12 + block % 7, 0, velocity));
            }
            // Halfway between note-ons, the first part releases every note it could hold, so its
            // voices fall quiet through their release.
            if (block % 150 == 75)
                for (PolySynth* part : { &firstAlone.part, &firstPaired.part })
                    for (int note = 40; note < 72; ++note)
                        noteOff (*part, note, 0, 64);

            render (firstAlone.part);
            render (secondAlone.part);
            std::int16_t firstBlock[32];
            // renderPair writes the first part's 32 samples to firstBlock. The second part's
            // samples are read from its own part buffer.
            renderPair (firstPaired.part, firstBlock, secondPaired.part);

            for (int j = 0; j < 32; ++j)
            {
                ASSERT_EQ (firstBlock[j], firstAlone.memory.partBuffer[j]) << "block " << block;
                ASSERT_EQ (secondPaired.memory.partBuffer[j], secondAlone.memory.partBuffer[j]) << "block " << block;
            }
        }
    }
}
} // namespace
