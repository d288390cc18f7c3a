// File names of the preset library: cleaning, forming, and reading the identifier back.

#include "PresetFileNames.h"

#include <gtest/gtest.h>

namespace
{
using namespace vemto;

// The file names below end in these digits, and the identifier's toString gives them back
// unchanged.
const juce::String digits = "0123456789abcdef00112233445566ff";
const juce::Uuid identifier (digits);

juce::String savedName (const juce::String& typed)
{
    // The name is formed as saving forms it, typed name plus identifier plus extension, and then
    // cleaned.
    return sanitizePresetFileName (makePresetFileName (typed, ".vemtopreset", identifier));
}

TEST (PresetFileNames, TypedNamesBecomeSafeFileNames)
{
    struct Case
    {
        juce::String typed, expectedName;
    };
    // The suffix "_" + 32 digits + ".vemtopreset" takes 45 characters. That leaves 18 for the
    // typed name: 26 letters become "ABCDEFGHIJKLMNOPQR", and "WarmPad#2" gives 9 + 45 = 54.
    const Case cases[] = {
        { "Warm Pad #2", "WarmPad#2" },                               // spaces removed, "#" kept
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQR" },       // cut to 63 characters
        { "   ", "" },                                               // nothing survives
        { juce::CharPointer_UTF8 ("S\xc3\xa9l\xc3\xbc\xc5\x81"), "Sl" }, // every non-ASCII letter goes
        { "a/b\\c:d*e?f\"g<h>i|j", "abcdefghij" },                   // separators and reserved characters
        { "!@#$%^&()-_.", "!@#$%^&()-_." },                          // the twelve allowed punctuation marks
        { "../../evil", "....evil" },                                // no separator survives
    };

    for (const auto& c : cases)
    {
        const auto name = savedName (c.typed);
        EXPECT_EQ (name, c.expectedName + "_" + digits + ".vemtopreset") << c.typed;
        EXPECT_LE (name.length(), maxPresetFileNameLength) << c.typed;
        // -1 means no invalid character was found.
        EXPECT_EQ (findInvalidFileNameChar (name), -1) << c.typed;
    }

    EXPECT_EQ (savedName ("Warm Pad #2").length(), 54);
    EXPECT_EQ (savedName ("ABCDEFGHIJKLMNOPQRSTUVWXYZ").length(), 63);
}

TEST (PresetFileNames, FindsTheFirstInvalidCharacter)
{
    EXPECT_EQ (findInvalidFileNameChar ("Pad"), -1);
    EXPECT_EQ (findInvalidFileNameChar (""), -1);
    // A space, a non-ASCII character and a tab are each invalid; the returned value is the
    // position of the first one.
    EXPECT_EQ (findInvalidFileNameChar ("Warm Pad"), 4);
    EXPECT_EQ (findInvalidFileNameChar (juce::CharPointer_UTF8 ("ab\xc3\xa9")), 2);
    EXPECT_EQ (findInvalidFileNameChar ("x\ty"), 1);
}

TEST (PresetFileNames, LongNamesAreCutBeforeTheirTail)
{
    const auto seventy = juce::String::repeatedString ("abcdefghij", 7);
    // The cut keeps the tail, meaning the extension or a "_" suffix plus extension, and shortens
    // the name before it to fit 63. For example, 57 + ".macro" (6) = 63 and 56 + "_tail.x" (7) =
    // 63.
    EXPECT_EQ (sanitizePresetFileName (seventy), seventy.substring (0, 63));
    EXPECT_EQ (sanitizePresetFileName (seventy + ".macro"), seventy.substring (0, 57) + ".macro");
    EXPECT_EQ (sanitizePresetFileName (seventy + "_tail.x"), seventy.substring (0, 56) + "_tail.x");

    // A "_" tail longer than the limit is no identifier but part of the name, shortened before
    // the extension; an extension longer than the limit is cut with the rest.
    EXPECT_EQ (sanitizePresetFileName ("name_" + seventy + ".ext"), ("name_" + seventy).substring (0, 59) + ".ext");
    EXPECT_EQ (sanitizePresetFileName ("_" + seventy + ".macro"), ("_" + seventy).substring (0, 57) + ".macro");
    // A 71-character extension exceeds the limit, so the whole string is cut at 63.
    EXPECT_EQ (sanitizePresetFileName ("name." + seventy), ("name." + seventy).substring (0, 63));
}

TEST (PresetFileNames, ReadsTheIdentifierOnlyFromExactly32Digits)
{
    // The identifier is read after the last "_", as "my_lead_" shows. It must be exactly 32
    // digits; anything else gives a null Uuid.
    EXPECT_EQ (parseUuidFromFileName ("x_" + digits + ".vemtopreset"), identifier);
    EXPECT_EQ (parseUuidFromFileName ("my_lead_" + digits + ".vemtopreset"), identifier);
    EXPECT_EQ (parseUuidFromFileName ("x_" + digits), identifier); // no extension

    const juce::String zeroCases[] = {
        "preset.vemtopreset",
        "a_b.vemtopreset",
        "x_" + digits.substring (1) + ".vemtopreset", // 31 digits
        "x_" + digits + "0.vemtopreset",              // 33 digits
        "",
    };

    for (const auto& name : zeroCases)
        EXPECT_TRUE (parseUuidFromFileName (name).isNull()) << name;

    EXPECT_EQ (parseUuidFromFileName ("x_" + digits + ".vemtopreset").toString(), digits);
}

TEST (PresetFileNames, DisplayNamesOfLibraryFiles)
{
    const juce::File folder ("/library/Lead");
    const auto saved = [&] (const juce::String& name) { return folder.getChildFile (name + "_" + digits + ".vemtopreset"); };

    // presetListName stops at the first "_", while presetDuplicateCheckName drops only the
    // identifier and extension. So "my_lead_<digits>" lists as "my" but checks as "my_lead".
    EXPECT_EQ (presetListName (saved ("my_lead")), "my");
    EXPECT_EQ (presetDuplicateCheckName (saved ("my_lead")), "my_lead");
    EXPECT_EQ (presetListName (saved ("")), "");
    EXPECT_EQ (presetDuplicateCheckName (saved ("Pad")), "Pad");
    EXPECT_EQ (presetDuplicateCheckName (folder.getChildFile ("Pad.vemtopreset")), "Pad");
    // Without an identifier, only the extension is dropped, and the underscore stays.
    EXPECT_EQ (presetDuplicateCheckName (folder.getChildFile ("short_name.txt")), "short_name");
    EXPECT_EQ (presetListName (folder.getChildFile ("noextension")), "noextension");

    // A name with no identifier suffix gives an empty string here.
    EXPECT_EQ (stripUuidSuffix (folder.getChildFile ("abcdefghijklmnopqrst.vemtopreset")), "");
    EXPECT_EQ (stripUuidSuffix (saved ("Warm")), "Warm");

    EXPECT_EQ (presetNameFromFileName ("Pad_" + digits + ".vemtopreset"), "Pad");
    EXPECT_EQ (presetNameFromFileName ("Pad.vemtopreset"), "Pad");
    // With no identifier and no extension, the name comes back unchanged, underscore included.
    EXPECT_EQ (presetNameFromFileName ("my_lead"), "my_lead");
}
} // namespace
