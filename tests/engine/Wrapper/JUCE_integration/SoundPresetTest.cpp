/*
 * Tests EngineAudioSource's preset trees. writePatchValueTree gives a SoundPreset node with a name
 * and a SynthPatch child, whose attributes carry the bytes and whose last child is Compatibility.
 * readPatchValueTree parses and clamps that text into a part's staging record, sets the part's
 * dirty bit and moves its parameters. checkCompatibility accepts or refuses a node by its version
 * and voice counts. The error callback reports invalid patches and refused reads, and a refused
 * read changes nothing.
 */
#include "PatchBytes.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using wrapper_test::WrapperWithParameters;

// Builds a node of the given type whose only child is a Compatibility node holding the given text
// attributes.
juce::ValueTree compatibleNode (const char* type, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    juce::ValueTree node (type), compatibility ("Compatibility");
    for (const auto& [name, value] : attributes)
        compatibility.setProperty (name, value, nullptr);
    node.appendChild (compatibility, nullptr);
    return node;
}

// Wraps a SynthPatch node in a named SoundPreset root, the shape readPatchValueTree expects.
juce::ValueTree presetWith (juce::ValueTree synthPatch, const juce::String& name = "Test")
{
    juce::ValueTree preset ("SoundPreset");
    preset.setProperty ("name", name, nullptr);
    preset.appendChild (synthPatch, nullptr);
    return preset;
}

// Writes straight into the part's staging record, bypassing parameters; value is the signed number
// that encodePatchByte turns into a byte.
void setStagingByte (EngineAudioSource& source, int part, int index, int value)
{
    storePatchByte (source.getPatch (part)[index], encodePatchByte (value));
}

TEST (SoundPreset, DefaultPatchRoundTripsThroughXmlByteForByte)
{
    WrapperWithParameters w;
    const auto tree = w.source.writePatchValueTree (0);

    EXPECT_TRUE (tree.hasType ("SoundPreset"));
    EXPECT_TRUE (tree.hasProperty ("name")); // written even when empty
    const auto synthPatch = tree.getChild (0);
    ASSERT_TRUE (synthPatch.hasType ("SynthPatch"));
    // The default patch writes 99 attributes on SynthPatch.
    EXPECT_EQ (synthPatch.getNumProperties(), 99);
    EXPECT_EQ (synthPatch.getChild (synthPatch.getNumChildren() - 1).getType().toString(), "Compatibility");
    EXPECT_EQ (synthPatch.getChildWithName ("Compatibility").getProperty ("audioEngineMajor").toString(), "1");
    EXPECT_EQ (synthPatch.getChildWithName ("Compatibility").getProperty ("audioEngineMinor").toString(), "0");
    EXPECT_EQ (synthPatch.getChildWithName ("Compatibility").getProperty ("samplePlayback").toString(), "0");

    // Through XML text, as the preset files carry it, into another part.
    const auto xml = tree.createXml();
    // Goes through XML text and back, as a file on disk would, and then reads the result into part
    // 2.
    const auto reread = juce::ValueTree::fromXml (*juce::parseXML (xml->toString()));
    ASSERT_TRUE (w.source.readPatchValueTree (2, reread));
    EXPECT_EQ (std::memcmp (w.source.getPatch (2), defaultSynthPatchBytes, synthPatchSize), 0);
    EXPECT_TRUE (w.errors.isEmpty());
}

TEST (SoundPreset, MinorVersionFollowsTheFeaturesUsed)
{
    struct Case
    {
        int synthMode, envSelect, lfoMode, resonanceEnv, minor;
    };
    // Fields are synthMode, envSelect, lfoMode, resonanceEnv and the expected minor. The highest
    // minor that any feature calls for wins: synthMode 1 alone gives 4, lfoMode 1 alone gives 3,
    // and { 1, 7, 1, 0 } gives 8 because envSelect 7 needs 8.
    const Case cases[] = {
        { 0, 0, 0, 0, 0 }, { 1, 0, 0, 0, 4 }, { 3, 0, 1, 0, 4 }, { 0, 2, 0, 0, 8 },
        { 1, 7, 1, 0, 8 }, { 0, 0, 1, 0, 3 }, { 0, 0, 0, -5, 8 },
    };
    for (const auto& c : cases)
    {
        EngineAudioSource source;
        setStagingByte (source, 0, SynthPatchByte::synthMode, c.synthMode);
        setStagingByte (source, 0, SynthPatchByte::envSelect, c.envSelect);
        setStagingByte (source, 0, SynthPatchByte::lfoMode, c.lfoMode);
        setStagingByte (source, 0, SynthPatchByte::filterResonanceEnv, c.resonanceEnv);

        const auto compatibility = source.writePatchValueTree (0).getChild (0).getChildWithName ("Compatibility");
        EXPECT_EQ (compatibility.getProperty ("audioEngineMajor").toString(), "1");
        EXPECT_EQ (compatibility.getProperty ("audioEngineMinor").toString(), juce::String (c.minor))
            << c.synthMode << " " << c.envSelect << " " << c.lfoMode << " " << c.resonanceEnv;
    }
}

