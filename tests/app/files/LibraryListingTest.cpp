// What the load list and the macro arrows are given: only files that load, in the order users
// expect, found within bounds however big a tree a link leads into; and the save's sweep of
// temporary files left behind by saves cut short. Real files in a temporary library.

#include "LeftoverTemporaryFiles.h"
#include "LibraryListing.h"
#include "LibraryTestSupport.h"
#include "PresetLibrary.h"
#include "RegularFileReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>

namespace
{
using namespace vemto;
using namespace library_test;

const juce::String lead = "Drovanix/Vemto/Presets/Lead/";
const juce::String macros = "Drovanix/VemtoSynth/Macros/";

juce::StringArray fileNames (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFileName());
    return names;
}

/** Makes `file` `bytes` long without writing them (a sparse file beyond the first page). */
bool makeFileOfSize (const juce::File& file, juce::int64 bytes)
{
    const auto fd = open (file.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const auto written = write (fd, "<PresetEntry/>", 14) == 14 && ftruncate (fd, bytes) == 0;
    close (fd);
    return written;
}

/** Runs `body` as an unprivileged user when the tests run as root, who may read any file. */
template <typename Body>
void asUnprivilegedUser (Body&& body)
{
    const auto root = geteuid() == 0;
    if (root)
    {
        setfsgid (65534);
        setfsuid (65534);
    }
    body();
    if (root)
    {
        setfsuid (0);
        setfsgid (0);
    }
}

TEST (LibraryListing, ListsOnlyFilesTheReadersCanLoad)
{
    ScratchFolder scratch;
    const LibraryFolders folders (scratch.get());
    const auto good = scratch.write (lead + "Good_" + uuidDigits + ".vemtopreset", "<PresetEntry/>");
    const auto folder = good.getParentDirectory();
    ASSERT_TRUE (makeFileOfSize (folder.getChildFile ("Big_" + uuidDigits + ".vemtopreset"), 5 * 1024 * 1024));
    ASSERT_TRUE (makeFileOfSize (folder.getChildFile ("AtTheLimit_" + uuidDigits + ".vemtopreset"),
                                 (juce::int64) maxReadableDocumentBytes));
    if (! makeFileOfSize (folder.getChildFile ("Huge_" + uuidDigits + ".vemtopreset"), (juce::int64) 100 << 30))
        ADD_FAILURE() << "no sparse 100 GB file here";
    const auto unreadable = scratch.write (lead + "Locked_" + uuidDigits + ".vemtopreset", "<PresetEntry/>");
    ASSERT_EQ (chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_TRUE (makeFileOfSize (folders.getMacroFolder().getChildFile ("Big.macro"), 5 * 1024 * 1024)
                 || (folders.getMacroFolder().createDirectory()
                     && makeFileOfSize (folders.getMacroFolder().getChildFile ("Big.macro"), 5 * 1024 * 1024)));
    scratch.write (macros + "Small.macro", "<PatchMacro/>");

    asUnprivilegedUser ([&]
    {
        EXPECT_EQ (presetListNames (listLibraryPresets (folders, "lead")).joinIntoString (","), "AtTheLimit,Good");

        // The big macro file is no step of the arrows: they only ever reach the small one.
        EXPECT_EQ (fileNames (listLibraryMacros (folders)).joinIntoString (","), "Small.macro");
        for (int index : { 0, 1, -1, 5 })
            EXPECT_EQ (chooseLibraryMacro (folders, index).getFileName(), "Small.macro");
    });

    // A name the folder holds is still taken, loadable or not.
    EXPECT_TRUE (isPresetNameTaken (folder, "Big"));
    EXPECT_TRUE (isPresetNameTaken (folder, "Locked"));
}

TEST (LibraryListing, SortsByTheShownNameIgnoringCaseWithNumbersAsNumbersThenByPath)
{
    ScratchFolder scratch;
    const LibraryFolders folders (scratch.get());
    for (auto* name : { "Pad10", "pad", "Pad2", "Pad-1", "Pad", "sub/pad" })
        scratch.write (lead + name + "_" + uuidDigits + ".vemtopreset");

    const auto listed = listLibraryPresets (folders, "lead");
    EXPECT_EQ (presetListNames (listed).joinIntoString (","), "Pad,pad,pad,Pad-1,Pad2,Pad10");
    // Equal shown names keep the order of their paths, so every listing is the same.
    EXPECT_EQ (listed[0].getFileName(), "Pad_" + uuidDigits + ".vemtopreset");
    EXPECT_EQ (listed[1].getParentDirectory().getFileName(), "Lead");
    EXPECT_EQ (listed[2].getParentDirectory().getFileName(), "sub");

    struct Case { const char* a; const char* b; int order; };
    const Case cases[] {
        { "Pad", "pad", 0 },          { "Pad", "Pad-1", -1 },      { "Pad-1", "Pad2", -1 },
        { "Pad2", "Pad10", -1 },      { "Pad10", "pad9", 1 },      { "a007", "a7", 0 },
        { "a07b", "a7c", -1 },        { "x99999999999999999999", "x100000000000000000000", -1 },
        { "b", "B1", -1 },            { "", "a", -1 },             { "1", "", 1 },
        { "Zed", "alpha", 1 },        { "v1.10", "v1.9", 1 },
    };
    for (const auto& c : cases)
    {
        const auto sign = [] (int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ (sign (compareNamesNaturally (c.a, c.b)), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ (sign (compareNamesNaturally (c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

TEST (LibraryListing, ALinkToTheWholeFileSystemIsSearchedWithinBoundsAndSaysTheListIsCut)
{
    ScratchFolder scratch;
    const LibraryFolders folders (scratch.get());
    const auto folder = scratch.write (lead + "Pad_" + uuidDigits + ".vemtopreset").getParentDirectory();
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (folder.getChildFile ("everything"), false));

    bool cut = false;
    const auto start = std::chrono::steady_clock::now();
    const auto listed = listLibraryPresets (folders, "lead", &cut);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE (cut);
    EXPECT_EQ (presetListNames (listed)[0], "Pad"); // the folder's own files come first
    // Bounded, not endless: the walk takes about 0.15 s, a walk of the whole file system
    // minutes. A loaded machine only slows it.
    EXPECT_LT (std::chrono::duration_cast<std::chrono::seconds> (elapsed).count(), 30);

    // Without the link nothing is cut.
    ASSERT_TRUE (folder.getChildFile ("everything").deleteFile());
    listLibraryPresets (folders, "lead", &cut);
    EXPECT_FALSE (cut);
}

TEST (LibraryListing, StopsAtItsDepthAndFolderBoundsBreadthFirst)
{
    ScratchFolder scratch;
    juce::String path;
    for (int depth = 0; depth <= 5; ++depth)
    {
        scratch.write (path + "f" + juce::String (depth) + ".txt");
        path += "d/";
    }
    for (int i = 0; i < 4; ++i)
        scratch.write ("w" + juce::String (i) + "/g.txt");

    const auto names = [] (const FileListing& listing)
    {
        auto list = fileNames (listing.files);
        list.sort (false);
        return list.joinIntoString (",");
    };

    ListingLimits limits;
    const auto all = listRegularFiles (scratch.get(), true, false, limits);
    EXPECT_FALSE (all.cut);
    EXPECT_EQ (all.files.size(), 10);

    limits.maxDepth = 2;
    const auto shallow = listRegularFiles (scratch.get(), true, false, limits);
    EXPECT_TRUE (shallow.cut);
    EXPECT_EQ (names (shallow), "f0.txt,f1.txt,f2.txt,g.txt,g.txt,g.txt,g.txt");

    // Breadth first: the top folder, then its five subfolders, before anything deeper.
    limits = {};
    limits.maxFolders = 6;
    const auto few = listRegularFiles (scratch.get(), true, false, limits);
    EXPECT_TRUE (few.cut);
    EXPECT_EQ (names (few), "f0.txt,f1.txt,g.txt,g.txt,g.txt,g.txt");

    limits = {};
    limits.maxEntries = 3;
    EXPECT_TRUE (listRegularFiles (scratch.get(), true, false, limits).cut);
    EXPECT_FALSE (listRegularFiles (scratch.get(), false, false, {}).cut);
}

TEST (LibraryListing, ASaveRemovesOnlyItsOwnOldLeftoverTemporaryFiles)
{
    ScratchFolder scratch;
    const auto target = scratch.write ("Pad_" + uuidDigits + ".vemtopreset");
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2);

    const auto make = [&] (const juce::String& name, bool isOld)
    {
        const auto file = scratch.write (name);
        if (isOld)
        {
            EXPECT_TRUE (file.setLastModificationTime (old));
        }
        return file;
    };

    // What a save killed between writing and renaming leaves (the names JUCE's temporary
    // files take for a hidden file beside the target).
    const auto leftovers = { make (".Pad_" + uuidDigits + "_temp1a2b3c4d.vemtopreset", true),
                             make (".Warm_temp0.vemtopreset", true) };
    const auto kept = {
        make (".Pad_" + uuidDigits + "_temp9f.vemtopreset", false), // a save under way
        make ("Pad_temp1a2b.vemtopreset", true),                    // not hidden: a user's file
        make (".Pad_temp1a2b.macro", true),                          // another kind of document
        make (".Pad_tempXYZ.vemtopreset", true),                     // not the pattern
        make (".Pad_temp123456789.vemtopreset", true),               // too many digits
        make (".hidden.vemtopreset", true),
    };
    // A link named like one, to a file of the folder, old itself: not ours, kept.
    const auto link = scratch.get().getChildFile (".Link_temp1.vemtopreset");
    ASSERT_TRUE (target.createSymbolicLink (link, false));
    const timeval times[2] { { old.toMilliseconds() / 1000, 0 }, { old.toMilliseconds() / 1000, 0 } };
    ASSERT_EQ (lutimes (link.getFullPathName().toRawUTF8(), times), 0);

    EXPECT_EQ (removeLeftoverTemporaryFiles (target), 2);
    for (const auto& file : leftovers)
        EXPECT_FALSE (file.exists()) << file.getFileName();
    for (const auto& file : kept)
        EXPECT_TRUE (file.exists()) << file.getFileName();
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_TRUE (link.isSymbolicLink());
}
} // namespace
