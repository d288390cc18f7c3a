/*
 * Tests the engine's MIDI byte parser. Each table case feeds one byte stream to one part of a
 * freshly built rig and checks several results: the byte count `parseMIDI` reports as consumed,
 * that part's running status, the notes left held on the mono part, and an optional extra check.
 * The separate tests cover the rest: all-notes-off reaching every part, running status kept per
 * part between calls, controller slot assignment, bend ranges, and the message lengths
 * `parseMIDIMessage` reports.
 */
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Copies the first `stackCount` entries of the mono part's note stack in stored order, so a case's
// `monoNotes` must list notes in the order they were pressed.
std::vector<std::uint8_t> heldMonoNotes (const AudioEngine& engine)
{
    const MonoSynth& mono = engine.monoPart;
    return { mono.stackNote, mono.stackNote + mono.stackCount };
}

struct MidiCase
{
    std::string name;
    int part;
    std::vector<std::uint8_t> bytes;
    // Expected return of `parseMIDI`: an incomplete message at the end is not counted. For example
    // { 0x90, 60 } gives 0 and { 0x90, 60, 100, 0x90, 62 } gives 3, so a caller resends the tail.
    int consumed;
    std::uint8_t runningStatus;                       // of `part` afterwards (parts 0-3)
    std::vector<std::uint8_t> monoNotes;              // notes held on part 2 afterwards
    // Optional; nullptr means the case checks nothing beyond the common fields.
    std::function<void (const AudioEngine&)> check = nullptr;
};

// Lets gtest print a failing parameter by its case name instead of dumping the struct.
void PrintTo (const MidiCase& c, std::ostream* os)
{
    *os << c.name;
}

class MidiStream : public ::testing::TestWithParam<MidiCase>
{
};

TEST_P (MidiStream, consumesAndChangesState)
{
    const auto& c = GetParam();
    auto t = makeEngineRig();
    EXPECT_EQ (parseMIDI (t->engine, c.part, c.bytes.data(), static_cast<int> (c.bytes.size())), c.consumed);
    // Two cases use parts 7 and -1, and `runningStatus` has no entry for those, so their status is
    // not read.
    if (c.part >= 0 && c.part < 4)
    {
        EXPECT_EQ (t->engine.runningStatus[c.part], c.runningStatus);
    }
    EXPECT_EQ (heldMonoNotes (t->engine), c.monoNotes);
    if (c.check)
        c.check (t->engine);
}

