/*
 * Deletes stale save leftovers beside a target. removeLeftoverTemporaryFiles lists the target's
 * folder, hidden files included and without descending, and keeps only names that
 * isTemporaryFileName accepts for the target's extension. It then checks each with lstat so that
 * only regular files count, and unlinks those last modified longer ago than the age limit.
 */
#include "LeftoverTemporaryFiles.h"

#include "LibraryListing.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vemto
{
bool isTemporaryFileName (const juce::String& fileName, const juce::String& extension)
{
    if (extension.isEmpty() || ! fileName.startsWithChar ('.') || ! fileName.endsWith (extension))
        return false;

    // The stem drops the leading dot and the extension: ".song_temp3f.xml" with ".xml" gives
    // "song_temp3f", whose digits are "3f".
    const auto stem = fileName.substring (1, fileName.length() - extension.length());
    const auto marker = stem.lastIndexOf ("_temp");

    if (marker < 0)
        return false;

    const auto digits = stem.substring (marker + 5);
    return digits.length() >= 1 && digits.length() <= 8 && digits.containsOnly ("0123456789abcdef");
}

int removeLeftoverTemporaryFiles (const juce::File& target, juce::Time now)
{
    const auto extension = target.getFileExtension();
    int removed = 0;

    if (extension.isEmpty())
        return removed;

    for (const auto& file : listRegularFiles (target.getParentDirectory(), false, true).files)
    {
        if (file == target || ! isTemporaryFileName (file.getFileName(), extension))
            continue;

        // lstat: a link named like a temporary file is not one of ours.
        struct stat info {};
        const auto path = file.getFullPathName();

        if (lstat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            continue;

        // st_mtime is in whole seconds, hence the factor of 1000.
        const auto ageMs = now.toMilliseconds() - (juce::int64) info.st_mtime * 1000;

        // Only successful unlinks are counted.
        if (ageMs > leftoverTemporaryFileAgeMs && unlink (path.toRawUTF8()) == 0)
            ++removed;
    }

    return removed;
}
} // namespace vemto
