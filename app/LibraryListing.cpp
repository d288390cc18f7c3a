#include "LibraryListing.h"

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

int sequenceLength (unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0; // continuation byte, overlong lead (C0, C1) or past U+10FFFF
}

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

bool isValidUtf8 (const char* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length;)
    {
        const auto lead = (unsigned char) bytes[i];
        const auto count = sequenceLength (lead);

        if (lead == 0 || count == 0 || i + (std::size_t) count > length)
            return false;

        const auto second = count > 1 ? (unsigned char) bytes[i + 1] : 0x80;
        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) // overlong, surrogate
            || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f)) // overlong, past U+10FFFF
            return false;

        for (int k = 1; k < count; ++k)
            if (((unsigned char) bytes[i + (std::size_t) k] & 0xc0) != 0x80)
                return false;

        i += (std::size_t) count;
    }

    return true;
}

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