// The expected values encode these rules. Velocity 0 under running status releases the note.
// Real-time bytes (0xf8 to 0xff) may sit inside a message without breaking it or becoming the
// status. A new status byte drops the unfinished message before it, so 62 is never played. Data
// after 0xf0 ... 0xf7 is skipped and plays nothing. A held sustain (controller 64 at 127) keeps a
// released note until controller 64 goes to 0.
const MidiCase midiCases[] = {
    { "noteOnThenRunningStatusVelocity0", 2, { 0x90, 60, 100, 60, 0 }, 5, 0x90, {} },
    { "runningStatusChord", 2, { 0x90, 60, 100, 64, 100, 67, 100 }, 7, 0x90, { 60, 64, 67 } },
    { "noteOff", 2, { 0x90, 60, 100, 0x80, 60, 64 }, 6, 0x80, {} },
    { "lonePartialAtTheEnd", 2, { 0x90, 60 }, 0, 0x90, {} },
    { "partialAfterACompleteMessage", 2, { 0x90, 60, 100, 0x90, 62 }, 3, 0x90, { 60 } },
    { "partialRunningStatusAtTheEnd", 2, { 0x90, 60, 100, 62 }, 3, 0x90, { 60 } },
    { "realTimeInsideAMessage", 2, { 0x90, 0xf8, 60, 0xfe, 100, 0xfa, 62, 0xff, 100 }, 9, 0x90, { 60, 62 } },
    { "realTimeBetweenNoteOnAndRunningStatusOff", 2, { 0x90, 60, 100, 0xf8, 60, 0, 0xfc }, 7, 0x90, {} },
    { "realTimeOnlyAtStartKeepsNoStatus", 2, { 0xf8, 60, 100 }, 3, 0x00, {} },
    { "statusByteCutsAMessageShort", 2, { 0x90, 60, 100, 0x90, 62, 0x80, 60, 0 }, 8, 0x80, {} },
    { "strayDataWithoutStatus", 2, { 60, 100, 62 }, 3, 0x00, {} },
    { "sysExDataIsSkipped", 2, { 0x90, 60, 100, 0xf0, 0x7e, 62, 100, 0xf7, 64, 100 }, 10, 0xf7, { 60 } },
    { "programChangeLeavesNotes", 2, { 0x90, 60, 100, 0xc0, 5, 6 }, 6, 0xc0, { 60 } },
    { "sustainHoldsAReleasedNote", 2, { 0xb0, 64, 127, 0x90, 60, 100, 0x80, 60, 0 }, 9, 0x80, { 60 } },
    { "sustainUpReleasesIt", 2, { 0xb0, 64, 127, 0x90, 60, 100, 0x80, 60, 0, 0xb0, 64, 0 }, 12, 0xb0, {} },
    { "partOutOfRangeIsIgnored", 7, { 0x90, 60, 100 }, 3, 0, {} },
    { "negativePartIsIgnored", -1, { 0x90, 60, 100 }, 3, 0, {} },
    { "ccAOnChannel5", 0, { 0xb5, 74, 80, 1, 32, 113, 7 }, 7, 0xb5, {},
      [] (const AudioEngine& e) {
          // Running status 0xb5 carries over the pairs (1, 32) and (113, 7). Each controller lands
          // in its slot row, 0 to 2, in the column for channel 5.
          EXPECT_EQ (e.polyParts[0].channelState.cc[0][5], 80);
          EXPECT_EQ (e.polyParts[0].channelState.cc[1][5], 32);
          EXPECT_EQ (e.polyParts[0].channelState.cc[2][5], 7);
      } },
    { "sendControllersOnlyOnChannel1", 0, { 0xb4, 91, 100, 92, 100, 0xb0, 91, 64, 0xb1, 92, 9 }, 11, 0xb1, {},
      [] (const AudioEngine& e) {
          // The 0xb4 messages and controller 92 on 0xb1 are not on channel 1, so they are expected
          // to leave no value. Only controller 91 at 64 on 0xb0 is stored.
          EXPECT_EQ (e.sendControllerValues[0][0], 64);
          EXPECT_EQ (e.sendControllerValues[0][1], 0);
          // The first send gain, from a value of 64, must exceed 3014. The second, whose
          // controller stayed at 0, is expected at exactly 1916.
          EXPECT_GT (e.partSendGains[0][0], 3014);
          EXPECT_EQ (e.partSendGains[0][1], 1916);
      } },
    { "sendControllersNotOnTheKit", 3, { 0xb0, 91, 100 }, 3, 0xb0, {},
      [] (const AudioEngine& e) {
          // Part 3 is expected to store no send controller value in any part's entry.
          for (const auto& part : e.sendControllerValues)
              EXPECT_EQ (part[0], 0);
      } },
    { "pitchBendAndPressure", 0, { 0xe3, 0x00, 0x50, 0xd3, 99, 0xa3, 60, 17 }, 8, 0xa3, {},
      [] (const AudioEngine& e) {
          // The bend value is built from the MSB 0x50 times 128 plus the LSB 0, stored at channel
          // 3. The later polyphonic pressure of 17 is what is expected to remain, not the channel
          // pressure of 99.
          EXPECT_EQ (e.polyParts[0].channelState.bend[3], 0x50 * 128);
          EXPECT_EQ (e.polyParts[0].channelState.pressure[3], 17);
      } },
    { "pitchBendOnTheKitDoesNothing", 3, { 0xe0, 0x7f, 0x7f }, 3, 0xe0, {} },
};

// The name generator uses each case's name, so names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P (Streams, MidiStream, ::testing::ValuesIn (midiCases),
                          [] (const auto& info) { return info.param.name; });