TEST (SoundPreset, InvalidPatchIsReportedAndStillWrittenAs255)
{
    // Each pair puts one byte of part 1 out of what validation accepts.
    for (auto [index, value] : { std::pair { 12, 1 }, std::pair { 1, 6 }, std::pair { 2, 0 } })
    {
        WrapperWithParameters w;
        setStagingByte (w.source, 1, index, value);
        const auto tree = w.source.writePatchValueTree (1);
        const auto compatibility = tree.getChild (0).getChildWithName ("Compatibility");

        // The patch is still written, but it is reported once and stamped 255.255, which
        // checkCompatibility refuses.
        EXPECT_EQ (w.errors, juce::StringArray ("part1 patch is invalid")) << index;
        EXPECT_EQ (compatibility.getProperty ("audioEngineMajor").toString(), "255");
        EXPECT_EQ (compatibility.getProperty ("audioEngineMinor").toString(), "255");
        EXPECT_FALSE (EngineAudioSource::checkCompatibility (tree.getChild (0))); // refused by every reader
    }
}

TEST (SoundPreset, CompatibilityTable)
{
    struct Case
    {
        juce::ValueTree node;
        bool accepted;
    };
    // A node without Compatibility is accepted. With major 1, minor 11 passes and 12 fails. Major
    // 0 passes at any minor, and major 2 or a number too large to parse fails. samplePlayback 1
    // fails. Kits allow at most 5 drums, 3 cymbals and 1 shaker.
    const Case cases[] = {
        { juce::ValueTree ("SynthPatch"), true }, // no Compatibility: counts as older
        { compatibleNode ("SynthPatch", { { "audioEngineMajor", "1" }, { "audioEngineMinor", "11" } }), true },
        { compatibleNode ("SynthPatch", { { "audioEngineMajor", "1" }, { "audioEngineMinor", "12" } }), false },
        { compatibleNode ("SynthPatch", { { "audioEngineMajor", "0" }, { "audioEngineMinor", "99" } }), true },
        { compatibleNode ("SynthPatch", { { "audioEngineMajor", "2" }, { "audioEngineMinor", "0" } }), false },
        { compatibleNode ("SynthPatch", { { "audioEngineMajor", "99999999999" } }), false },
        { compatibleNode ("SynthPatch", { { "samplePlayback", "1" } }), false },
        { compatibleNode ("SynthPatch", { { "samplePlayback", "0" }, { "audioEngineMajor", "1" } }), true },
        { compatibleNode ("KitPatch", { { "numDrums", "5" }, { "numCymbals", "3" }, { "numShakers", "1" } }), true },
        { compatibleNode ("KitPatch", { { "numDrums", "6" } }), false },
        { compatibleNode ("KitPatch", { { "numCymbals", "4" } }), false },
        { compatibleNode ("KitPatch", { { "numShakers", "2" } }), false },
        { compatibleNode ("SynthPatch", { { "numDrums", "9" } }), true }, // voice counts matter for kits only
    };
    int row = 0;
    for (const auto& c : cases)
        EXPECT_EQ (EngineAudioSource::checkCompatibility (c.node), c.accepted) << "row " << row++;
}

TEST (SoundPreset, RefusedTreesReportExactlyAndChangeNothing)
{
    struct Case
    {
        int part;
        juce::ValueTree tree;
        const char* error; // empty: nothing reported
    };
    // A wrong root or an invalid tree is refused silently. A SoundPreset without SynthPatch, or
    // with minor 12, is refused and reported. Parts 3 and -1 take no synth preset.
    const Case cases[] = {
        { 0, juce::ValueTree ("PresetEntry"), "" },
        { 0, juce::ValueTree(), "" },
        { 0, juce::ValueTree ("SoundPreset"), "part0: ValueTree does not contain valid SynthPatch" },
        { 1, presetWith (compatibleNode ("SynthPatch", { { "audioEngineMinor", "12" }, { "audioEngineMajor", "1" } })),
          "part1: SynthPatch not compatible" },
        { 3, presetWith (juce::ValueTree ("SynthPatch")), "" },
        { -1, presetWith (juce::ValueTree ("SynthPatch")), "" },
    };

    for (const auto& c : cases)
    {
        WrapperWithParameters w;
        // Clears the dirty bits first, so the check that the mask is 0 shows a refused read marks
        // nothing.
        w.source.applyDirtyPatches();
        // Snapshots the XML of all three synth parts, so any change a refused read made would
        // show.
        auto allParts = [&] {
            juce::String text;
            for (int part = 0; part < 3; ++part)
                text << w.source.writePatchValueTree (part).createXml()->toString();
            return text;
        };
        const auto before = allParts();

        EXPECT_FALSE (w.source.readPatchValueTree (c.part, c.tree)) << c.error;
        EXPECT_EQ (w.errors, juce::String (c.error).isEmpty() ? juce::StringArray() : juce::StringArray (c.error));
        EXPECT_EQ (w.source.getDirtyParts(), 0);
        EXPECT_EQ (allParts(), before);
    }
}

