#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/*  Reading XML text from files (library documents, the settings file and the device set-up
    kept in it). The text is parsed by expat, which is built for untrusted input, and the
    juce::XmlElement is built here from its events, one element at a time on an explicit
    stack: JUCE's own XML parser never sees text from a file.

    Refused, besides anything that is not well-formed XML 1.0 in UTF-8: a DOCTYPE (and with it
    every entity declaration), processing instructions (the XML declaration is not one), any
    entity but the five predefined ones and character references, nesting deeper than the
    vocabulary allows, and element or attribute names the vocabulary does not hold. JUCE keeps
    every name it meets in one sorted pool, where each new name moves all later ones; reading
    only known names keeps the time a document takes in proportion to its size.

    What is kept, as JUCE's parser keeps it: text that is not only blanks becomes a text
    element (comments are dropped from it), each CDATA section becomes its own text element,
    and control characters, U+FFFE and U+FFFF written as character references (as JUCE's
    writer writes them in names) are read back, although XML 1.0 does not allow them: every
    document JUCE's writer makes of text without NUL reads back equal. */

namespace vemto
{
/** The element and attribute names a kind of document may hold and how deep it may nest. */
class DocumentVocabulary
{
public:
    DocumentVocabulary (std::initializer_list<const char*> elementNames,
                        std::initializer_list<const char*> attributeNames,
                        int maxDepth);

    /** Adds names (the patch byte attributes come from their descriptor table). */
    void addAttributeName (const char* name);

    /** The pooled name for `name`, or null when the vocabulary does not hold it. */
    const juce::Identifier* findElement (std::string_view name) const;
    const juce::Identifier* findAttribute (std::string_view name) const;

    int getMaxDepth() const { return maxDepth; }

    /** Makes the elements at `depth` (the root is at 1) entries that are left out alone, with
        all they hold, when they hold a name the vocabulary does not know or nest too deep,
        instead of the whole document being refused: one odd entry of a list must not cost
        the others. */
    void addDroppableDepth (int depth);

    /** The depth of the innermost droppable element at or above `depth`, or 0 when none. */
    int droppableDepthAtOrAbove (int depth) const;

private:
    using Names = std::vector<std::pair<std::string, juce::Identifier>>;
    static void add (Names& names, const char* name);
    static const juce::Identifier* find (const Names& names, std::string_view name);

    Names elements, attributes;
    int maxDepth;
    std::vector<int> droppableDepths;
};

/** The root element of `text` (UTF-8; one leading byte-order mark is skipped, a second
    refused), or null when it is refused (see above). */
std::unique_ptr<juce::XmlElement> readDocumentXml (std::string_view text, const DocumentVocabulary& vocabulary);

/** The same for JUCE text (a settings value). */
std::unique_ptr<juce::XmlElement> readDocumentXml (const juce::String& text, const DocumentVocabulary& vocabulary);

/** The same for the bytes of a file. */
std::unique_ptr<juce::XmlElement> readDocumentXml (const juce::MemoryBlock& bytes, const DocumentVocabulary& vocabulary);
} // namespace vemto
