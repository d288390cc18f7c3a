#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>

/*  The gate in front of JUCE's XML parser. That parser recurses once per nesting level, loops
    for ever on a processing instruction followed by text inside an element, and expands
    DOCTYPE entities without bound, so no text from a file reaches it unchecked.

    The check accepts a plain subset of XML that covers everything JUCE writes and every
    library document: an optional declaration and comments before the root element; elements
    with ASCII names and quoted attributes; text, comments and CDATA inside elements; the five
    named entities and numeric character references; closing tags that match their opening
    tag. It refuses DOCTYPE and entity declarations, processing instructions after the
    declaration, other entities, malformed UTF-8 and NUL, anything after the root but
    comments, and nesting deeper than the limit, counted element by element exactly as the
    parser will see them (comments and CDATA hide no tags from it). It runs in one pass
    without recursion. */

namespace vemto
{
/** Library documents nest a handful of levels deep; settings a few more. */
constexpr int maxXmlDepth = 64;

/** Whether `text` (UTF-8) is in the subset above, nested at most `maxDepth` elements deep. */
bool isCheckedXml (std::string_view text, int maxDepth = maxXmlDepth);

/** The root element of `text` when it passes isCheckedXml and JUCE's parser reads it; null
    otherwise. */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text, int maxDepth = maxXmlDepth);

/** The same for the bytes of a file (a UTF-8 byte-order mark is skipped). */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::MemoryBlock& bytes, int maxDepth = maxXmlDepth);
} // namespace vemto
