/*
 * Checks the parameter layer, whose IDs take the form "part.byte". It covers which IDs each setup
 * creates, their names and ranges, and defaults taken from the staging bytes clamped into range.
 * It checks that a change stores the byte, marks the part dirty and rearms levelling except for
 * the level and mixer bytes, and that malformed IDs change nothing. Pushing bytes out to
 * parameters clamps the bytes on the way back, and levelling completion publishes byte 93.
 */
#include "PatchBytes.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wrapper_test::makeSetup;
using wrapper_test::WrapperWithParameters;

// The ranges give 12 + 40 + 14 + 2 + 7 + 24 = 99 Lead bytes, plus 14 mixer bytes, for 113 in all.
juce::StringArray leadParameterIDs()
{
    juce::StringArray ids;
    auto addRange = [&] (int first, int last) {
        for (int i = first; i <= last; ++i)
            ids.add ("0." + juce::String (i));
    };
    addRange (0, 11);
    addRange (16, 55);
    addRange (68, 81);
    addRange (86, 87);
    addRange (93, 99);
    addRange (104, 127);
    for (auto id : { "4.0", "4.1", "4.2", "4.3", "4.28", "4.29", "4.30", "4.31", "4.32", "4.36", "4.37", "4.39", "4.40", "4.45" })
        ids.add (id);
    return ids;
}

TEST (EngineParameters, TheProcessorSetupCreatesTheLeadBytesAndFourteenMixerBytes)
{
    WrapperWithParameters w;
    const auto& ids = w.source.getParameterIDs();

    EXPECT_EQ (ids.size(), 113);
    EXPECT_EQ (ids, leadParameterIDs());
    EXPECT_EQ (w.processor.getParameters().size(), 113);
    EXPECT_EQ (w.source.getAudioProcessorValueTreeState()->state.getType().toString(), "Vemtosynth");
}

TEST (EngineParameters, NamesAndRangesOfTheProcessorSetup)
{
    WrapperWithParameters w;
    struct Row
    {
        const char* id;
        const char* name;
        float min, max;
    };
    // In the single-part setup the part has no group name, which leaves the double space in the
    // mixer names.
    const Row rows[] = {
        { "0.0", "Synth Mode", 0, 3 },          { "0.1", "Octave", -2, 5 },
        { "0.77", "Filter Cutoff", 0, 255 },    { "0.93", "Level", -128, 127 },
        { "4.0", "Mix:  Level", 0, 255 },       { "4.1", "Mix:  Pan", -127, 127 },
        { "4.2", "Mix:  Reverb", 0, 255 },      { "4.3", "Mix:  Delay", 0, 255 },
        { "4.28", "Mix: Delay Time", 0, 72 },   { "4.29", "Mix: Delay Low Cut", 0, 200 },
        { "4.30", "Mix: Delay Lowpass", 0, 255 }, { "4.31", "Mix: Delay Feedback", 0, 255 },
        { "4.32", "Mix: Delay Tempo Sync", 0, 9 }, { "4.36", "Mix: Delay Return Level", 0, 255 },
        { "4.37", "Mix: Reverb Mode", 0, 1 },   { "4.39", "Mix: Reverb Time", 0, 255 },
        { "4.40", "Mix: Reverb Damping", 0, 255 }, { "4.45", "Mix: Reverb Return Level", 0, 255 },
    };
    for (const auto& row : rows)
    {
        auto& p = w.parameter (row.id);
        EXPECT_EQ (p.getName (100), row.name) << row.id;
        EXPECT_EQ (p.getNormalisableRange().start, row.min) << row.id;
        EXPECT_EQ (p.getNormalisableRange().end, row.max) << row.id;
        EXPECT_EQ (p.getNormalisableRange().interval, 1.0f) << row.id;
    }
}

