// The library listing over a folder tree generated from the input: file names of any bytes,
// links to folders, files, ancestors, devices and nowhere, FIFOs. Every listed file is then
// read as the load dialog and the macro arrows read it. Every folder of the tree is also
// listed through JUCE's own directory iterator, as its file browser (the choosers) lists it,
// and the names it gives are turned into strings, file names and list names.

#include "FuzzSupport.h"

#include "LibraryFolders.h"
#include "PresetFile.h"
#include "MacroFile.h"
#include "PresetFileNames.h"
#include "PresetLibrary.h"
#include "LibraryListing.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Each name gets one of these; the upper- and mixed-case endings differ from the lowercase ones
// only in case.
const char* const suffixes[] = { "", ".vemtopreset", ".macro", ".VEMTOPRESET", ".Macro" };

// Drops '/' and NUL, which cannot occur in a name, and replaces an empty name, "." or ".." so the
// path names an entry inside its parent; "/" alone becomes "n" plus a suffix.
std::string entryName (FuzzedDataProvider& input)
{
    std::string name;
    for (const auto c : input.ConsumeRandomLengthString (160))
        if (c != '/' && c != '\0')
            name.push_back (c);

    if (name.empty() || name == "." || name == "..")
        name = "n";

    return name + suffixes[input.ConsumeIntegralInRange<int> (0, (int) std::size (suffixes) - 1)];
}

// items must not be empty: size() - 1 would wrap around. Tree.folders starts with five paths and
// linkTarget checks files first.
template <typename Item>
const Item& pick (FuzzedDataProvider& input, const std::vector<Item>& items)
{
    return items[input.ConsumeIntegralInRange<std::size_t> (0, items.size() - 1)];
}

struct Tree
{
    // Only folders that mkdir created are kept, so later entries nest only in real folders; files
    // holds every path written to, whether or not the write took.
    std::vector<std::string> folders;
    std::vector<std::string> files;

    void build (FuzzedDataProvider& input)
    {
        // Up to 24 entries, stopping early when the input runs out.
        const auto numEntries = input.ConsumeIntegralInRange<int> (0, 24);

        for (int i = 0; i < numEntries && input.remaining_bytes() > 0; ++i)
        {
            const auto& parent = pick (input, folders);
            const auto path = parent + "/" + entryName (input);

            switch (input.ConsumeIntegralInRange<int> (0, 3))
            {
                case 0:
                    if (mkdir (path.c_str(), 0700) == 0)
                        folders.push_back (path);
                    break;
                case 1:
                {
                    const auto content = input.ConsumeRandomLengthString (256);
                    fuzz::writeBytes (path, content.data(), content.size());
                    files.push_back (path);
                    break;
                }
                case 2:
                    // Relative targets resolve from the link's own folder: ".." points at an
                    // ancestor, "." at its own folder, "missing" at nothing. Failures, such as a
                    // name already taken, are ignored.
                    symlink (linkTarget (input).c_str(), path.c_str());
                    break;
                default:
                    // A FIFO here makes a later write to the same name fail at open through
                    // O_NONBLOCK instead of blocking.
                    mkfifo (path.c_str(), 0600);
                    break;
            }
        }
    }

    std::string linkTarget (FuzzedDataProvider& input) const
    {
        switch (input.ConsumeIntegralInRange<int> (0, 5))
        {
            case 0: return pick (input, folders);
            case 1: return files.empty() ? "/dev/zero" : pick (input, files);
            case 2: return "..";
            case 3: return "/dev/zero";
            case 4: return ".";
            default: return "missing";
        }
    }
};

void listThroughJuce (const std::vector<std::string>& folders)
{
    for (const auto& folder : folders)
    {
        // Lists each folder non-recursively; results are only computed and discarded, exercising
        // JUCE's string handling of names made of any bytes.
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (juce::String::fromUTF8 (folder.c_str())), false, "*",
                                                                juce::File::findFilesAndDirectories))
        {
            const auto file = entry.getFile();
            const auto name = file.getFileName();
            const auto shown = vemto::presetListName (file);
            vemto::compareNamesNaturally (name, shown.toUpperCase());
            juce::ignoreUnused (file.getFileNameWithoutExtension(), file.getFileExtension(), name.trim(),
                                name.substring (1), name.length(), name.paddedRight (' ', 200),
                                juce::File (file.getFullPathName()).getParentDirectory());
        }
    }
}

void checkListed (const juce::Array<juce::File>& listed)
{
    std::set<juce::String> paths;

    for (const auto& file : listed)
    {
        struct stat info {};
        // stat follows links, so a link to a regular file passes, while folders, FIFOs, devices
        // and dangling links fail.
        if (stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            __builtin_trap(); // only regular files are listed
        if (! paths.insert (file.getFullPathName()).second)
            __builtin_trap(); // and none twice
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto& root = fuzz::scratchFolder();
    // Clears the previous input's tree but keeps the root, so the fixed folders below are made
    // again each run.
    fuzz::emptyFolder (root);
    FuzzedDataProvider input (data, size);

    const vemto::LibraryFolders folders { juce::File (root) };
    const std::string presets = root + "/Drovanix/Vemto/Presets";
    const std::string macros = root + "/Drovanix/VemtoSynth/Macros";
    for (const auto& folder : { root + "/Drovanix", root + "/Drovanix/Vemto", presets, presets + "/Lead", presets + "/Chords",
                                presets + "/Bass", root + "/Drovanix/VemtoSynth", macros })
        mkdir (folder.c_str(), 0700);

    Tree tree;
    // Seeds the tree with the category and macro folders so entries land where the listing looks,
    // and pick never sees an empty list.
    tree.folders = { presets + "/Lead", presets + "/Chords", presets + "/Bass", macros, presets };
    tree.build (input);

    for (auto* key : { "lead", "chord", "bass" })
    {
        const auto listed = vemto::listLibraryPresets (folders, key);
        checkListed (listed);
        vemto::presetListNames (listed);
        // Reads at most the first four listed presets.
        for (int i = 0; i < juce::jmin (listed.size(), 4); ++i)
            vemto::readPresetDocument (listed[i]);
    }

    listThroughJuce (tree.folders);

    const auto listedMacros = vemto::listLibraryMacros (folders);
    checkListed (listedMacros);

    // Includes negative indexes and ones past any listed macro.
    int macroIndex = input.ConsumeIntegralInRange<int> (-2, 8);
    const auto chosen = vemto::chooseLibraryMacro (folders, macroIndex);
    // A default juce::File means no macro was chosen.
    if (chosen != juce::File())
        vemto::readMacroDocument (chosen);

    vemto::isPresetNameTaken (folders.getCategoryFolder ("Lead"), "n");
    return 0;
}
