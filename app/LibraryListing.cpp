#include "LibraryListing.h"

#include "Utf8Text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace vemto
{
namespace
{
/** A real folder, whatever path or link reached it. */
using FolderIdentity = std::pair<dev_t, ino_t>;

// Far deeper than any library; bounds the search of a tree that keeps getting new folders.
constexpr int maxFolderDepth = 32;

struct DirectoryCloser
{
    void operator() (DIR* directory) const { closedir (directory); }
};

struct Search
{
    bool recursive = false;
    bool includeHidden = false;
    std::set<FolderIdentity> searched;
    juce::Array<juce::File> found;

    void searchFolder (const juce::File& folder, int depth)
    {
        struct stat info {};
        const auto path = folder.getFullPathName();

        if (stat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
            return;

        if (! searched.insert ({ info.st_dev, info.st_ino }).second)
            return;

        std::unique_ptr<DIR, DirectoryCloser> directory (opendir (path.toRawUTF8()));
        if (directory == nullptr)
            return;

        while (auto* entry = readdir (directory.get()))
            addEntry (folder, entry->d_name, depth);
    }

    void addEntry (const juce::File& folder, const char* name, int depth)
    {
        const auto length = std::strlen (name);

        const bool hidden = name[0] == '.';
        const bool dotEntry = std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0;

        if (dotEntry || (hidden && ! includeHidden) || ! isValidUtf8 (name, length))
            return;

        // Joined by hand: getChildFile would read a name starting with "~" as a home folder.
        const juce::File child (folder.getFullPathName() + "/" + juce::String::fromUTF8 (name, (int) length));
        struct stat info {};

        // stat follows links: a link counts as what it points at, a dangling one not at all.
        if (stat (child.getFullPathName().toRawUTF8(), &info) != 0)
            return;

        if (S_ISREG (info.st_mode))
            found.add (child);
        else if (S_ISDIR (info.st_mode) && recursive && ! hidden && depth < maxFolderDepth)
            searchFolder (child, depth + 1);
    }
};
} // namespace

juce::Array<juce::File> listRegularFiles (const juce::File& folder, bool recursive, bool includeHidden)
{
    if (folder == juce::File())
        return {};

    Search search;
    search.recursive = recursive;
    search.includeHidden = includeHidden;
    search.searchFolder (folder, 0);
    return std::move (search.found);
}
} // namespace vemto
