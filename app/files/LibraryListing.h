#pragma once

#include <juce_core/juce_core.h>

/*  Listing the library's folders without trusting what they hold. Names come straight from
    the platform's directory entries; names that are not valid UTF-8 are left out, as no list
    row could show them truthfully. Links are followed, but every real folder is searched at
    most once, whatever links point where, and only regular files are listed, so FIFOs,
    devices and sockets named like documents never reach a reader.

    A recursive listing goes breadth first and within bounds: a link to "/" or to any big
    tree costs a few milliseconds of the message thread, not seconds, and what it reached
    first (the folder's own files, then its subfolders') is what is kept. */

namespace vemto
{
/** How far a recursive listing searches. */
struct ListingLimits
{
    int maxDepth = 8;          // levels of folders below the listed one
    int maxFolders = 256;      // folders searched in all, the listed one included
    int maxEntries = 20000;    // directory entries looked at in all
};

/** What a listing found, and whether it stopped at a limit with folders left unsearched. */
struct FileListing
{
    juce::Array<juce::File> files;
    bool cut = false;
};

/** The regular files (or links to them) of `folder` whose names are valid UTF-8 and, unless
    `includeHidden`, do not start with "."; with `recursive` also those of its subfolders (and
    linked folders) that are not hidden, each real folder searched once, breadth first within
    `limits`. Unsorted; empty for a missing folder. */
FileListing listRegularFiles (const juce::File& folder, bool recursive, bool includeHidden = false,
                              const ListingLimits& limits = {});

/** True when `file` is (or links to) a regular file that this process may read and whose size
    is within `maxBytes`: what the library's readers can load. */
bool isLoadableFile (const juce::File& file, std::size_t maxBytes);

/** The order of names shown to users: ignoring case, with runs of digits compared as numbers
    ("Pad2" before "Pad10"). Negative, zero or positive. */
int compareNamesNaturally (const juce::String& a, const juce::String& b);
} // namespace vemto
