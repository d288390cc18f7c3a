/*
 * Lists regular files with POSIX directory calls. listRegularFiles fills a Search, whose run takes
 * folders from the front of a queue, so the search goes breadth first. searchFolder skips folders
 * already seen by device and inode and counts entries against the limits, and addEntry keeps
 * regular files and queues subfolders one level deeper. Reaching a limit sets cut. isLoadableFile
 * applies the same regular-file test plus a size and read-access check, and compareNamesNaturally
 * orders names ignoring case, with runs of digits compared as numbers.
 */
#include "LibraryListing.h"

#include "Utf8Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <utility>

namespace vemto
{
namespace
{
/** A real folder, whatever path or link reached it. */
using FolderIdentity = std::pair<dev_t, ino_t>;

struct DirectoryCloser
{
    void operator() (DIR* directory) const { closedir (directory); }
};

struct PendingFolder
{
    juce::File folder;
    int depth;
};

struct Search
{
    bool recursive = false;
    bool includeHidden = false;
    ListingLimits limits;
    // Identities of folders already opened; a folder reached again through any path or link is
    // skipped, so link cycles end.
    std::set<FolderIdentity> searched;
    std::deque<PendingFolder> pending;
    int foldersSearched = 0;
    int entriesSeen = 0;
    FileListing result;

    void run (const juce::File& folder)
    {
        pending.push_back ({ folder, 0 });

        while (! pending.empty())
        {
            // Checked before each folder; reaching here means queued folders are left unsearched,
            // so the listing is marked cut.
            if (foldersSearched >= limits.maxFolders || entriesSeen >= limits.maxEntries)
            {
                result.cut = true;
                return;
            }

            const auto next = pending.front();
            pending.pop_front();
            searchFolder (next.folder, next.depth);
        }
    }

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

        ++foldersSearched;

        while (auto* entry = readdir (directory.get()))
        {
            // Every entry counts, "." and ".." and skipped names included.
            if (++entriesSeen > limits.maxEntries)
            {
                result.cut = true;
                return;
            }

            addEntry (folder, entry->d_name, depth);
        }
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
        {
            result.files.add (child);
        }
        else if (S_ISDIR (info.st_mode) && recursive && ! hidden)
        {
            // The listed folder is at depth 0; with maxDepth 8, folders at depth 8 are searched,
            // but their own subfolders only set cut.
            if (depth < limits.maxDepth)
                pending.push_back ({ child, depth + 1 });
            else
                result.cut = true;
        }
    }
};

bool isAsciiDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}
} // namespace

FileListing listRegularFiles (const juce::File& folder, bool recursive, bool includeHidden, const ListingLimits& limits)
{
    // The default File (empty path) gives an empty listing that is not cut.
    if (folder == juce::File())
        return {};

    Search search;
    search.recursive = recursive;
    search.includeHidden = includeHidden;
    search.limits = limits;
    search.run (folder);
    return std::move (search.result);
}

bool isLoadableFile (const juce::File& file, std::size_t maxBytes)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    // The sign check comes before the cast to size_t, so a negative size cannot wrap to a huge
    // one.
    return stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0
           && (std::size_t) info.st_size <= maxBytes
           // As the reader's open() will be judged: by the effective (file-system) identity.
           && faccessat (AT_FDCWD, path.toRawUTF8(), R_OK, AT_EACCESS) == 0;
}

int compareNamesNaturally (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();

    for (;;)
    {
        // When one name ends, the shorter one comes first: "Pad" before "Pad2"; both ending
        // together gives 0.
        if (p.isEmpty() || q.isEmpty())
            return p.isEmpty() ? (q.isEmpty() ? 0 : -1) : 1;

        if (isAsciiDigit (*p) && isAsciiDigit (*q))
        {
            // Numbers of any length: leading zeros skipped, then the longer run of digits is
            // the greater number, and runs of one length compare digit by digit.
            while (*p == '0' && isAsciiDigit (p[1]))
                ++p;
            while (*q == '0' && isAsciiDigit (q[1]))
                ++q;

            auto endP = p, endQ = q;
            int lengthP = 0, lengthQ = 0;
            while (isAsciiDigit (*endP)) { ++endP; ++lengthP; }
            while (isAsciiDigit (*endQ)) { ++endQ; ++lengthQ; }

            if (lengthP != lengthQ)
                return lengthP < lengthQ ? -1 : 1;

            for (; p != endP; ++p, ++q)
                if (*p != *q)
                    return *p < *q ? -1 : 1;

            // Equal numbers carry on with what follows; "a01" and "a1" compare as equal.
            continue;
        }

        // Outside digit runs, characters compare one at a time after lower-casing.
        const auto c = juce::CharacterFunctions::toLowerCase (p.getAndAdvance());
        const auto d = juce::CharacterFunctions::toLowerCase (q.getAndAdvance());

        if (c != d)
            return c < d ? -1 : 1;
    }
}
} // namespace vemto
