#pragma once

#include <juce_core/juce_core.h>

namespace vemto
{
/** Writes `text` (UTF-8, no byte-order mark, "\r\n" line ends) to `target` through a hidden
    temporary file in the same folder, which then replaces the target. The target is only
    replaced when the whole text was written, so a failed write (missing folder, no
    permission, full disk) leaves any previous file as it was. True when the target now holds
    the text. */
bool replaceFileWithText (const juce::File& target, const juce::String& text);
} // namespace vemto
