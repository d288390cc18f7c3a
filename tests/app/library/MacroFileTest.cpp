// Macro documents: the macro table and the Lead sound, written and read back.

#include "DocumentFiles.h"
#include "LibraryTestSupport.h"
#include "MacroFile.h"
#include "PresetFile.h"

#include <gtest/gtest.h>

namespace
{
using namespace vemto;
using namespace library_test;

MacroSlotTable threeNamedSlots()
{
    MacroSlotTable slots;
    slots[0].name = "Bright";
    slots[0].index = 7;
    slots[0].vfx = 3;
    slots[0].defaultValue = 42.5f;
    slots[0].param = { "12", "", "-1", "77" };
    slots[0].weight = { 0.5f, 9.0f, 9.0f, -1.25f };

    slots[2].name = "Wide";
    slots[2].index = 1;
    slots[2].param[0] = "3";
    slots[2].weight[0] = 2.0f;

    slots[5].name = "Dark";
    slots[5].index = 9;
    slots[5].defaultValue = 100.0f;
    return slots;
}

juce::ValueTree macroParams (const juce::ValueTree& document) { return document.getChildWithName ("MacroParams"); }

// Root attribute order, child order and Parameter attribute order are all fixed. With no file to
// replace ({}), the sound comes before the macro table.
TEST (MacroFile, WritesNamedSlotsAndTheirDestinationsInOrder)
{
    // The document name "My Set" is stored as given; spaces are removed only when a file name is
    // formed from it.
    const auto document = makeMacroDocument (threeNamedSlots(), "My Set", distinctPatch(), false, {});

    // Joining the attribute names checks their order as well as their presence.
    EXPECT_EQ (attributeNames (document).joinIntoString (","), "name,VFXStyle");
    EXPECT_EQ (document["name"].toString(), "My Set");
    // "classic" is written even though the slot table sets no style.
    EXPECT_EQ (document["VFXStyle"].toString(), "classic");
    EXPECT_EQ (childTypes (document).joinIntoString (","), "SoundPreset,MacroParams");

    const auto params = macroParams (document);
    // Only named slots become Parameter children, packed with no gaps. Slots 0, 2 and 5 become
    // children 0, 1 and 2, and the empty slots in between leave no trace.
    ASSERT_EQ (params.getNumChildren(), 3);
    const char* const names[] = { "Bright", "Wide", "Dark" };
    const char* const indices[] = { "7", "1", "9" };
    for (int i = 0; i < 3; ++i)
    {
        const auto parameter = params.getChild (i);
        EXPECT_TRUE (parameter.hasType ("Parameter"));
        // Every Parameter gets all four attributes, even Dark, whose vfx was never set.
        EXPECT_EQ (attributeNames (parameter).joinIntoString (","), "name,vfx,index,defaultValue");
        EXPECT_EQ (parameter["name"].toString(), names[i]);
        EXPECT_EQ (parameter["index"].toString(), indices[i]);
    }

    const auto bright = params.getChild (0);
    EXPECT_EQ (bright["vfx"].toString(), "3");
    EXPECT_EQ (bright["defaultValue"].toString(), "42.5");
    // Bright's param "" and "-1" entries are dropped, so its second child is the table's fourth
    // entry ("77"), not its second. The 9.0 weights would show up if either leaked through.
    ASSERT_EQ (bright.getNumChildren(), 2);
    EXPECT_EQ (attributeNames (bright.getChild (0)).joinIntoString (","), "param,weight");
    EXPECT_EQ (bright.getChild (0)["param"].toString(), "12");
    EXPECT_EQ (bright.getChild (0)["weight"].toString(), "0.5");
    EXPECT_EQ (bright.getChild (1)["param"].toString(), "77");
    EXPECT_EQ (bright.getChild (1)["weight"].toString(), "-1.25");
    // A whole-number float such as 100.0f keeps its ".0" when written, while 42.5f is written as
    // "42.5".
    EXPECT_EQ (params.getChild (2)["defaultValue"].toString(), "100.0");
    EXPECT_EQ (params.getChild (2).getNumChildren(), 0);

    // An empty table with an empty name still produces a document, but one with no Parameter.
    EXPECT_EQ (macroParams (makeMacroDocument (MacroSlotTable(), "", distinctPatch(), false, {})).getNumChildren(), 0);
}

// In the SoundPreset, the name is empty and SynthPatch lists one attribute per non-reserved
// descriptor, in descriptor order, then "mode" last. The bass flag only changes "mode".
TEST (MacroFile, WritesTheLeadPatchAsUnsignedBytesWithItsMode)
{
    auto patch = distinctPatch();
    // The expected text "254" shows the byte is written unsigned: the encoded -2 is stored as 256
    // - 2.
    patch[SynthPatchByte::octave] = encodePatchByte (-2);
    // 200 is above the signed byte range, so the expected "200" also shows the bytes are not read
    // as signed.
    patch[SynthPatchByte::filterCutoff] = 200;

    for (const bool bass : { false, true })
    {
        const auto sound = makeMacroDocument (MacroSlotTable(), "m", patch, bass, {}).getChildWithName ("SoundPreset");
        EXPECT_EQ (attributeNames (sound).joinIntoString (","), "name");
        EXPECT_EQ (sound["name"].toString(), "");

        const auto synthPatch = sound.getChildWithName ("SynthPatch");
        // The test expects 99 patch attributes plus "mode".
        ASSERT_EQ (synthPatch.getNumProperties(), 100);
        // `attribute` counts only written attributes, because reserved descriptors take a byte
        // position but no attribute.
        int attribute = 0;
        for (int i = 0; i < synthPatchSize; ++i)
        {
            if (! isReserved (synthPatchDescriptors[i]))
            {
                EXPECT_EQ (synthPatch.getPropertyName (attribute++).toString(), synthPatchDescriptors[i].attributeName);
            }
        }
        EXPECT_EQ (synthPatch.getPropertyName (99).toString(), "mode");
        EXPECT_EQ (synthPatch["mode"].toString(), bass ? "Bass" : "Lead");
        EXPECT_EQ (synthPatch["octave"].toString(), "254");
        EXPECT_EQ (synthPatch["filterCutoff"].toString(), "200");
        // Comparing all synthPatchSize bytes means the read-back patch matches the written one at
        // every position, reserved ones included.
        EXPECT_EQ (std::memcmp (patchOf (sound).bytes, patch.bytes, synthPatchSize), 0);

        ASSERT_EQ (synthPatch.getNumChildren(), 1);
        const auto compatibility = synthPatch.getChild (0);
        EXPECT_TRUE (compatibility.hasType ("Compatibility"));
        EXPECT_EQ (attributeNames (compatibility).joinIntoString (","), "audioEngineMajor,audioEngineMinor,samplePlayback");
        // The three compatibility values are joined into one string, so a single check covers all
        // three in order.
        EXPECT_EQ (compatibility["audioEngineMajor"].toString() + compatibility["audioEngineMinor"].toString()
                       + compatibility["samplePlayback"].toString(),
                   "140");
        // The mode written into the sound must be the one isBassSound reports back.
        EXPECT_EQ (isBassSound (sound), bass);
    }
}

// When the file being replaced holds both MacroParams and SoundPreset, their order is kept. A file
// without SoundPreset, a missing file, unparsable XML and the null file all fall back to sound
// first.
TEST (MacroFile, KeepsTheChildOrderOfTheFileItReplaces)
{
    ScratchFolder scratch;
    const auto paramsFirst = scratch.write ("first.macro", "<PatchMacro><MacroParams/><SoundPreset/></PatchMacro>");
    const auto soundFirst = scratch.write ("second.macro", "<PatchMacro><SoundPreset/><MacroParams/></PatchMacro>");
    // This file has MacroParams but no SoundPreset, so there is no relative order to keep and the
    // default applies.
    const auto onlyParamsLater = scratch.write ("third.macro", "<PatchMacro><Other/><MacroParams/></PatchMacro>");

    const std::pair<juce::File, const char*> cases[] = {
        { paramsFirst, "MacroParams,SoundPreset" },
        { soundFirst, "SoundPreset,MacroParams" },
        { onlyParamsLater, "SoundPreset,MacroParams" },
        { scratch.get().getChildFile ("missing.macro"), "SoundPreset,MacroParams" },
        { scratch.write ("broken.macro", "<PatchMacro"), "SoundPreset,MacroParams" },
        { juce::File(), "SoundPreset,MacroParams" },
    };

    for (const auto& [current, order] : cases)
        EXPECT_EQ (childTypes (makeMacroDocument (threeNamedSlots(), "m", distinctPatch(), false, current)).joinIntoString (","), order)
            << current.getFileName();
}

// macroFileFor removes spaces and separators and keeps the name plus ".macro" within 63
// characters. It returns the null File when nothing remains, or when the cleaned name would start
// with ".".
TEST (MacroFile, SavedFileNamesStayInTheMacroFolder)
{
    const juce::File folder ("/data/Macros");
    const std::pair<juce::String, juce::String> named[] = {
        { "My Set", "MySet.macro" },
        { "a/b\\c", "abc.macro" },
        { juce::String::repeatedString ("x", 80), juce::String::repeatedString ("x", 57) + ".macro" },
    };
    for (const auto& [name, fileName] : named)
        EXPECT_EQ (macroFileFor (folder, name), folder.getChildFile (fileName)) << name;

    // Nothing left, or a hidden file the macro arrows would never show.
    for (auto* refused : { "", "   ", "/", "\\", "\xc3\xa9", "???", ".hidden", "../../evil", "\xc3\xa9.x" })
        EXPECT_EQ (macroFileFor (folder, juce::CharPointer_UTF8 (refused)), juce::File()) << refused;
    // A null folder gives a null file whatever the name.
    EXPECT_EQ (macroFileFor (juce::File(), "name"), juce::File());
}

// The file name comes from the third argument, not from the document's own name. Refused names
// must fail before any folder is made.
TEST (MacroFile, WritingCreatesTheFolderAndRefusesUnnamedSets)
{
    ScratchFolder scratch;
    // None of these three folder levels exists yet, so a successful write has to create them all.
    const auto macros = scratch.get().getChildFile ("Drovanix").getChildFile ("VemtoSynth").getChildFile ("Macros");
    const auto document = makeMacroDocument (threeNamedSlots(), "a/Set", distinctPatch(), true, {});

    EXPECT_EQ (writeMacroFile (document, macros, "  "), MacroSaveResult::unusableName);
    EXPECT_EQ (writeMacroFile (document, macros, "../Set"), MacroSaveResult::unusableName);
    // Both refusals happen before the folder chain is created, so nothing is left behind.
    EXPECT_FALSE (macros.exists());

    ASSERT_EQ (writeMacroFile (document, macros, "a/Set"), MacroSaveResult::saved);
    EXPECT_TRUE (macros.getChildFile ("aSet.macro").existsAsFile());
    // A recursive count of exactly one file means the write leaves only the macro itself in the
    // scratch tree.
    EXPECT_EQ (scratch.get().findChildFiles (juce::File::findFiles, true, "*").size(), 1);

    const auto readBack = readMacroDocument (macros.getChildFile ("aSet.macro"));
    // isEquivalentTo compares the whole tree, so everything makeMacroDocument built survives the
    // file round trip.
    EXPECT_TRUE (readBack.isEquivalentTo (document));
}

// writeMacroFile compares the set name stored inside the target file. A different name gives
// nameTaken, the same name is overwritten, and a file that is not a macro set is renamed aside.
TEST (MacroFile, ASetOnlyReplacesItsOwnFile)
{
    ScratchFolder scratch;
    const auto folder = scratch.get();
    const auto write = [&] (const juce::String& name) {
        return writeMacroFile (makeMacroDocument (threeNamedSlots(), name, distinctPatch(), false, {}), folder, name);
    };
    const auto nameIn = [&] (const juce::String& fileName) {
        return readMacroDocument (folder.getChildFile (fileName))["name"].toString();
    };

    // Names that clean to the same file: the first set keeps it.
    const auto longName = juce::String::repeatedString ("x", 57);
    const std::pair<juce::String, juce::String> collisions[] = {
        { "My Pad", "MyPad" }, { "Lead/1", "Lead1" }, { juce::CharPointer_UTF8 ("\xc3\x9c" "berbass"), "berbass" },
        { longName + "first", longName + "second" },
    };
    for (const auto& [first, second] : collisions)
    {
        // ASSERT stops at the first collision whose first save fails, since the later checks
        // depend on that file.
        ASSERT_EQ (write (first), MacroSaveResult::saved) << first;
        EXPECT_EQ (write (second), MacroSaveResult::nameTaken) << second;
        // Saving again under the first name succeeds, because the file already holds a set with
        // exactly that name.
        EXPECT_EQ (write (first), MacroSaveResult::saved) << "the set itself is saved again: " << first;
        // The name read back is the name as typed, such as "My Pad", not its cleaned file name.
        EXPECT_EQ (nameIn (macroFileFor (folder, first).getFileName()), first);
    }

    // A file there that is not a macro set is kept beside, and the set takes its place.
    ASSERT_TRUE (folder.getChildFile ("Notes.macro").replaceWithText ("not a macro set"));
    // The old file holds plain text, not a macro document, so it does not block the save.
    EXPECT_EQ (write ("Notes"), MacroSaveResult::saved);
    EXPECT_EQ (nameIn ("Notes.macro"), "Notes");
    // The old content is kept under the same file name plus ".unreadable" rather than deleted.
    EXPECT_EQ (folder.getChildFile ("Notes.macro.unreadable").loadFileAsString(), "not a macro set");
}

// readMacroTable fills slots 0, 1 and 2 in file order, so the written slots 0, 2 and 5 come back
// packed.
TEST (MacroFile, TableRoundTripsThroughAFile)
{
    ScratchFolder scratch;
    const auto written = threeNamedSlots();
    ASSERT_EQ (writeMacroFile (makeMacroDocument (written, "Set", distinctPatch(), false, {}), scratch.get(), "Set"), MacroSaveResult::saved);

    MacroSlotTable slots;
    int numMacros = 0;
    juce::String name;
    readMacroTable (readMacroDocument (scratch.get().getChildFile ("Set.macro")), slots, numMacros, name);

    EXPECT_EQ (name, "Set");
    ASSERT_EQ (numMacros, 3);
    // from[i] is the written slot that read slot i came from.
    const int from[] = { 0, 2, 5 };
    for (int i = 0; i < 3; ++i)
    {
        const auto& expected = written[(size_t) from[i]];
        const auto& slot = slots[(size_t) i];
        EXPECT_EQ (slot.name, expected.name);
        EXPECT_EQ (slot.index, expected.index);
        EXPECT_EQ (slot.vfx, expected.vfx);
        EXPECT_EQ (slot.defaultValue, expected.defaultValue);
    }
    // numDestinations counts only the destinations that were written. Bright's four table entries
    // come back as two, which makes param[1] the former fourth entry, "77".
    EXPECT_EQ (slots[0].numDestinations, 2);
    EXPECT_EQ (slots[0].param[1], "77");
    EXPECT_EQ (slots[0].weight[1], -1.25f);
    EXPECT_EQ (slots[1].numDestinations, 1);
    EXPECT_EQ (slots[2].numDestinations, 0);
}

// Builds a PatchMacro by hand, with no SoundPreset. Parameter i is named "M" plus i. Destination j
// has param j and weight j + 0.5, so destination 7 reads back as "7" and 7.5.
juce::ValueTree macroWith (int numParameters, int numDestinations)
{
    juce::ValueTree params ("MacroParams");
    for (int i = 0; i < numParameters; ++i)
    {
        juce::ValueTree parameter ("Parameter");
        parameter.setProperty ("name", "M" + juce::String (i), nullptr);
        for (int j = 0; j < numDestinations; ++j)
            parameter.appendChild (juce::ValueTree ("Destination").setProperty ("param", j, nullptr).setProperty ("weight", j + 0.5, nullptr), nullptr);
        params.appendChild (parameter, nullptr);
    }
    juce::ValueTree root ("PatchMacro");
    root.setProperty ("name", "N", nullptr);
    root.appendChild (params, nullptr);
    return root;
}

// Macros and destinations beyond eight are ignored. A later, shorter read clears the names, params
// and weights of the unused slots, but leaves their index, defaultValue, destinationValues and
// numDestinations.
TEST (MacroFile, ReadingCapsMacrosAndDestinationsAtEight)
{
    MacroSlotTable slots;
    int numMacros = 0;
    juce::String name;

    // Ten parameters with twelve destinations each: the extra two macros and four destinations per
    // macro are not read.
    readMacroTable (macroWith (10, 12), slots, numMacros, name);
    EXPECT_EQ (numMacros, 8);
    for (const auto& slot : slots)
    {
        EXPECT_EQ (slot.numDestinations, 8);
        EXPECT_EQ (slot.param[7], "7");
        EXPECT_EQ (slot.weight[7], 7.5f);
    }

    // Two macros: slots 2 to 7 lose names, destinations and weights, keep the rest.
    slots[4].index = 11;
    slots[4].defaultValue = 60.0f;
    slots[4].destinationValues[3] = 0.25f;
    readMacroTable (macroWith (2, 1), slots, numMacros, name);
    EXPECT_EQ (numMacros, 2);
    EXPECT_EQ (slots[1].name, "M1");
    EXPECT_EQ (slots[1].numDestinations, 1);
    // param[1] was "1" after the first read; the second read gives slot 1 only one destination and
    // clears the rest.
    EXPECT_EQ (slots[1].param[1], "");
    for (size_t k = 2; k < slots.size(); ++k)
    {
        EXPECT_EQ (slots[k].name, "");
        EXPECT_EQ (slots[k].param[0], "");
        EXPECT_EQ (slots[k].weight[0], 0.0f);
        // The 8 is left over from the first read; unused slots keep their numDestinations.
        EXPECT_EQ (slots[k].numDestinations, 8);
    }
    EXPECT_EQ (slots[4].index, 11);
    EXPECT_EQ (slots[4].defaultValue, 60.0f);
    EXPECT_EQ (slots[4].destinationValues[3], 0.25f);

    // Without MacroParams there is no macro at all.
    readMacroTable (juce::ValueTree ("PatchMacro"), slots, numMacros, name);
    EXPECT_EQ (numMacros, 0);
    EXPECT_EQ (name, "");
    EXPECT_EQ (slots[0].name, "");
}

TEST (MacroFile, ReadsNumbersFromTheirLeadingDigitsAndDropsNonFiniteOnes)
{
    struct Case
    {
        const char* text;
        int integer;
        float number;
    };
    // Integers are taken from the leading digits and saturate at the int limits. Floats must be
    // finite as a float, otherwise 0. For example, "12.7" reads as 12 and 12.7f, and "1e999" reads
    // as 1 and 0. In the last case, 1.23456789e29 times 1e-25 gives 12345.678, while its integer
    // part saturates.
    const Case cases[] = {
        { "12", 12, 12.0f },
        { "12.7", 12, 12.7f },
        { " -3", -3, -3.0f },
        { "2.5x", 2, 2.5f },
        { "abc", 0, 0.0f },
        { "", 0, 0.0f },
        { "nan", 0, 0.0f },
        { "inf", 0, 0.0f },
        { "1e999", 1, 0.0f },   // infinite as a double
        { "-1e39", -1, 0.0f },  // beyond a float
        { "99999999999", std::numeric_limits<int>::max(), 99999999999.0f },
        { "-99999999999", std::numeric_limits<int>::min(), -99999999999.0f },
        { "1e99999999999", 1, 0.0f },  // an exponent beyond int: JUCE's own parser overflows
        { "0.5e-99999999999", 0, 0.0f },
        { "123456789012345678901234567890e-25", std::numeric_limits<int>::max(), 12345.678f },
    };

    for (const auto& c : cases)
    {
        auto root = macroWith (1, 1);
        auto parameter = root.getChildWithName ("MacroParams").getChild (0);
        // The same text goes into both integer attributes and both float attributes, so one case
        // checks all four parses.
        parameter.setProperty ("vfx", c.text, nullptr).setProperty ("index", c.text, nullptr).setProperty ("defaultValue", c.text, nullptr);
        parameter.getChild (0).setProperty ("weight", c.text, nullptr);

        MacroSlotTable slots;
        int numMacros = 0;
        juce::String name;
        readMacroTable (root, slots, numMacros, name);
        EXPECT_EQ (slots[0].vfx, c.integer) << c.text;
        EXPECT_EQ (slots[0].index, c.integer) << c.text;
        // EXPECT_FLOAT_EQ allows a few units of float rounding, which the 12345.678f case relies
        // on.
        EXPECT_FLOAT_EQ (slots[0].defaultValue, c.number) << c.text;
        EXPECT_FLOAT_EQ (slots[0].weight[0], c.number) << c.text;
    }
}

// readMacroDocument gives a valid tree only when the file parses and its root is PatchMacro. A
// wrong root, truncated XML, a missing file and a folder all give an invalid tree.
TEST (MacroFile, OnlyPatchMacroDocumentsAreMacroFiles)
{
    ScratchFolder scratch;
    EXPECT_TRUE (readMacroDocument (scratch.write ("a.macro", "<PatchMacro name=\"a\"/>")).isValid());
    EXPECT_FALSE (readMacroDocument (scratch.write ("b.macro", "<PresetEntry name=\"a\"/>")).isValid());
    EXPECT_FALSE (readMacroDocument (scratch.write ("c.macro", "<PatchMacro name=")).isValid());
    EXPECT_FALSE (readMacroDocument (scratch.get().getChildFile ("missing.macro")).isValid());
    EXPECT_FALSE (readMacroDocument (scratch.get()).isValid());
}
} // namespace