TEST (EngineMidi, allNotesOffFromAnyPartSilencesEveryPart)
{
    auto t = makeEngineRig();
    t->midi (0, { 0x90, 60, 100 });
    t->midi (1, { 0x90, 64, 100 });
    t->midi (2, { 0x90, 36, 100 });
    // Uses the kit patch's first trigger note so that kit slot 0 is taken by channel 0, which the
    // next assertion confirms.
    t->midi (3, { 0x90, t->kitPatch.midiNote[0], 100 });
    ASSERT_NE (t->engine.polyParts[1].note[0], noNote);
    ASSERT_EQ (t->engine.drumKit.slotChannel[0], 0);

    // Controller 123 sent on channel 6 of part 0 only. Every poly note must return to `noNote`,
    // the mono stack must empty and kit slot 0 must go back to 255.
    EXPECT_EQ (t->midi (0, { 0xb5, 123, 0 }), 3);
    for (const auto& part : t->engine.polyParts)
        for (auto note : part.note)
            EXPECT_EQ (note, noNote);
    EXPECT_EQ (t->engine.monoPart.stackCount, 0);
    EXPECT_EQ (t->engine.drumKit.slotChannel[0], 255);
}

TEST (EngineMidi, runningStatusIsKeptPerPartAcrossCalls)
{
    auto t = makeEngineRig();
    EXPECT_EQ (t->midi (2, { 0x90, 40, 100 }), 3);
    // A message on part 1 in between must not disturb part 2's running status.
    EXPECT_EQ (t->midi (1, { 0xb0, 74, 10 }), 3);
    EXPECT_EQ (t->midi (2, { 43, 100 }), 2); // still note on for part 2
    EXPECT_EQ (heldMonoNotes (t->engine), (std::vector<std::uint8_t> { 40, 43 }));

    // A message split across two calls: the caller sends the unconsumed tail again.
    const std::uint8_t first[] = { 0x80, 43 };
    // A status plus one data byte is incomplete, so nothing is consumed and the caller sends it
    // again with the velocity.
    EXPECT_EQ (parseMIDI (t->engine, 2, first, 2), 0);
    const std::uint8_t again[] = { 0x80, 43, 0 };
    EXPECT_EQ (parseMIDI (t->engine, 2, again, 3), 3);
    EXPECT_EQ (heldMonoNotes (t->engine), (std::vector<std::uint8_t> { 40 }));
}

TEST (EngineMidi, ccAssignmentsAndMessageLengths)
{
    auto t = makeEngineRig();
    AudioEngine& e = t->engine;
    EXPECT_EQ (getCCAssignment (e, 2, 4), 91);
    setCCAssignment (e, 0, 0, 20);
    EXPECT_EQ (getCCAssignment (e, 0, 0), 20);
    // Part 4 and slot 6 are out of range. These calls are expected to change nothing, and reading
    // part 4 gives 0.
    setCCAssignment (e, 4, 0, 20);
    setCCAssignment (e, 0, 6, 20);
    EXPECT_EQ (getCCAssignment (e, 4, 0), 0);
    // Controller 20, now assigned to slot 0, stores 55 in the column for channel 2.
    t->midi (0, { 0xb2, 20, 55 });
    EXPECT_EQ (e.polyParts[0].channelState.cc[0][2], 55);

    // Master range 12 on part 2 lands at channel index 0. Member range 24 on part 1 lands at index
    // 15, while that part's index 0 keeps 2.
    setMasterPitchBendRange (e, 2, 12);
    setMemberPitchBendRange (e, 1, 24);
    setMasterPitchBendRange (e, 3, 1);
    EXPECT_EQ (e.monoPart.channelState.bendRange[0], 12);
    EXPECT_EQ (e.polyParts[1].channelState.bendRange[15], 24);
    EXPECT_EQ (e.polyParts[1].channelState.bendRange[0], 2);

    const std::uint8_t data[2] = { 60, 100 };
    struct
    {
        std::uint8_t status;
        int available, length;
    } const lengths[] = { { 0x80, 2, 3 }, { 0x90, 1, 3 }, { 0xb0, 0, 3 }, { 0xc0, 1, 2 },
                          { 0xd0, 1, 2 }, { 0xe0, 2, 3 }, { 0xf0, 2, 1 }, { 0xf8, 0, 1 } };
    // The expected return is the full message length fixed by the status kind: 3 for note,
    // controller and bend, 2 for program change and channel pressure, 1 for 0xf0 and 0xf8. This
    // holds even when fewer data bytes are available.
    for (const auto& l : lengths)
        EXPECT_EQ (parseMIDIMessage (e, 3, l.status, data, l.available), l.length) << int (l.status);
}
} // namespace
