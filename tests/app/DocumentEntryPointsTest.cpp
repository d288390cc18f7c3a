// Hostile documents through every way the application reads one (preset load, which IMPORT
// shares, macro load, and the settings file at start-up in a writable and a read-only folder),
// and the documents the project writes read back equal.

#include "DocumentFiles.h"
#include "DocumentNames.h"
#include "DocumentTestSupport.h"
#include "DrovaSynthLiteAudioProcessor.h"
#include "LibraryTestSupport.h"
#include "MacroFile.h"
#include "PresetFile.h"
#include "PresetTemplates.h"
#include "SavedSettings.h"
#include "SettingsFile.h"
#include "UnprivilegedRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

namespace
{
using namespace vemto;
using namespace library_test;
using namespace document_test;

// Writes the text's bytes exactly as given; an ASSERT that fails here returns from this helper
// only, so the test goes on and then fails on the file it expected.
void writeBytes (const juce::File& file, std::string_view bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

/** A hostile document in each form the readers meet: content of an element, an attribute
    value, or the whole document around a root. */
struct Hostile
{
    const char* what;
    std::string content;   // placed inside an element, or empty
    std::string attribute; // placed in a name attribute, or empty
    // formsOf puts the prologue in front of both the content form and the attribute form, so a
    // DOCTYPE case covers both.
    std::string prologue;  // placed before the root, or empty
};

// Builds the hostile cases with `child` as the element name used for nesting, so the preset and
// macro readers meet "Parameter" tags and the settings reader meets "VALUE" tags; a case leaves
// attribute or prologue empty where that form does not apply.
std::vector<Hostile> hostileDocuments (const char* child)
{
    // For child "VALUE" these are "<VALUE>" and "</VALUE>"; the depth cases repeat them.
    const std::string open = std::string ("<") + child + ">", close = std::string ("</") + child + ">";
    // One text serves as both content and attribute value, so the same run-on case reaches the
    // element reader and the attribute reader.
    const std::string runOn = "&lt\x1b<!--;<?p?>x-->";

    // The depth cases use 100000 levels, so a reader that recurses per level or rescans per tag
    // shows itself against hungReadSeconds instead of passing quietly.
    return {
        { "entity running on into a processing instruction", runOn, runOn, {} },
        { "depth hidden behind a false entity", repeated (open + "&lt\x1b", 100000) + repeated (close + ";", 100000), {}, {} },
        { "processing instruction then text", "<?p?>x", {}, {} },
        { "self-referring entity", "&e;", "&e;", "<!DOCTYPE r [<!ENTITY e \"&e;\">]>" },
        { "closers hidden in a DOCTYPE", repeated (open, 100), {}, "<!DOCTYPE x [" + repeated (close, 100) + "]>" },
        { "closers hidden in a processing instruction", repeated (open, 100) + "<?" + repeated (close, 100) + "?>" + repeated (close, 100), {}, {} },
        { "closers hidden in a comment", repeated (open, 100) + "<!--" + repeated (close, 100) + "-->", {}, {} },
        { "plain deep nesting", repeated (open, 100000) + repeated (close, 100000), {}, {} },
    };
}

/** The forms of a case as a whole file: `root` and `inner` open around the content. */
std::vector<std::pair<std::string, std::string>> formsOf (const Hostile& h, const std::string& rootOpen, const std::string& inner,
                                                          const std::string& innerClose, const std::string& rootClose)
{
    // Each case yields one or two whole files, labelled so a failure names the form.
    std::vector<std::pair<std::string, std::string>> forms;
    // For a preset this is the prologue, then `<PresetEntry ...><SoundPreset name="s"><SynthPatch
    // mode="Bass">`, the hostile content, and the matching closers.
    forms.push_back ({ "content", h.prologue + rootOpen + inner + h.content + innerClose + rootClose });
    // The attribute form skips `inner` and `innerClose` and places a self-closed SoundPreset whose
    // name is the hostile value where a real preset name sits.
    if (! h.attribute.empty())
        forms.push_back ({ "attribute", h.prologue + rootOpen + "<SoundPreset name=\"" + h.attribute + "\"/>" + rootClose });
    return forms;
}

// Every form of every case goes to slot 0 of one processor holding a known patch and macro name;
// each load must fail within hungReadSeconds of this thread's processor time, and afterwards
// patch, mode and macro name must be as before.
TEST (DocumentEntryPoints, HostilePresetsAndMacrosAreRefusedQuicklyAndChangeNothing)
{
    ScratchFolder scratch;
    DrovaSynthLiteAudioProcessor processor;
    // Gives part 0 a known patch so the closing memcmp can tell whether any refused load wrote
    // into it.
    ASSERT_TRUE (processor.getEngine().readPatchValueTree (0, soundPresetOf (distinctPatch())));
    processor.macroName = "Kept";

    for (const auto& h : hostileDocuments ("Parameter"))
    {
        // The wrapper asks for Bass mode, so a load that applied part of the document before
        // failing would show in the isBassMode check at the end.
        const auto presetForms = formsOf (h, "<PresetEntry name=\"p\" mode=\"Lead\">", "<SoundPreset name=\"s\"><SynthPatch mode=\"Bass\">",
                                          "</SynthPatch></SoundPreset>", "</PresetEntry>");
        const auto macroForms = formsOf (h, "<PatchMacro name=\"m\">", "<SoundPreset name=\"s\"><SynthPatch mode=\"Bass\">",
                                         "</SynthPatch></SoundPreset>", "<MacroParams/></PatchMacro>");

        for (const auto& [form, text] : presetForms)
        {
            // One file name is reused for each form; writeBytes replaces it whole each time.
            const auto file = scratch.get().getChildFile ("hostile.vemtopreset");
            writeBytes (file, text);
            // threadSeconds counts this thread's processor time only, so a busy machine does not
            // make a read look hung.
            const auto start = threadSeconds();
            EXPECT_FALSE (processor.loadPresetFile (0, file)) << h.what << ", " << form;
            EXPECT_LT (threadSeconds() - start, hungReadSeconds) << h.what << ", " << form;
        }

        for (const auto& [form, text] : macroForms)
        {
            const auto file = scratch.get().getChildFile ("hostile.macro");
            writeBytes (file, text);
            const auto start = threadSeconds();
            EXPECT_FALSE (processor.loadMacroFile (0, file)) << h.what << ", " << form;
            EXPECT_LT (threadSeconds() - start, hungReadSeconds) << h.what << ", " << form;
        }
    }

    SynthPatch patch {};
    processor.getEngine().getPatchBytes (0, patch.bytes);
    // Compares all synthPatchSize bytes against the patch set before the loop.
    EXPECT_EQ (std::memcmp (patch.bytes, distinctPatch().bytes, synthPatchSize), 0);
    EXPECT_FALSE (processor.getEngine().isBassMode());
    EXPECT_EQ (processor.macroName, "Kept");
}

/** What the application does with its settings file at start-up, and what it then reads. */
struct StartUp
{
    // The file the settings object ended up using; the read-only checks expect an empty File when
    // it could not keep the file open.
    juce::File opened;
    bool hasForeignKey = false;
    int windowX = 0;

    // Reads in start-up order: the audio setup, then the test's foreign key "a", then windowX with
    // -100 as default, so a result of -100 means windowX was not taken from the file.
    explicit StartUp (const juce::File& file)
    {
        SettingsFile settings (file, -1);
        opened = settings.getFile();
        // Its result is not used; the call puts the audio-setup lookup into each start-up run.
        readSettingsAudioSetup (settings, "audioSetup");
        hasForeignKey = settings.containsKey ("a");
        windowX = readSettingsInt (settings, "windowX", -100);
    }
};

// Each hostile case wrapped in a settings file beside a plain windowX of 7 is started once in a
// writable folder and once in a read-only one; either the whole file is moved aside and defaults
// are used, or only the odd value is left out, and the file on disk ends unchanged.
TEST (DocumentEntryPoints, HostileSettingsAreKeptAsideOrTheirOddValueLeftOut)
{
    ScratchFolder scratch;
    const auto folder = scratch.get().getChildFile ("Vemtosynth");
    const auto file = folder.getChildFile ("Vemtosynth.settings");

    // The shared cases, plus one content-only and one attribute-only case for the settings reader.
    auto cases = hostileDocuments ("VALUE");
    cases.push_back ({ "text beside elements in a value (JUCE's loader crashes)", "<b>x<c><d/></c></b>", {}, {} });
    // The entities are the XML escapes for angle brackets, so once parsed the value itself holds a
    // processing instruction.
    cases.push_back ({ "markup in a value (JUCE's saver parses it)", {}, "&lt;?p?&gt;x", {} });

    for (const auto& h : cases)
    {
        // windowX comes first, so reading 7 shows the rest of the file survived next to the
        // hostile value named "a".
        std::vector<std::string> forms;
        if (! h.content.empty())
            forms.push_back (h.prologue + "<PROPERTIES><VALUE name=\"windowX\" val=\"7\"/><VALUE name=\"a\">" + h.content + "</VALUE></PROPERTIES>");
        if (! h.attribute.empty())
            forms.push_back (h.prologue + "<PROPERTIES><VALUE name=\"windowX\" val=\"7\"/><VALUE name=\"a\" val=\"" + h.attribute + "\"/></PROPERTIES>");

        for (const auto& text : forms)
        {
            // A fresh folder for each form, so an .unreadable copy from an earlier form cannot be
            // mistaken for this one.
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory());
            writeBytes (file, text);

            // Writable: a file that is no XML is moved aside whole and the application starts
            // on defaults; otherwise only the odd value is left out.
            const auto start = threadSeconds();
            const StartUp writable (file);
            EXPECT_LT (threadSeconds() - start, hungReadSeconds) << h.what;
            // Even when the file is moved aside, the writable start keeps using the same path.
            EXPECT_EQ (writable.opened, file) << h.what;
            const auto kept = folder.getChildFile ("Vemtosynth.settings.unreadable");
            // Both outcomes are accepted per case; this flag picks which set of checks applies,
            // and the read-only run below must match it.
            const bool setAside = kept.exists();
            if (setAside)
            {
                EXPECT_FALSE (writable.hasForeignKey) << h.what;
                EXPECT_EQ (writable.windowX, -100) << h.what;
                // The moved-aside copy must equal the hostile text byte for byte.
                EXPECT_EQ (kept.loadFileAsString().toStdString(), text) << h.what;
                // Puts the file back so the read-only run meets the same hostile text.
                ASSERT_TRUE (kept.moveFileTo (file));
            }
            else
            {
                EXPECT_EQ (writable.windowX, 7) << h.what;
                // When only the value was left out, start-up must not rewrite the file.
                EXPECT_EQ (file.loadFileAsString().toStdString(), text) << h.what;
            }

            // Read-only: such a file stays as it is and the application runs on defaults.
            ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
            // The read-only folder is tested through runUnprivileged, as directory permissions do
            // not stop a privileged process.
            EXPECT_TRUE (test_support::runUnprivileged ([&] {
                const StartUp readOnly (file);
                // In a read-only folder the unreadable file cannot be moved aside, so the expected
                // outcome is no opened file and defaults; otherwise windowX 7 must still be read.
                return setAside ? readOnly.opened == juce::File() && readOnly.windowX == -100 && ! readOnly.hasForeignKey
                                : readOnly.windowX == 7;
            })) << h.what;
            // Restores write permission before the next form deletes the folder.
            ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
            EXPECT_EQ (file.loadFileAsString().toStdString(), text) << h.what;
        }
    }

    // A FIFO in a read-only folder: never waited on.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    // A FIFO where the settings file belongs: opening it for reading would block until a writer
    // appeared.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    // Passes only if the start-up returns at all and opens no file.
    EXPECT_TRUE (test_support::runUnprivileged ([&] { return StartUp (file).opened == juce::File(); }));
    // Restores write permission so the folder can be removed afterwards.
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
}

// Awkward names and values at their ends, saved by the project's writers, load back equal.
TEST (DocumentEntryPoints, WhatTheProjectWritesLoadsBackEqual)
{
    // Holds each code point from 1 to 0x1f, one of each, with NUL left out.
    juce::String controls;
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        controls += juce::String::charToString (c);

    // The names mix multi-byte UTF-8, XML-special characters with a CDATA end marker, the control
    // characters, and 20000 characters.
    const juce::String names[] = {
        juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x99\xab \xf0\x9f\x8e\xb9")),
        "\"quoted\" 'single' & <tag/> ]]> done",
        controls,
        juce::String::repeatedString ("n", 20000),
    };
    constexpr auto largest = std::numeric_limits<float>::max();
    // Negative zero equals zero under EXPECT_EQ, so the signbit check in the loop is what proves
    // its sign came back; 1/3 and 0.1 have no short exact decimal, so they test round-trip
    // precision.
    const float values[] = { largest, -largest, 3.4028234e38f, std::numeric_limits<float>::denorm_min(), -0.0f, 0.1f, 1.0f / 3.0f };

    ScratchFolder scratch;
    const auto macroFolder = scratch.get().getChildFile ("Macros");

    for (const auto& name : names)
    {
        // loaded starts as the Lead synth, so the isBassMode check after loading shows the macro's
        // document switched the mode.
        DrovaSynthLiteAudioProcessor source, loaded;
        ASSERT_TRUE (source.getEngine().readPatchValueTree (0, soundPresetOf (distinctPatch())));
        // Takes the first 100 characters of the name plus "set"; for the 20000-character name that
        // is 100 n's followed by "set".
        source.macroName = name.substring (0, 100) + "set";
        source.macroSlots[0].name = name;
        source.macroSlots[0].defaultValue = largest;
        for (int j = 0; j < (int) std::size (values); ++j)
        {
            // Parameter names "1" to "7" go with the seven weights in order.
            source.macroSlots[0].param[(size_t) j] = juce::String (j + 1);
            source.macroSlots[0].weight[(size_t) j] = values[j];
        }

        const auto document = makeMacroDocument (source.macroSlots, source.macroName, distinctPatch(), true, {});
        // Only the first 20 characters are streamed, so the long name keeps failure messages
        // short.
        ASSERT_EQ (writeMacroFile (document, macroFolder, source.macroName), MacroSaveResult::saved) << name.substring (0, 20);
        ASSERT_TRUE (loaded.loadMacroFile (0, macroFileFor (macroFolder, source.macroName))) << name.substring (0, 20);

        EXPECT_EQ (loaded.macroName, source.macroName);
        EXPECT_EQ (loaded.macroSlots[0].name, name);
        EXPECT_EQ (loaded.macroSlots[0].defaultValue, largest);
        for (int j = 0; j < (int) std::size (values); ++j)
        {
            EXPECT_EQ (loaded.macroSlots[0].weight[(size_t) j], values[j]) << j;
            EXPECT_EQ (std::signbit (loaded.macroSlots[0].weight[(size_t) j]), std::signbit (values[j])) << j;
        }
        EXPECT_TRUE (loaded.getEngine().isBassMode());

        // A preset's names come from its file name; its template's texts can hold anything.
        const auto presetFile = scratch.get().getChildFile ("x_" + uuidDigits + ".vemtopreset");
        auto preset = makePresetDocument (2, soundPresetOf (distinctPatch()), presetFile.getFileName());
        preset.setProperty ("description", name, nullptr);
        ASSERT_TRUE (writeDocumentFile (preset, presetFile, libraryDocumentVocabulary()));
        // The written document must read back as the same XML text before the processor's own
        // loader is tried on it.
        EXPECT_EQ (readPresetDocument (presetFile).toXmlString(), preset.toXmlString()) << name.substring (0, 20);
        EXPECT_TRUE (loaded.loadPresetFile (0, presetFile));
    }

    // Every template, as the project reads it, is the template JUCE reads.
    for (int category = 0; category < 3; ++category)
    {
        const auto file = scratch.get().getChildFile ("template" + juce::String (category) + ".vemtopreset");
        ASSERT_TRUE (file.replaceWithText (presetTemplateText (category)));
        // The project's reader and JUCE's fromXml must give equivalent trees from the same
        // template text.
        EXPECT_TRUE (readPresetDocument (file).isEquivalentTo (juce::ValueTree::fromXml (presetTemplateText (category)))) << category;
    }
}
} // namespace
