#pragma once

#include <juce_core/juce_core.h>

/*  Listing the library's folders without trusting what they hold. Names come straight from
    the platform's directory entries; only names that are valid UTF-8 become strings (JUCE's
    own directory iterator mis-sizes others and writes past its buffer). Links are followed,
    but every real folder is searched at most once, whatever links point where, and only
    regular files are listed, so FIFOs, devices and sockets named like documents never reach
    a reader. */

namespace vemto
{
/** The regular files (or links to them) of `folder` whose names are valid UTF-8 and, unless
    `includeHidden`, do not start with "."; with `recursive` also those of its subfolders (and
    linked folders) that are not hidden, each real folder searched once. Unsorted; empty for a
    missing folder. */
juce::Array<juce::File> listRegularFiles (const juce::File& folder, bool recursive, bool includeHidden = false);
} // namespace vemto
