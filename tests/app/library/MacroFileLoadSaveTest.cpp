// Saving the macro table with the wrapper's Lead sound as a macro file and loading it back.

#include "EngineAudioSource.h"
#include "LibraryTestSupport.h"
#include "MacroFile.h"

#include <gtest/gtest.h>

namespace
{
using namespace vemto;
using namespace library_test;

/** The processor's macro state with a wrapper and a recording bass-mode switch. */
struct MacroSynth
{
    SynthPatch leadPatch() const
    {
        SynthPatch patch {};
        wrapper.getPatchBytes (0, patch.bytes);
        return patch;
    }

    bool load (const juce::File& file)
    {
        return loadMacroFile (wrapper, setBassMode, file, slots, numMacros, macroName, currentMacroFile);
    }

    bool save (const juce::File& folder)
    {
        return saveMacroFile (wrapper, slots, macroName, currentMacroFile, folder) == MacroSaveResult::saved;
    }

    EngineAudioSource wrapper;
    MacroSlotTable slots;
    int numMacros = 0;
    juce::String macroName;
    juce::File currentMacroFile;
    juce::Array<bool> bassCalls;
    BassModeSetter setBassMode = [this] (bool on)
    {
        bassCalls.add (on);
        wrapper.setBassMode (on);
    };
};

TEST (MacroFileLoadSave, RoundTripsTableSoundAndBassMode)
{
    ScratchFolder scratch;
    const auto folder = scratch.get().getChildFile ("Macros");

    MacroSynth source;
    ASSERT_TRUE (source.wrapper.readPatchValueTree (0, soundPresetOf (distinctPatch())));
    source.wrapper.setBassMode (true);
    source.macroName = "Set";
    source.slots[0].name = "A";
    source.slots[0].param[0] = "77";
    source.slots[0].weight[0] = 0.75f;
    source.slots[5].name = "F";
    ASSERT_TRUE (source.save (folder)); // creates the folder

    MacroSynth loaded;
    ASSERT_TRUE (loaded.load (folder.getChildFile ("Set.macro")));
    EXPECT_EQ (std::memcmp (loaded.leadPatch().bytes, distinctPatch().bytes, synthPatchSize), 0);
    EXPECT_TRUE (loaded.wrapper.isBassMode());
    EXPECT_EQ (loaded.bassCalls, juce::Array<bool> ({ false, true }));
    EXPECT_EQ (loaded.macroName, "Set");
    EXPECT_EQ (loaded.numMacros, 2);
    EXPECT_EQ (loaded.slots[0].param[0], "77");
    EXPECT_EQ (loaded.slots[0].weight[0], 0.75f);
    EXPECT_EQ (loaded.slots[1].name, "F");
    EXPECT_EQ (loaded.currentMacroFile, folder.getChildFile ("Set.macro"));
}

TEST (MacroFileLoadSave, SavingKeepsTheLoadedFilesChildOrder)
{
    ScratchFolder scratch;
    MacroSynth synth;
    const auto paramsFirst = scratch.write ("first.macro",
        "<PatchMacro name=\"First\"><MacroParams><Parameter name=\"K\"/></MacroParams><SoundPreset name=\"\"><SynthPatch/></SoundPreset></PatchMacro>");

    ASSERT_TRUE (synth.load (paramsFirst));
    ASSERT_TRUE (synth.save (scratch.get()));
    const auto saved = juce::ValueTree::fromXml (scratch.get().getChildFile ("First.macro").loadFileAsString());
    EXPECT_EQ (childTypes (saved).joinIntoString (","), "MacroParams,SoundPreset");
}

TEST (MacroFileLoadSave, NamesThatCannotNameAFileAreRefused)
{
    ScratchFolder scratch;
    const auto folder = scratch.get().getChildFile ("Drovanix").getChildFile ("VemtoSynth").getChildFile ("Macros");
    MacroSynth synth;

    for (auto* name : { "", " ", "///", "../../../../escape" })
    {
        synth.macroName = name;
        EXPECT_FALSE (synth.save (folder)) << name;
    }
    EXPECT_FALSE (folder.exists());

    synth.macroName = "x/../../../../escape";
    EXPECT_TRUE (synth.save (folder));
    const auto written = scratch.get().findChildFiles (juce::File::findFiles, true, "*");
    ASSERT_EQ (written.size(), 1);
    EXPECT_EQ (written[0].getParentDirectory(), folder);
}

TEST (MacroFileLoadSave, ForeignFilesOnlyBecomeTheCurrentFile)
{
    ScratchFolder scratch;
    MacroSynth synth;
    synth.slots[0].name = "Kept";
    synth.macroName = "Kept";
    synth.numMacros = 1;
    synth.wrapper.setBassMode (true);
    const auto before = synth.leadPatch();

    const auto expectUnchanged = [&] (const juce::String& what)
    {
        EXPECT_EQ (synth.slots[0].name, "Kept") << what;
        EXPECT_EQ (synth.macroName, "Kept") << what;
        EXPECT_EQ (synth.numMacros, 1) << what;
        EXPECT_TRUE (synth.wrapper.isBassMode()) << what;
        EXPECT_TRUE (synth.bassCalls.isEmpty()) << what;
        EXPECT_EQ (std::memcmp (synth.leadPatch().bytes, before.bytes, synthPatchSize), 0) << what;
    };

    const auto missing = scratch.get().getChildFile ("missing.macro");
    EXPECT_FALSE (synth.load (missing));
    EXPECT_FALSE (synth.load (scratch.get()));
    EXPECT_EQ (synth.currentMacroFile, juce::File());
    expectUnchanged ("missing");

    const juce::File foreign[] = {
        scratch.write ("preset.macro", "<PresetEntry name=\"p\"><SoundPreset name=\"\"><SynthPatch mode=\"Lead\"/></SoundPreset></PresetEntry>"),
        scratch.write ("broken.macro", "<PatchMacro name=\"x\"><MacroParams>"),
        scratch.write ("badnumber.macro", "<PatchMacro name=\"x\"><SoundPreset name=\"\"><SynthPatch octave=\"two\"/></SoundPreset></PatchMacro>"),
    };
    for (const auto& file : foreign)
    {
        EXPECT_FALSE (synth.load (file)) << file.getFileName();
        EXPECT_EQ (synth.currentMacroFile, file);
        expectUnchanged (file.getFileName());
    }

    // A macro file without a sound: table and bass mode change, the wrapper refuses the sound.
    EXPECT_FALSE (synth.load (scratch.write ("nosound.macro", "<PatchMacro name=\"Only\"><MacroParams><Parameter name=\"P\"/></MacroParams></PatchMacro>")));
    EXPECT_EQ (synth.macroName, "Only");
    EXPECT_EQ (synth.slots[0].name, "P");
    EXPECT_FALSE (synth.wrapper.isBassMode());
}
} // namespace
