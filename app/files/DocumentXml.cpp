#include "DocumentXml.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>

namespace vemto
{
DocumentVocabulary::DocumentVocabulary (std::initializer_list<const char*> elementNames,
                                        std::initializer_list<const char*> attributeNames,
                                        int depthLimit)
    : maxDepth (depthLimit)
{
    for (auto* name : elementNames)
        add (elements, name);
    for (auto* name : attributeNames)
        add (attributes, name);
}

void DocumentVocabulary::addAttributeName (const char* name)
{
    add (attributes, name);
}

void DocumentVocabulary::addDroppableDepth (int depth)
{
    droppableDepths.push_back (depth);
}

int DocumentVocabulary::droppableDepthAtOrAbove (int depth) const
{
    int found = 0;
    for (auto d : droppableDepths)
        if (d <= depth && d > found)
            found = d;
    return found;
}

void DocumentVocabulary::add (Names& names, const char* name)
{
    const std::string_view text (name);
    const auto at = std::lower_bound (names.begin(), names.end(), text, [] (const auto& entry, std::string_view n) {
        return std::string_view (entry.first) < n;
    });

    if (at == names.end() || at->first != text)
        names.insert (at, { std::string (text), juce::Identifier (name) });
}

const juce::Identifier* DocumentVocabulary::find (const Names& names, std::string_view name)
{
    const auto at = std::lower_bound (names.begin(), names.end(), name, [] (const auto& entry, std::string_view n) {
        return std::string_view (entry.first) < n;
    });

    return at != names.end() && at->first == name ? &at->second : nullptr;
}

const juce::Identifier* DocumentVocabulary::findElement (std::string_view name) const
{
    return find (elements, name);
}

const juce::Identifier* DocumentVocabulary::findAttribute (std::string_view name) const
{
    return find (attributes, name);
}

namespace
{
/*  JUCE's writer puts characters that XML 1.0 does not allow (controls in a name, say, or
    U+FFFE and U+FFFF pasted into one) as character references, which expat refuses. Before
    parsing, each such reference becomes a reference to a stand-in in the last private-use
    plane, U+10FF00 plus an offset, and the stand-ins are turned back in the values read. So
    that a document holding characters of that block itself still reads as written, each of
    those (written plainly or as a reference) is marked by the escape stand-in put before it.
    This only moves characters: expat still checks everything else. Comments and CDATA
    sections keep their references as they are (references are not references there), but
    their characters of the block are marked too, since CDATA becomes text. */
constexpr char32_t standInBase = 0x10ff00;
constexpr char32_t standInForFffe = standInBase + 0x20;
constexpr char32_t standInForFfff = standInBase + 0x21;
constexpr char32_t standInEscape = standInBase + 0x3f;
// U+10FF00..U+10FF3F in UTF-8: these three bytes, then 0x80..0xBF.
constexpr std::string_view standInPrefix = "\xf4\x8f\xbc";

bool isForbiddenControl (char32_t c)
{
    return (c >= 1 && c <= 8) || c == 0xb || c == 0xc || (c >= 0xe && c <= 0x1f);
}

bool isInStandInBlock (char32_t c)
{
    return c >= standInBase && c <= standInEscape;
}

/** The stand-in of a character that XML refuses and JUCE writes, or 0 for any other. */
char32_t standInFor (char32_t c)
{
    if (isForbiddenControl (c))
        return standInBase + c;
    if (c == 0xfffe)
        return standInForFffe;
    if (c == 0xffff)
        return standInForFfff;
    return 0;
}

bool startsWithBlockCharacter (std::string_view text)
{
    return text.size() >= 4 && text.starts_with (standInPrefix) && (unsigned char) text[3] >= 0x80
           && (unsigned char) text[3] <= 0xbf;
}

void appendReference (std::string& out, char32_t c)
{
    char reference[16];
    std::snprintf (reference, sizeof (reference), "&#x%X;", (unsigned) c);
    out += reference;
}

/** A character reference at the start of `text`: its length up to and with the ';', and its
    value (any number of digits, leading zeros included; values past U+10FFFF read as
    0x110000, which expat refuses). Nothing when `text` does not start with one. */
struct Reference
{
    std::size_t length;
    char32_t value;
};

std::optional<Reference> readReference (std::string_view text)
{
    if (! text.starts_with ("&#"))
        return std::nullopt;

    const bool hex = text.size() > 2 && text[2] == 'x';
    const std::size_t firstDigit = hex ? 3 : 2;
    std::uint32_t value = 0;
    std::size_t j = firstDigit;

    for (; j < text.size(); ++j)
    {
        const auto c = text[j];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        value = std::min<std::uint32_t> (value * (hex ? 16u : 10u) + (std::uint32_t) digit, 0x110000);
    }

    if (j == firstDigit || j >= text.size() || text[j] != ';')
        return std::nullopt;

    return Reference { j + 1, (char32_t) value };
}

/** `in` with the stand-ins in place, in `storage` when anything had to change. */
struct PreparedText
{
    std::string_view text;
    bool usesStandIns = false;
};

class StandInWriter
{
public:
    StandInWriter (std::string_view input, std::string& output) : in (input), storage (output) {}