TEST (EngineParameters, DefaultsComeFromTheStagingBytesClampedIntoRange)
{
    WrapperWithParameters w;
    auto plainDefault = [&] (const char* id) {
        auto& p = w.parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    };
    EXPECT_EQ (plainDefault ("0.1"), 0.0f);
    EXPECT_EQ (plainDefault ("0.77"), static_cast<float> (defaultSynthPatchBytes[77]));
    EXPECT_EQ (plainDefault ("0.93"), static_cast<float> (static_cast<std::int8_t> (defaultSynthPatchBytes[93])));
    // The range is 0..72, so the out-of-range default byte of 100 is clamped to 72 for the
    // parameter only.
    EXPECT_EQ (plainDefault ("4.28"), 72.0f);                    // default byte 100 lies above the range
    EXPECT_EQ (w.source.getPatch (4)[28], defaultMixPatchBytes[28]); // and stays 100 in the record
}

TEST (EngineParameters, GroupNamesAppearOnlyWithSeveralParts)
{
    WrapperWithParameters two (makeSetup (true, true));
    EXPECT_EQ (two.parameter ("0.0").getName (100), "Lead: Synth Mode");
    EXPECT_EQ (two.parameter ("1.0").getName (100), "Chords: Synth Mode");
    EXPECT_EQ (two.parameter ("4.0").getName (100), "Mix: Lead Level");
    EXPECT_EQ (two.parameter ("4.8").getName (100), "Mix: Chords Level");
    // Twice the Lead's 99 bytes, 4 mixer bytes for each of the two parts, and the ten delay and
    // reverb bytes, as in the single-part 14 = 4 + 10.
    EXPECT_EQ (two.source.getParameterIDs().size(), 99 * 2 + 4 * 2 + 10);

    WrapperWithParameters drumsOnly (makeSetup (false, false, false, true));
    EXPECT_EQ (drumsOnly.parameter ("3.2").getName (100), "drum 1 Snap Level");
    EXPECT_EQ (drumsOnly.parameter ("3.21").getName (100), "drum 2 Velocity-Level");
    EXPECT_EQ (drumsOnly.parameter ("3.140").getName (100), "drum 1 pitch");
    EXPECT_EQ (drumsOnly.parameter ("3.229").getName (100), "shaker MIDI note");
    EXPECT_EQ (drumsOnly.parameter ("3.238").getName (100), "shaker priority");
    EXPECT_EQ (drumsOnly.parameter ("4.24").getName (100), "Mix:  Level");
    // A setup without the Lead creates no Lead mixer parameter.
    EXPECT_EQ (drumsOnly.source.getAudioProcessorValueTreeState()->getParameter ("4.0"), nullptr);

    WrapperWithParameters full (makeSetup (true, false, false, true, true));
    EXPECT_EQ (full.parameter ("3.145").getName (100), "Drums: cymbal 1 Cymbal Mode");
    EXPECT_EQ (full.parameter ("4.16").getName (100), "Mix:  Level"); // a part without a group: empty name
    EXPECT_EQ (full.parameter ("4.25").getName (100), "Mix: Drums Reverb Level");
}

TEST (EngineParameters, ReservedBytesHaveNoParameter)
{
    WrapperWithParameters w;
    for (int i : { 12, 15, 56, 67, 82, 85, 88, 92, 100, 103 })
        EXPECT_EQ (w.source.getAudioProcessorValueTreeState()->getParameter ("0." + juce::String (i)), nullptr) << i;
}

