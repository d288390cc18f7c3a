#include "TextFileReplacement.h"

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
} // namespace vemto