    PreparedText run()
    {
        for (std::size_t i = nextCandidate (0); i < in.size(); i = nextCandidate (i))
        {
            const auto rest = in.substr (i);

            if (rest.starts_with ("<!--") || rest.starts_with ("<![CDATA["))
            {
                const auto end = in.find (rest[2] == '-' ? "-->" : "]]>", i + 4);
                const auto stop = end == std::string_view::npos ? in.size() : end + 3; // unterminated: expat refuses it
                const auto region = in.substr (0, stop);
                for (auto at = region.find (standInPrefix, i); at != std::string_view::npos; at = region.find (standInPrefix, at + 1))
                    if (startsWithBlockCharacter (in.substr (at)))
                        markBlockCharacter (at);
                i = stop;
                continue;
            }

            if (startsWithBlockCharacter (rest))
            {
                markBlockCharacter (i);
                i += 4;
                continue;
            }

            const auto reference = readReference (rest);
            if (! reference.has_value())
            {
                ++i;
                continue;
            }

            if (const auto standIn = standInFor (reference->value); standIn != 0)
                replace (i, reference->length, standIn, 0);
            else if (isInStandInBlock (reference->value))
                replace (i, reference->length, standInEscape, reference->value);

            i += reference->length;
        }

        if (! rewritten)
            return { in, false };

        storage.append (in.substr (copiedUpTo));
        return { storage, true };
    }

private:
    std::string_view in;
    std::string& storage;
    std::size_t copiedUpTo = 0;
    bool rewritten = false;

    /** The first byte from `from` on that can start a comment, a CDATA section, a reference or
        a character of the block; most of a document is passed over here, byte by byte with
        nothing else asked of it. */
    std::size_t nextCandidate (std::size_t from) const
    {
        const auto* bytes = in.data();
        auto i = from;
        while (i < in.size() && bytes[i] != '<' && bytes[i] != '&' && bytes[i] != standInPrefix[0])
            ++i;
        return i;
    }

    /** Puts the escape before the character of the block at `at`, as a character (not a
        reference) so that it stands in CDATA sections too. */
    void markBlockCharacter (std::size_t at)
    {
        storage.append (in.substr (copiedUpTo, at - copiedUpTo));
        storage.append ("\xf4\x8f\xbc\xbf"); // standInEscape
        copiedUpTo = at;
        rewritten = true;
    }

    /** Replaces `length` bytes at `at` by references to `first` and, when not 0, `second`. */
    void replace (std::size_t at, std::size_t length, char32_t first, char32_t second)
    {
        storage.append (in.substr (copiedUpTo, at - copiedUpTo));
        appendReference (storage, first);
        if (second != 0)
            appendReference (storage, second);
        copiedUpTo = at + length;
        rewritten = true;
    }
};

PreparedText prepareStandIns (std::string_view in, std::string& storage)
{
    return StandInWriter (in, storage).run();
}

/** The text a stand-in reads back as, at the start of `utf8`, and the bytes it takes: the
    escape and the character of the block after it, or a stand-in alone. Nothing when `utf8`
    does not start with a character of the block. */
std::optional<std::pair<std::string_view, std::size_t>> readStandIn (std::string_view utf8)
{
    static constexpr char controls[] = "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                                       "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f";

    if (! startsWithBlockCharacter (utf8))
        return std::nullopt;

    const auto offset = (unsigned char) utf8[3] - 0x80;

    if (offset == (int) (standInEscape - standInBase) && startsWithBlockCharacter (utf8.substr (4)))
        return std::pair { utf8.substr (4, 4), std::size_t (8) };
    if (offset < 0x20)
        return std::pair { std::string_view (controls + offset, 1), std::size_t (4) };
    if (offset == (int) (standInForFffe - standInBase))
        return std::pair { std::string_view ("\xef\xbf\xbe"), std::size_t (4) };
    if (offset == (int) (standInForFfff - standInBase))
        return std::pair { std::string_view ("\xef\xbf\xbf"), std::size_t (4) };

    return std::pair { utf8.substr (0, 4), std::size_t (4) }; // not made by the writer above
}

class TreeBuilder
{
public:
    TreeBuilder (const DocumentVocabulary& vocabularyToUse, bool controlsUseStandIns)
        : vocabulary (vocabularyToUse), usesStandIns (controlsUseStandIns), parser (XML_ParserCreate ("UTF-8"))
    {
        if (parser == nullptr)
            return;

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    std::unique_ptr<juce::XmlElement> parse (std::string_view text)
    {
        if (parser == nullptr || text.size() > (std::size_t) INT_MAX)
            return nullptr;

        const auto status = XML_Parse (parser, text.data(), (int) text.size(), XML_TRUE);

        if (status != XML_STATUS_OK || refused || root == nullptr || ! open.empty())
            return nullptr;

        return std::move (root);
    }

private:
    const DocumentVocabulary& vocabulary;
    const bool usesStandIns;
    XML_Parser parser;
    /** An element being read, with its children so far: JUCE appends a child by walking the
        list of those before it, so they are joined to it at its end, each put in front. */
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    std::unique_ptr<juce::XmlElement> root;
    std::vector<OpenElement> open;
    std::string text, cdata;
    bool inCdata = false;
    bool refused = false;
    /** While an entry is being left out: the elements of it still open. */
    int skippedOpen = 0;

    static TreeBuilder& of (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void refuse()
    {
        if (! refused)
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }
    }

    juce::String toJuce (std::string_view utf8) const
    {
        if (! usesStandIns || utf8.find (standInPrefix) == std::string_view::npos)
            return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());

        std::string mapped;
        mapped.reserve (utf8.size());

        for (std::size_t i = 0; i < utf8.size();)
        {
            if (const auto standIn = readStandIn (utf8.substr (i)))
            {
                mapped.append (standIn->first);
                i += standIn->second;
            }
            else
            {
                mapped.push_back (utf8[i++]);
            }
        }

        return juce::String::fromUTF8 (mapped.data(), (int) mapped.size());
    }

