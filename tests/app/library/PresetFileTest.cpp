// Preset documents: written through the category's template, read back by their SoundPreset.

#include "DocumentFiles.h"
#include "DocumentNames.h"
#include "LibraryTestSupport.h"
#include "PresetFile.h"
#include "PresetTemplates.h"

#include <gtest/gtest.h>

namespace
{
using namespace vemto;
using namespace library_test;

// File name in the form the save dialog produces (name, underscore, identifier, extension), so
// each document built from it should carry "Pad" as its name and uuidDigits as its uuid.
const juce::String padFileName = "Pad_" + uuidDigits + ".vemtopreset";

// For each of the three categories, the document must be that category's template with only the
// name, uuid, mode and SoundPreset child changed.
TEST (PresetFile, DocumentIsTheTemplateAroundTheSound)
{
    // The sound is given its own name, "Ocean", so the test can show that the document's name
    // comes from the file name instead.
    const auto sound = soundPresetOf (distinctPatch(), "Ocean");
    // Serialised before the loop so that the final check can prove building three documents left
    // the sound untouched.
    const auto soundText = sound.toXmlString();

    for (int category = 0; category < 3; ++category)
    {
        // Category numbers map 0 to Lead, 1 to Chords and 2 to Bass; both the root and the patch
        // must carry the matching mode.
        const juce::String mode = category == 0 ? "Lead" : category == 1 ? "Chords" : "Bass";
        SCOPED_TRACE (mode);
        const auto document = makePresetDocument (category, sound, padFileName);
        ASSERT_TRUE (document.hasType ("PresetEntry"));

        // Joining the attribute names checks their order as well as their presence, so any
        // reordered or extra attribute fails the comparison.
        EXPECT_EQ (attributeNames (document).joinIntoString (","), "name,description,tagList,coverImage,coverImageHash,uuid,readOnly,mode");
        EXPECT_EQ (document["mode"].toString(), mode);
        EXPECT_EQ (document["uuid"].toString(), uuidDigits);
        EXPECT_EQ (document["name"].toString(), "Pad"); // what the user named it, not "Ocean"

        const auto written = document.getChild (0);
        ASSERT_TRUE (written.hasType ("SoundPreset"));
        EXPECT_EQ (written["name"].toString(), "Pad");
        const auto patch = written.getChildWithName ("SynthPatch");
        // The patch keeps 100 attributes, and mode must be the last of them, at index 99.
        EXPECT_EQ (patch.getNumProperties(), 100);
        EXPECT_EQ (patch.getPropertyName (99).toString(), "mode");
        EXPECT_EQ (patch["mode"].toString(), mode);
        // A Compatibility element must be the patch's final child.
        EXPECT_TRUE (patch.getChild (patch.getNumChildren() - 1).hasType ("Compatibility"));
        // Decoding the written patch must give back exactly the bytes of distinctPatch(), compared
        // over synthPatchSize bytes.
        EXPECT_EQ (std::memcmp (patchOf (written).bytes, distinctPatch().bytes, synthPatchSize), 0);

        // Everything else is the template's own, child for child and attribute for attribute.
        const auto templ = juce::ValueTree::fromXml (presetTemplateText (category));
        // Same child types in the same order as the template. Child 0 is the replaced SoundPreset,
        // so the equivalence loop starts at 1.
        EXPECT_EQ (childTypes (document), childTypes (templ));
        for (int i = 1; i < templ.getNumChildren(); ++i)
            EXPECT_TRUE (document.getChild (i).isEquivalentTo (templ.getChild (i))) << i;
        for (auto* attribute : { "description", "tagList", "coverImage", "coverImageHash", "readOnly" })
            EXPECT_EQ (document[attribute], templ[attribute]) << attribute;
        // Chords has 8 modifier entries, and Lead and Bass have 9 each, matching the pair counts
        // expected of the templates.
        EXPECT_EQ (document.getChildWithName ("ModifierList").getNumChildren(), category == 1 ? 8 : 9);
    }

    EXPECT_EQ (sound.toXmlString(), soundText); // the caller's tree is not touched
}

// The file name is split at its last underscore: the part before it becomes the name and the part
// after it the uuid. Without an underscore, the uuid is 32 zeros and the name is the whole stem.
TEST (PresetFile, NameAndIdentifierComeFromTheFileName)
{
    const auto sound = soundPresetOf (distinctPatch());

    const auto plain = makePresetDocument (0, sound, "Warm.vemtopreset");
    EXPECT_EQ (plain["uuid"].toString(), juce::String::repeatedString ("0", 32));
    EXPECT_EQ (plain["name"].toString(), "Warm");

    const auto underscored = makePresetDocument (0, sound, "my_lead_" + uuidDigits + ".vemtopreset");
    EXPECT_EQ (underscored["name"].toString(), "my_lead");
    // The SoundPreset child receives the same name as the root.
    EXPECT_EQ (underscored.getChild (0)["name"].toString(), "my_lead");

    const auto unnamed = makePresetDocument (2, sound, "_" + uuidDigits + ".vemtopreset");
    // A leading underscore leaves an empty name, while the uuid after it is still read.
    EXPECT_EQ (unnamed["name"].toString(), "");
    EXPECT_EQ (unnamed["uuid"].toString(), uuidDigits);
}

TEST (PresetFile, OnlyTheThreeSynthCategoriesHaveDocuments)
{
    // Any index below 0 or above 2 yields an invalid tree rather than a document.
    for (int category : { -1, 3, 4, 100 })
        EXPECT_FALSE (makePresetDocument (category, soundPresetOf (distinctPatch()), padFileName).isValid()) << category;
}

TEST (PresetFile, WrittenFilesAreCrlfXmlAndReadBack)
{
    ScratchFolder scratch;
    const auto target = scratch.get().getChildFile (padFileName);
    const auto document = makePresetDocument (1, soundPresetOf (distinctPatch()), padFileName);
    // Writes with the library's vocabulary. The checks below inspect the raw bytes rather than a
    // reparsed tree.
    ASSERT_TRUE (writeDocumentFile (document, target, libraryDocumentVocabulary()));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // Lines end in CRLF. The declaration is followed by one empty line, then the root element,
    // whose first attribute is name.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PresetEntry name=\"Pad\""));
    EXPECT_TRUE (text.endsWith ("</PresetEntry>\r\n"));
    // Once every CRLF pair is removed, no LF may remain, so no line ends in a bare newline.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto readBack = readPresetDocument (target);
    // Reading the file back must give a tree equivalent to the one that was written.
    EXPECT_TRUE (readBack.isEquivalentTo (document));
    // Category 1 is Chords, so the sound that is read back is not a bass sound.
    EXPECT_FALSE (isBassSound (readBack.getChildWithName ("SoundPreset")));
}

TEST (PresetFile, ForeignAndBrokenFilesAreNotPresets)
{
    ScratchFolder scratch;
    const auto valid = makePresetDocument (0, soundPresetOf (distinctPatch()), padFileName).toXmlString();

    // Each of these must read as invalid: a missing path, a directory, empty or non-XML bytes,
    // half of a valid document, a different root type, and the right root type in the wrong letter
    // case.
    const juce::File refused[] = {
        scratch.get().getChildFile ("missing.vemtopreset"),
        scratch.get(), // a folder
        scratch.write ("empty.vemtopreset", ""),
        scratch.write ("garbage.vemtopreset", "\x01\x02\xff\xfe not xml"),
        scratch.write ("truncated.vemtopreset", valid.substring (0, valid.length() / 2)),
        scratch.write ("macro.vemtopreset", "<?xml version=\"1.0\"?>\n<PatchMacro name=\"m\"><SoundPreset name=\"\"/></PatchMacro>"),
        scratch.write ("lower.vemtopreset", "<presetentry/>"),
    };

    for (const auto& file : refused)
        EXPECT_FALSE (readPresetDocument (file).isValid()) << file.getFileName();

    // The full text that the truncated file was cut from is accepted, so the rejections above come
    // from the content, not from the extension or the folder.
    EXPECT_TRUE (readPresetDocument (scratch.write ("ok.vemtopreset", valid)).isValid());

    // An external entity is never fetched.
    const auto secret = scratch.write ("secret.txt", "secret");
    // The DOCTYPE declares an entity that points at a local file. The reader must not put that
    // file's text into the name attribute.
    const auto entity = readPresetDocument (scratch.write ("entity.vemtopreset",
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"" + secret.getFullPathName() + "\">]><PresetEntry name=\"&e;\"/>"));
    EXPECT_FALSE (entity["name"].toString().contains ("secret"));
}

TEST (PresetFile, BassModeIsReadFromTheSynthPatch)
{
    auto sound = soundPresetOf (distinctPatch());
    auto patch = sound.getChildWithName ("SynthPatch");

    // Only the exact string "Bass" in the patch's mode attribute counts. Lower case and a numeric
    // value do not.
    const std::pair<const char*, bool> cases[] = { { "Bass", true }, { "bass", false }, { "Lead", false }, { "Chords", false }, { "2", false } };
    for (const auto& [mode, bass] : cases)
    {
        patch.setProperty ("mode", mode, nullptr);
        EXPECT_EQ (isBassSound (sound), bass) << mode;
    }

    // A missing mode attribute, a SoundPreset with no SynthPatch and an invalid tree all give
    // false rather than failing.
    patch.removeProperty ("mode", nullptr);
    EXPECT_FALSE (isBassSound (sound));
    EXPECT_FALSE (isBassSound (juce::ValueTree ("SoundPreset")));
    EXPECT_FALSE (isBassSound ({}));
}

TEST (PresetFile, PatchNumbersMustBeBytes)
{
    auto sound = soundPresetOf (distinctPatch());
    EXPECT_TRUE (hasReadablePatchNumbers (sound));

    auto patch = sound.getChildWithName ("SynthPatch");
    // Accepted values lie from -128 to 255 after spaces are trimmed, with an optional plus sign
    // and leading zeros allowed. Out-of-range, fractional, empty, trailing-text, overflowing and
    // malformed-sign values are rejected.
    const std::pair<const char*, bool> cases[] = {
        { "0", true }, { "255", true }, { "-1", true }, { "-128", true }, { " 12 ", true }, { "+5", true }, { "0000255", true },
        { "256", false }, { "-129", false }, { "abc", false }, { "", false }, { "1.5", false }, { "12abc", false },
        { "99999999999", false }, { "--1", false }, { "-", false },
    };

    for (const auto& [text, readable] : cases)
    {
        patch.setProperty ("octave", text, nullptr);
        EXPECT_EQ (hasReadablePatchNumbers (sound), readable) << text;
    }

    patch.setProperty ("octave", "1", nullptr);
    patch.setProperty ("unknownAttribute", "not a number", nullptr); // not a patch byte: ignored
    patch.removeProperty ("filterCutoff", nullptr);                   // missing: the wrapper reads 0
    EXPECT_TRUE (hasReadablePatchNumbers (sound));
    // A SoundPreset with no SynthPatch child also passes, since it has no numbers to reject.
    EXPECT_TRUE (hasReadablePatchNumbers (juce::ValueTree ("SoundPreset")));
}
} // namespace
