/*
 * Writes ValueTree documents to files as XML and reads them back. A write goes to a hidden
 * temporary file beside the target, which replaces the target only after every byte was written
 * and flushed. A read passes a regular file's bytes through the checked XML parser and gives an
 * invalid tree on any failure.
 */
#include "DocumentFiles.h"

#include "CheckedXml.h"
#include "RegularFileReader.h"

namespace vemto
{
bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    // Refuses an unset path, a folder, or a target whose parent folder is missing.
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        const auto written = out.writeText (text, false, false, "\r\n");
        out.flush();

        if (! written || out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool writeDocumentFile (const juce::ValueTree& document, const juce::File& target)
{
    if (! document.isValid())
        return false;

    return replaceFileWithText (target, document.toXmlString());
}

juce::ValueTree readDocumentFile (const juce::File& file)
{
    const auto bytes = readRegularFile (file);

    if (! bytes.has_value())
        return {};

    const auto xml = parseCheckedXml (*bytes);

    if (xml == nullptr)
        return {};

    return juce::ValueTree::fromXml (*xml);
}
} // namespace vemto
