#include "DocumentFiles.h"

namespace vemto
{
bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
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
    if (! file.existsAsFile())
        return {};

    const auto text = file.loadFileAsString();

    // The parser accepts a document cut off inside its root's opening tag as a root without
    // children; a whole document always ends with a closing ">".
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    const auto xml = juce::XmlDocument::parse (text);

    if (xml == nullptr)
        return {};

    return juce::ValueTree::fromXml (*xml);
}
} // namespace vemto