TEST (SoundPreset, ReaderParsesDecimalTextAndClampsIntoRange)
{
    struct Case
    {
        const char* attribute;
        const char* text; // null: attribute missing
        int index;
        std::uint8_t byte;
    };
    // Text is read as a decimal integer, kept to its low 8 bits, taken as signed, then clamped to
    // the byte's range. "300" becomes 300 - 256 = 44, which is a valid cutoff but is clamped to 3
    // as a synthMode. "255" becomes -1, and "-5" is clamped to -2, stored as 0xfe. Leading spaces
    // and a plus sign are accepted, trailing text is ignored, and unreadable or missing text gives
    // 0.
    const Case cases[] = {
        { "octave", "255", SynthPatchByte::octave, 0xff },
        { "octave", "-1", SynthPatchByte::octave, 0xff },
        { "octave", "-5", SynthPatchByte::octave, 0xfe },     // clamped to -2
        { "filterCutoff", "300", SynthPatchByte::filterCutoff, 44 },
        { "filterCutoff", "  +12abc", SynthPatchByte::filterCutoff, 12 },
        { "filterCutoff", "abc", SynthPatchByte::filterCutoff, 0 },
        { "filterCutoff", nullptr, SynthPatchByte::filterCutoff, 0 },
        { "synthMode", "300", SynthPatchByte::synthMode, 3 },  // 44, then clamped to 3
        { "osc1Multiplier", "0", 2, 1 },                     // clamped up to the minimum
        { "modSource1_1Destination", "200", 104, 14 },
    };

    for (const auto& c : cases)
    {
        WrapperWithParameters w;
        auto synthPatch = w.source.writePatchValueTree (0).getChild (0).createCopy();
        if (c.text == nullptr)
            synthPatch.removeProperty (c.attribute, nullptr);
        else
            synthPatch.setProperty (c.attribute, c.text, nullptr);

        ASSERT_TRUE (w.source.readPatchValueTree (0, presetWith (synthPatch)));
        EXPECT_EQ (w.source.getPatch (0)[c.index], c.byte) << c.attribute << " " << (c.text ? c.text : "(missing)");

        int major = 0, minor = 0;
        // Whatever the text was, the clamped record always passes validation.
        EXPECT_TRUE (EngineAudioSource::validateSynthPatch (w.source.getPatch (0), major, minor));
    }
}

TEST (SoundPreset, ASuccessfulReadStagesNameDirtyBitAndParameters)
{
    WrapperWithParameters w;
    w.source.startAutoLevel (0);
    w.source.applyDirtyPatches();

    auto synthPatch = w.source.writePatchValueTree (0).getChild (0).createCopy();
    synthPatch.setProperty ("filterCutoff", "17", nullptr);
    synthPatch.setProperty ("octave", "-1", nullptr);
    // Attributes the reader does not know are dropped: 330 shows "mode" is not written back.
    synthPatch.setProperty ("mode", "mono", nullptr); // file-layer attributes are ignored
    // Byte 12 is reserved; the read leaves its staged value as it is (checked at 321).
    setStagingByte (w.source, 0, 12, 1);                // a reserved byte keeps its value

    ASSERT_TRUE (w.source.readPatchValueTree (0, presetWith (synthPatch, "Glass Bell")));

    EXPECT_EQ (w.source.getPatch (0)[12], 1);
    EXPECT_EQ (w.source.getDirtyParts(), 0b00001);
    // Parameter IDs are part.byte: 0.77 is part 0's byte 77, the filterCutoff set to 17, and 0.1
    // is the octave set to -1.
    EXPECT_EQ (w.parameter ("0.77").convertFrom0to1 (w.parameter ("0.77").getValue()), 17.0f);
    EXPECT_EQ (w.parameter ("0.1").convertFrom0to1 (w.parameter ("0.1").getValue()), -1.0f);

    // Clears the reserved byte again; left at 1, it would make the write invalid and stamp it 255.
    setStagingByte (w.source, 0, 12, 0);
    const auto written = w.source.writePatchValueTree (0);
    EXPECT_EQ (written.getProperty ("name").toString(), "Glass Bell");
    // The writer emits the unsigned byte, so octave -1 comes out as "255", which the reader
    // accepts back as -1.
    EXPECT_EQ (written.getChild (0).getProperty ("octave").toString(), "255");
    EXPECT_FALSE (written.getChild (0).hasProperty ("mode"));
    EXPECT_EQ (w.source.writePatchValueTree (1).getProperty ("name").toString(), ""); // never read
    // Part 3 is not a synth part, so it writes no tree.
    EXPECT_FALSE (w.source.writePatchValueTree (3).isValid());
}
} // namespace