TEST (EngineParameters, ParameterChangesStoreBytesMarkPartsAndReArmLevelling)
{
    struct Case
    {
        const char* id;
        float value;
        int part, byte;
        std::uint8_t stored;
        std::uint16_t dirty;
        bool reArmsLevelling;
    };
    // Negative values are stored in two's complement, so -2 becomes 0xfe and -12 becomes 0xf4; the
    // level and mixer bytes do not rearm levelling.
    const Case cases[] = {
        { "0.1", -2.0f, 0, 1, 0xfe, 0b00001, true },
        { "0.93", -12.0f, 0, 93, 0xf4, 0b00001, false },
        { "0.77", 200.0f, 0, 77, 200, 0b00001, true },
        { "0.104", 7.0f, 0, 104, 7, 0b00001, true },
        { "4.0", 17.0f, 4, 0, 17, 0b10000, false },
        { "4.45", 255.0f, 4, 45, 255, 0b10000, false },
    };

    for (const auto& c : cases)
    {
        WrapperWithParameters w;
        w.source.startAutoLevel (0);
        w.source.applyDirtyPatches(); // take the construction's dirty bits
        const int requests = w.source.getAutoLevelRequestCount();

        w.setParameter (c.id, c.value);

        EXPECT_EQ (w.source.getPatch (c.part)[c.byte], c.stored) << c.id;
        EXPECT_EQ (w.source.getDirtyParts(), c.dirty) << c.id;
        EXPECT_EQ (w.source.getAutoLevelRequestCount() - requests, c.reArmsLevelling ? 1 : 0) << c.id;
    }
}

TEST (EngineParameters, MalformedIdentifiersChangeNothing)
{
    WrapperWithParameters w;
    w.source.applyDirtyPatches();
    const auto before = w.source.getPatch (0)[1];
    // Covers an empty ID, a missing or non-numeric byte, trailing characters, a bad part or
    // separator, part 5, bytes past the last, leading zeros and negative numbers.
    for (const char* id : { "", "0", "0.", "0.x", "0.1x", "a.1", "0,1", "5.0", "0.128", "4.52", "0.00001", "-1.1", "0.-1" })
    {
        // Calls the listener directly with IDs for which no parameter exists.
        w.source.parameterChanged (id, 3.0f);
        EXPECT_EQ (w.source.getDirtyParts(), 0) << id;
    }
    EXPECT_EQ (w.source.getPatch (0)[1], before);
}

TEST (EngineParameters, PushingBytesMovesParametersAndClampsTheBytesOnTheWayBack)
{
    WrapperWithParameters w;
    auto* lead = w.source.getPatch (0);
    storePatchByte (lead[77], 42);
    storePatchByte (lead[0], 9); // synth mode: range 0..3
    // Pushes the staging bytes to the parameters; the mode byte 9 is clamped to 3 and written back
    // into the record.
    w.source.syncSynthPatchParameters();

    EXPECT_EQ (w.parameter ("0.77").convertFrom0to1 (w.parameter ("0.77").getValue()), 42.0f);
    EXPECT_EQ (w.parameter ("0.0").convertFrom0to1 (w.parameter ("0.0").getValue()), 3.0f);
    EXPECT_EQ (lead[0], 3);

    // Pushing to an identifier that was never created changes nothing.
    w.source.setParameterFromPatchByte (1, 77, 0, lead + 77);
}

TEST (EngineParameters, LevellingCompletionPublishesByte93ToItsParameter)
{
    WrapperWithParameters w;
    w.source.startAutoLevel (0);
    w.source.applyDirtyPatches();
    const int requests = w.source.getAutoLevelRequestCount();

    storePatchByte (w.source.getPatch (0)[93], static_cast<std::uint8_t> (-40));
    // Completion publishes byte 93 and marks part 0, without counting as an edit that would
    // request another measurement.
    w.source.autoLevelFinished (0);

    EXPECT_EQ (w.parameter ("0.93").convertFrom0to1 (w.parameter ("0.93").getValue()), -40.0f);
    EXPECT_EQ (w.source.getDirtyParts(), 0b00001);
    EXPECT_EQ (w.source.getAutoLevelRequestCount(), requests);
}

TEST (EngineParameters, ParameterIdentifiers)
{
    EXPECT_EQ (EngineAudioSource::makeParameterID (0, 77), "0.77");
    EXPECT_EQ (EngineAudioSource::makeParameterID (4, 0), "4.0");
    EXPECT_EQ (EngineAudioSource::makeParameterID (3, 238), "3.238");

    // A source built without a processor setup has no value tree and no parameter IDs.
    EngineAudioSource plain;
    EXPECT_EQ (plain.getAudioProcessorValueTreeState(), nullptr);
    EXPECT_TRUE (plain.getParameterIDs().isEmpty());
}
} // namespace
