// The library as the dialogs and the macro panel drive it through the processor.

#include "DrovaSynthLiteAudioProcessor.h"
#include "LibraryTestSupport.h"
#include "PresetFileNames.h"
#include "PresetLibrary.h"
#include "ProcessorPresetLibrary.h"

#include <gtest/gtest.h>

namespace
{
using namespace vemto;
using namespace library_test;

// Two processors that share one scratch library folder, so one can save while the other lists and
// loads.
struct Processors
{
    Processors()
    {
        // Both processors are pointed at the scratch folder before any test touches the library.
        for (auto* p : { &first, &second })
            p->libraryFolders = LibraryFolders (scratch.get());
    }

    // Reads part 0's bytes into a zero-initialised patch for byte-wise comparison.
    static SynthPatch leadPatch (DrovaSynthLiteAudioProcessor& p)
    {
        SynthPatch patch {};
        p.getEngine().getPatchBytes (0, patch.bytes);
        return patch;
    }

    static juce::String fileNameFor (const juce::String& typed)
    {
        // The typed name, extension and a fresh Uuid go through makePresetFileName, then the
        // result is sanitised.
        return sanitizePresetFileName (makePresetFileName (typed, ".vemtopreset", juce::Uuid()));
    }

    // Declared before the processors, so the folder is created before them and outlives them.
    ScratchFolder scratch;
    DrovaSynthLiteAudioProcessor first, second;
};

TEST (ProcessorPresetLibrary, SavedPresetsAreListedAndLoadedWithTheirBassMode)
{
    Processors p;
    // A distinct patch, so a matching load cannot come from default bytes.
    ASSERT_TRUE (p.first.getEngine().readPatchValueTree (0, soundPresetOf (distinctPatch())));

    EXPECT_EQ (savePresetToLibrary (p.first, "Bass", "DeepSub", Processors::fileNameFor ("DeepSub"), false), PresetSaveResult::saved);
    EXPECT_TRUE (p.first.bassModeShown);
    // Saving the same name a second time reports nameTaken instead of overwriting.
    EXPECT_EQ (savePresetToLibrary (p.first, "Bass", "DeepSub", Processors::fileNameFor ("DeepSub"), false), PresetSaveResult::nameTaken);

    // Listing under "bass" finds the file saved under "Bass".
    const auto listed = listLibraryPresets (p.second.libraryFolders, "bass");
    ASSERT_EQ (listed.size(), 1);
    EXPECT_EQ (presetListNames (listed)[0], "DeepSub");

    EXPECT_TRUE (loadLibraryPreset (p.second, listed[0]));
    EXPECT_TRUE (p.second.bassModeShown);
    EXPECT_TRUE (p.second.getEngine().isBassMode());
    EXPECT_EQ (std::memcmp (Processors::leadPatch (p.second).bytes, distinctPatch().bytes, synthPatchSize), 0);

    // The file may have gone since it was listed.
    ASSERT_TRUE (listed[0].deleteFile());
    // Once the file is deleted, both loaders return false.
    EXPECT_FALSE (loadLibraryPreset (p.second, listed[0]));
    EXPECT_FALSE (loadLibraryFile (p.second, listed[0]));
}

TEST (ProcessorPresetLibrary, AMacroFileGivenToThePresetLoaderIsRefused)
{
    Processors p;
    p.first.macroName = "Set";
    p.first.setBassMode (true);
    ASSERT_EQ (p.first.saveMacroFile(), MacroSaveResult::saved);
    const auto macroFile = p.first.libraryFolders.getMacroFolder().getChildFile ("Set.macro");

    p.second.setBassMode (true);
    // The preset loader rejects the macro file and leaves bass mode as it was.
    EXPECT_FALSE (p.second.loadPresetFile (0, macroFile));
    EXPECT_TRUE (p.second.bassModeShown);
    EXPECT_TRUE (p.second.getEngine().isBassMode());

    // Through the load dialog's macro path it loads as a macro file.
    p.second.setBassMode (false);
    // loadLibraryFile sends the file to macro loading, which restores the macro name and the bass
    // flag.
    EXPECT_TRUE (loadLibraryFile (p.second, macroFile));
    EXPECT_EQ (p.second.macroName, "Set");
    EXPECT_TRUE (p.second.bassModeShown);
}

TEST (ProcessorPresetLibrary, MacroSavesFollowTheWrappersBassFlag)
{
    Processors p;
    auto& slots = p.first.macroSlots;
    slots[0].name = "A";
    slots[2].name = "B";
    slots[5].name = "C";
    // Of the three destination strings only "77" survives loading, so the loaded slot has one
    // destination.
    slots[5].param = { "", "-1", "77" };
    slots[5].weight[2] = 0.5f;
    p.first.macroName = "Trio";
    // The save reads the engine's mode, so bassModeShown becomes true even though it was never set
    // through the processor.
    p.first.getEngine().setBassMode (true); // behind the processor's back: bassModeShown lags

    ASSERT_EQ (p.first.saveMacroFile(), MacroSaveResult::saved);
    EXPECT_TRUE (p.first.macroSaved);
    EXPECT_TRUE (p.first.bassModeShown);

    ASSERT_TRUE (p.second.loadMacroFile (0, p.first.libraryFolders.getMacroFolder().getChildFile ("Trio.macro")));
    // Named slots 0, 2 and 5 load as three consecutive macros, with C landing at index 2.
    EXPECT_EQ (p.second.numMacros, 3);
    EXPECT_EQ (p.second.macroSlots[2].name, "C");
    EXPECT_EQ (p.second.macroSlots[2].numDestinations, 1);
    EXPECT_EQ (p.second.macroSlots[2].param[0], "77");
    EXPECT_TRUE (p.second.bassModeShown);

    p.second.macroName = "";
    // An empty name is refused as unusableName and clears macroSaved.
    EXPECT_EQ (p.second.saveMacroFile(), MacroSaveResult::unusableName);
    EXPECT_FALSE (p.second.macroSaved);
}

TEST (ProcessorPresetLibrary, MacroArrowsLoadTheSortedFilesInTurn)
{
    Processors p;
    int index = 0;

    // An empty or missing macro folder changes nothing.
    p.second.macroName = "Before";
    // With no macro folder the call fails and leaves macroName unchanged.
    EXPECT_FALSE (selectLibraryMacro (p.second, index));
    EXPECT_EQ (p.second.macroName, "Before");
    p.second.libraryFolders.getMacroFolder().createDirectory();
    index = 1;
    EXPECT_FALSE (selectLibraryMacro (p.second, index));
    // An empty folder also fails, and it resets the index to 0.
    EXPECT_EQ (index, 0);
    EXPECT_EQ (p.second.macroName, "Before");

    for (auto* name : { "C", "A", "b" })
    {
        p.first.macroName = name;
        ASSERT_EQ (p.first.saveMacroFile(), MacroSaveResult::saved);
    }

    // Files sort without regard to case as A, b, C. Index 3 wraps to 0 and -1 wraps to 2.
    const std::tuple<int, int, const char*> steps[] = { { 1, 1, "b" }, { 2, 2, "C" }, { 3, 0, "A" }, { -1, 2, "C" } };
    for (const auto& [stepped, wrapped, name] : steps)
    {
        index = stepped;
        EXPECT_TRUE (selectLibraryMacro (p.second, index)) << stepped;
        EXPECT_EQ (index, wrapped);
        EXPECT_EQ (p.second.macroName, name);
    }
}
} // namespace
