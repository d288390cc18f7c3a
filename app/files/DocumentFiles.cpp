#include "DocumentFiles.h"

#include "DocumentXml.h"
#include "RegularFileReader.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace vemto
{
namespace
{
/** Asks the system to put what it holds of `item` on the disk: a file's contents, or a
    folder's list of names (where a rename is recorded). True when it did, or where the
    platform has no such request (there the stream's own flush reaches the disk). */
bool syncToDisk (const juce::File& item)
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    const auto handle = ::open (item.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;

   #if JUCE_MAC
    // A plain fsync leaves the data in the drive's cache there.
    const auto synced = ::fcntl (handle, F_FULLFSYNC) == 0 || ::fsync (handle) == 0;
   #else
    const auto synced = ::fsync (handle) == 0;
   #endif
    ::close (handle);
    return synced;
   #else
    juce::ignoreUnused (item);
    return true;
   #endif
}
} // namespace

juce::MemoryBlock fileBytesOfText (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return bytes.getMemoryBlock();
}

bool replaceFileWithText (const juce::File& target, const juce::String& text, std::size_t maxBytes)
{
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    const auto bytes = fileBytesOfText (text);

    // A file its reader would refuse is never written: the save fails and the old one stays.
    if (bytes.getSize() > maxBytes)
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        const auto written = out.write (bytes.getData(), bytes.getSize());
        out.flush();

        if (! written || out.getStatus().failed())
            return false;
    }

    // The new text is on the disk before the rename makes it the target, and the rename is
    // on the disk before the save counts as done: a power cut leaves the old file or the new
    // one, never an empty one.
    if (! syncToDisk (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
        return false;

    syncToDisk (target.getParentDirectory());
    return true;
}

std::optional<juce::String> readableDocumentText (const juce::ValueTree& document, const DocumentVocabulary& vocabulary)
{
    if (! document.isValid())
        return std::nullopt;

    auto text = document.toXmlString();
    const auto bytes = fileBytesOfText (text);

    if (bytes.getSize() > maxReadableDocumentBytes)
        return std::nullopt;

    const auto xml = readDocumentXml (bytes, vocabulary);
    if (xml == nullptr || ! juce::ValueTree::fromXml (*xml).isEquivalentTo (document))
        return std::nullopt;

    return text;
}

bool readsBackEqual (const juce::ValueTree& document, const DocumentVocabulary& vocabulary)
{
    return readableDocumentText (document, vocabulary).has_value();
}

bool writeDocumentFile (const juce::ValueTree& document, const juce::File& target, const DocumentVocabulary& vocabulary)
{
    const auto text = readableDocumentText (document, vocabulary);
    return text.has_value() && replaceFileWithText (target, *text);
}

bool pathIsTaken (const juce::File& file)
{
    struct stat info {};
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

juce::File setFileAside (const juce::File& file)
{
    if (file == juce::File() || ! pathIsTaken (file))
        return {};

    auto kept = file.getSiblingFile (file.getFileName() + ".unreadable");
    for (int n = 2; pathIsTaken (kept); ++n)
        kept = file.getSiblingFile (file.getFileName() + ".unreadable-" + juce::String (n));

    if (std::rename (file.getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8()) != 0)
        return {};

    return kept;
}

juce::ValueTree readDocumentFile (const juce::File& file, const DocumentVocabulary& vocabulary)
{
    const auto bytes = readRegularFile (file);

    if (! bytes.has_value())
        return {};

    const auto xml = readDocumentXml (*bytes, vocabulary);

    if (xml == nullptr)
        return {};

    return juce::ValueTree::fromXml (*xml);
}
} // namespace vemto
