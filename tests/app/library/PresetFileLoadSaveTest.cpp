// Saving the wrapper's Lead sound as a preset file and loading it back.

#include "EngineAudioSource.h"
#include "LibraryTestSupport.h"
#include "PresetFile.h"
#include "PresetTemplates.h"

#include <gtest/gtest.h>

namespace
{
using namespace vemto;
using namespace library_test;

/** A wrapper and a bass-mode switch that records its calls, as the processor drives it. */
struct Synth
{
    // Errors from the wrapper are collected, so tests can check that a load raised none.
    Synth() { wrapper.setErrorCallback ([this] (const juce::String& m) { errors.add (m); }); }

    SynthPatch leadPatch() const
    {
        SynthPatch patch {};
        // Sound 0 is the Lead sound these tests save and load.
        wrapper.getPatchBytes (0, patch.bytes);
        return patch;
    }

    // In a void member function, ASSERT_TRUE on failure returns from the function only, and the
    // test records the failure.
    void setLeadPatch (const SynthPatch& patch) { ASSERT_TRUE (wrapper.readPatchValueTree (0, soundPresetOf (patch))); }

    EngineAudioSource wrapper;
    juce::Array<bool> bassCalls;
    juce::StringArray errors;
    // Each call is recorded before it reaches the wrapper, so tests can check the number and order
    // of bass-mode switches.
    BassModeSetter setBassMode = [this] (bool on)
    {
        bassCalls.add (on);
        wrapper.setBassMode (on);
    };
};

bool samePatch (const SynthPatch& a, const SynthPatch& b) { return std::memcmp (a.bytes, b.bytes, synthPatchSize) == 0; }

const juce::String padFileName = "Pad_" + uuidDigits + ".vemtopreset";

TEST (PresetFileLoadSave, RoundTripsEveryLeadByte)
{
    ScratchFolder scratch;
    // Only categories 0 to 2 are saved. Category 2 loads back in bass mode, as the check below
    // expects.
    for (int category = 0; category < 3; ++category)
    {
        Synth source, destination;
        source.setLeadPatch (distinctPatch());
        const auto target = scratch.get().getChildFile (juce::String (category) + padFileName);

        ASSERT_TRUE (savePresetFile (source.wrapper, category, target));
        ASSERT_TRUE (loadPresetFile (destination.wrapper, destination.setBassMode, target));
        EXPECT_TRUE (samePatch (destination.leadPatch(), distinctPatch())) << category;
        EXPECT_EQ (destination.wrapper.isBassMode(), category == 2);
        EXPECT_EQ (destination.errors.size(), 0);

        // Apart from the sound and the root's name, uuid and mode, the file is the template.
        const auto saved = juce::ValueTree::fromXml (target.loadFileAsString());
        const auto templ = juce::ValueTree::fromXml (presetTemplateText (category));
        ASSERT_EQ (saved.getNumChildren(), templ.getNumChildren());
        // Starting at 1 skips the first child, so every later child must equal the template's
        // child exactly.
        for (int i = 1; i < templ.getNumChildren(); ++i)
            EXPECT_TRUE (saved.getChild (i).isEquivalentTo (templ.getChild (i)));
        // The uuid written to the root is the digits from the file name.
        EXPECT_EQ (saved["uuid"].toString(), uuidDigits);
    }
}

TEST (PresetFileLoadSave, OnlyTheSynthCategoriesAreWritten)
{
    ScratchFolder scratch;
    Synth synth;
    // These categories are refused, and no file is created for them.
    for (int category : { 3, 4, -1 })
    {
        const auto target = scratch.get().getChildFile ("x" + juce::String (category) + ".vemtopreset");
        EXPECT_FALSE (savePresetFile (synth.wrapper, category, target)) << category;
        EXPECT_FALSE (target.exists());
    }

    // A missing parent folder is not created, so the save fails.
    EXPECT_FALSE (savePresetFile (synth.wrapper, 0, scratch.get().getChildFile ("missing").getChildFile (padFileName)));
}

TEST (PresetFileLoadSave, BassModeFollowsTheSoundsMode)
{
    ScratchFolder scratch;
    Synth synth;
    const auto bassFile = scratch.get().getChildFile ("bass.vemtopreset");
    const auto leadFile = scratch.get().getChildFile ("lead.vemtopreset");
    ASSERT_TRUE (savePresetFile (synth.wrapper, 2, bassFile));
    ASSERT_TRUE (savePresetFile (synth.wrapper, 0, leadFile));

    EXPECT_TRUE (loadPresetFile (synth.wrapper, synth.setBassMode, bassFile));
    EXPECT_TRUE (synth.wrapper.isBassMode());
    EXPECT_TRUE (loadPresetFile (synth.wrapper, synth.setBassMode, leadFile));
    EXPECT_FALSE (synth.wrapper.isBassMode());
    // The no-sound case below shows that a load switches bass mode off before reading the sound.
    // So the bass file gives false then true, and the lead file gives false.
    EXPECT_EQ (synth.bassCalls, juce::Array<bool> ({ false, true, false }));
}

TEST (PresetFileLoadSave, ForeignOrCorruptFilesChangeNothing)
{
    ScratchFolder scratch;
    Synth saved;
    saved.setLeadPatch (distinctPatch());
    const auto good = scratch.get().getChildFile ("good.vemtopreset");
    ASSERT_TRUE (savePresetFile (saved.wrapper, 2, good));
    const auto goodText = good.loadFileAsString();

    // The refused files are a macro document whose sound looks valid, truncated XML, an empty
    // file, a non-numeric filterCutoff, a missing file and a folder.
    const juce::File refused[] = {
        scratch.write ("macro.vemtopreset", "<PatchMacro name=\"m\"><SoundPreset name=\"\"><SynthPatch mode=\"Bass\"/></SoundPreset></PatchMacro>"),
        scratch.write ("malformed.vemtopreset", goodText.substring (0, goodText.length() - 20)),
        scratch.write ("empty.vemtopreset", ""),
        scratch.write ("badnumber.vemtopreset", goodText.replace ("filterCutoff=\"", "filterCutoff=\"x")),
        scratch.get().getChildFile ("missing.vemtopreset"),
        scratch.get(),
    };

    for (const auto& file : refused)
    {
        Synth synth;
        // Bass mode is on beforehand, so any switch-off during a refused load would show.
        synth.wrapper.setBassMode (true);
        const auto before = synth.leadPatch();

        EXPECT_FALSE (loadPresetFile (synth.wrapper, synth.setBassMode, file)) << file.getFileName();
        EXPECT_TRUE (synth.wrapper.isBassMode()) << file.getFileName();
        // None of these files reaches the bass switch, unlike the preset without a sound below.
        EXPECT_TRUE (synth.bassCalls.isEmpty()) << file.getFileName();
        EXPECT_TRUE (samePatch (synth.leadPatch(), before)) << file.getFileName();
    }

    // A preset without a sound: bass mode is switched off, and the wrapper refuses.
    Synth synth;
    synth.wrapper.setBassMode (true);
    EXPECT_FALSE (loadPresetFile (synth.wrapper, synth.setBassMode, scratch.write ("nosound.vemtopreset", "<PresetEntry name=\"x\"/>")));
    EXPECT_FALSE (synth.wrapper.isBassMode());
}
} // namespace