    /** Text between tags is kept, as JUCE keeps it, only when it holds more than blanks. */
    void flushText()
    {
        if (text.empty())
            return;

        auto value = toJuce (text);
        text.clear();

        if (! open.empty() && value.containsNonWhitespaceChars())
            open.back().children.emplace_back (juce::XmlElement::createTextElement (value));
    }

    /** The element starting now holds what the vocabulary does not: the innermost droppable
        entry around it is left out, or, without one, the whole document refused. */
    void dropOrRefuse()
    {
        const auto depth = (int) open.size() + 1;
        const auto entryDepth = vocabulary.droppableDepthAtOrAbove (depth);

        if (entryDepth == 0)
        {
            refuse();
            return;
        }

        skippedOpen = depth - entryDepth + 1;
        open.resize ((size_t) entryDepth - 1);
        text.clear();
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = of (userData);
        if (self.refused)
            return;

        if (self.skippedOpen > 0)
        {
            ++self.skippedOpen;
            return;
        }

        self.flushText();

        const auto* tag = self.vocabulary.findElement (name);
        if (tag == nullptr || (int) self.open.size() >= self.vocabulary.getMaxDepth())
        {
            self.dropOrRefuse();
            return;
        }

        auto element = std::make_unique<juce::XmlElement> (*tag);

        // Expat has already refused repeated attribute names.
        for (auto** a = attributes; a[0] != nullptr; a += 2)
        {
            const auto* attributeName = self.vocabulary.findAttribute (a[0]);
            if (attributeName == nullptr)
            {
                self.dropOrRefuse();
                return;
            }

            element->setAttribute (*attributeName, self.toJuce (a[1]));
        }

        self.open.push_back ({ std::move (element), {} });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& self = of (userData);
        if (self.refused)
            return;

        if (self.skippedOpen > 0)
        {
            --self.skippedOpen;
            return;
        }

        self.flushText();

        auto closed = std::move (self.open.back());
        self.open.pop_back();

        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());

        if (self.open.empty())
            self.root = std::move (closed.element);
        else
            self.open.back().children.push_back (std::move (closed.element));
    }

    static void XMLCALL characterData (void* userData, const XML_Char* s, int length)
    {
        auto& self = of (userData);
        if (! self.refused && self.skippedOpen == 0)
            (self.inCdata ? self.cdata : self.text).append (s, (std::size_t) length);
    }

    static void XMLCALL startCdata (void* userData)
    {
        auto& self = of (userData);
        self.flushText();
        self.inCdata = true;
        self.cdata.clear();
    }

    static void XMLCALL endCdata (void* userData)
    {
        auto& self = of (userData);
        self.inCdata = false;

        if (! self.refused && self.skippedOpen == 0 && ! self.open.empty())
            self.open.back().children.emplace_back (juce::XmlElement::createTextElement (self.toJuce (self.cdata)));

        self.cdata.clear();
    }

    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*) { of (userData).refuse(); }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                           const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of (userData).refuse();
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> readDocumentXml (std::string_view text, const DocumentVocabulary& vocabulary)
{
    // One byte-order mark may start the text; expat would pass over a second one as well,
    // which XML does not allow.
    constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";
    if (text.starts_with (byteOrderMark))
        text.remove_prefix (byteOrderMark.size());
    if (text.starts_with (byteOrderMark))
        return nullptr;

    std::string storage;
    const auto prepared = prepareStandIns (text, storage);
    return TreeBuilder (vocabulary, prepared.usesStandIns).parse (prepared.text);
}

std::unique_ptr<juce::XmlElement> readDocumentXml (const juce::String& text, const DocumentVocabulary& vocabulary)
{
    return readDocumentXml (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()), vocabulary);
}

std::unique_ptr<juce::XmlElement> readDocumentXml (const juce::MemoryBlock& bytes, const DocumentVocabulary& vocabulary)
{
    return readDocumentXml (std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()), vocabulary);
}
} // namespace vemto
