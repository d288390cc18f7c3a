/*
 * Checks that UTF-8 text lies in a small XML subset before JUCE's parser sees it. isCheckedXml
 * validates the encoding first, then a Scanner walks the text once from left to right. skipMisc
 * passes blanks, comments and processing instructions around the root, while scanElements reads
 * tags, text, entities, comments and CDATA and keeps a stack of open element names whose size is
 * the nesting depth. Every helper advances the shared position and returns false at the first byte
 * outside the subset, which ends the whole scan. The parseCheckedXml overloads hand text to the
 * parser only after it passes, and only the exact bytes that were checked.
 */
#include "CheckedXml.h"

#include "Utf8Text.h"

#include <vector>

namespace vemto
{
namespace
{
bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** The ASCII characters JUCE's parser takes as part of a name. */
bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'
           || c == ':';
}

bool isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue (char c)
{
    // Decimal digits take the first branch. Letters are folded to lower case by setting bit 0x20,
    // so 'F' and 'f' both give 15.
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool startsWithIgnoringCase (std::string_view text, std::string_view prefix)
{
    // The prefix must be lower case because only the text's characters are folded: text "AMP;"
    // matches prefix "amp;", but a prefix "AMP;" would match nothing.
    if (text.size() < prefix.size())
        return false;

    for (std::size_t i = 0; i < prefix.size(); ++i)
        if ((text[i] | 0x20) != prefix[i])
            return false;

    return true;
}

class Scanner
{
public:
    Scanner (std::string_view textToScan, int depthLimit) : text (textToScan), maxDepth (depthLimit) {}

    bool scanDocument()
    {
        if (! skipMisc (true) || ! scanElements())
            return false;

        // The position must reach the end. Blanks, comments and processing instructions may follow
        // the root; anything else fails the document.
        return skipMisc (true) && position == text.size();
    }

private:
    std::string_view text;
    int maxDepth;
    std::size_t position = 0;
    // Names of elements opened and not yet closed, innermost last. They are views into text, so
    // text must outlive the scanner. The size is the current depth.
    std::vector<std::string_view> openElements;

    bool atEnd() const { return position >= text.size(); }
    // Gives '\0' past the end, so callers test characters without bounds checks. None of the tests
    // below accept '\0' as a name character, digit, quote, "=", ">" or ";".
    char peek (std::size_t ahead = 0) const { return position + ahead < text.size() ? text[position + ahead] : '\0'; }
    bool lookingAt (std::string_view s) const { return text.substr (position, s.size()) == s; }

    /** Moves past the first `terminator` at or after `from`; false when there is none. */
    bool skipPast (std::size_t from, std::string_view terminator)
    {
        const auto found = text.find (terminator, from);
        if (found == std::string_view::npos)
            return false;

        position = found + terminator.size();
        return true;
    }

    void skipBlanks()
    {
        while (! atEnd() && isBlank (text[position]))
            ++position;
    }

    /** Blanks and comments, and before the root (or after it) processing instructions. */
    bool skipMisc (bool outsideRoot)
    {
        for (;;)
        {
            skipBlanks();

            if (lookingAt ("<!--"))
            {
                // The search starts after the four opening characters, so in "<!-->" the opener's
                // own dashes are not taken as its end.
                if (! skipPast (position + 4, "-->"))
                    return false;
            }
            else if (outsideRoot && lookingAt ("<?"))
            {
                if (! skipPast (position + 2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    std::string_view readName()
    {
        const auto start = position;
        while (! atEnd() && isNameChar (text[position]))
            ++position;

        return text.substr (start, position - start);
    }

    /** An entity at "&": the five named ones or a character reference to a valid, non-NUL
        code point. */
    bool skipEntity()
    {
        ++position;

        for (std::string_view name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (text.substr (position), name))
            {
                position += name.size();
                return true;
            }
        }

        if (peek() != '#')
            return false;

        ++position;
        const bool hex = peek() == 'x' || peek() == 'X';
        if (hex)
            ++position;

        long codePoint = 0;
        int digits = 0;

        for (; hex ? isHexDigit (peek()) : (peek() >= '0' && peek() <= '9'); ++position)
        {
            // At most 6 hex or 7 decimal digits keep codePoint below 0x1000000 or 10000000, so it
            // cannot overflow before the range test. "&#x0000041;" is refused for its length even
            // though it names 65.
            if (++digits > (hex ? 6 : 7))
                return false;
            codePoint = codePoint * (hex ? 16 : 10) + hexValue (peek());
        }

        if (digits == 0 || peek() != ';')
            return false;

        ++position;
        // Accepts 1 to 0x10ffff, surrogates excluded: "&#x41;" gives 65 and passes, while "&#0;"
        // and "&#xd800;" fail.
        return codePoint > 0 && codePoint <= 0x10ffff && (codePoint < 0xd800 || codePoint > 0xdfff);
    }

    bool skipAttributeValue()
    {
        const auto quote = peek();
        if (quote != '"' && quote != '\'')
            return false;

        for (++position; ! atEnd(); )
        {
            const auto c = text[position];

            if (c == quote)
            {
                ++position;
                return true;
            }

            if (c == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else
            {
                ++position;
            }
        }

        return false;
    }

    /** After "<": name, attributes and "/>" or ">". True when well formed; `opened` tells
        whether the element now has content to read. */
    bool scanOpeningTag (bool& opened)
    {
        const auto name = readName();
        // Self-closing elements count too, because the check runs before any push. With maxDepth
        // 64, 64 nested elements pass and a 65th opening tag fails, empty or not.
        if (name.empty() || (int) openElements.size() >= maxDepth)
            return false;

        for (;;)
        {
            skipBlanks();

            if (lookingAt ("/>"))
            {
                position += 2;
                opened = false;
                return true;
            }

            if (peek() == '>')
            {
                ++position;
                openElements.push_back (name);
                opened = true;
                return true;
            }

            // Anything else must be an attribute: a name, optional blanks, "=", optional blanks
            // and a quoted value.
            if (readName().empty())
                return false;

            skipBlanks();
            if (peek() != '=')
                return false;

            ++position;
            skipBlanks();

            if (! skipAttributeValue())
                return false;
        }
    }

    /** After "</": the name of the innermost open element, blanks and ">". */
    bool scanClosingTag()
    {
        // Called only while an element is open, so back() has an element. The name must match
        // exactly, letter case included.
        if (readName() != openElements.back())
            return false;

        skipBlanks();
        if (peek() != '>')
            return false;

        ++position;
        openElements.pop_back();
        return true;
    }

    /** The root element and everything in it, without recursion. */
    bool scanElements()
    {
        if (peek() != '<')
            return false;

        ++position;
        bool opened = false;

        if (! scanOpeningTag (opened))
            return false;

        // Ends when the root's closing tag empties the stack, leaving whatever follows the root to
        // skipMisc.
        while (! openElements.empty())
        {
            if (atEnd())
                return false;

            const auto c = text[position];

            if (c == '&')
            {
                if (! skipEntity())
                    return false;
                continue;
            }

            // Other text bytes, ">" and multi-byte UTF-8 included, are passed one at a time.
            if (c != '<')
            {
                ++position;
                continue;
            }

            if (lookingAt ("<!--"))
            {
                if (! skipPast (position + 4, "-->"))
                    return false;
            }
            else if (lookingAt ("<![CDATA["))
            {
                if (! skipPast (position + 9, "]]>"))
                    return false;
            }
            else if (lookingAt ("</"))
            {
                position += 2;
                if (! scanClosingTag())
                    return false;
            }
            else
            {
                // Any other "<" must start an element. "<?" or "<!DOCTYPE" gives an empty name
                // here and fails, so processing instructions and declarations inside the root are
                // refused. The same happens to a DOCTYPE before the root.
                ++position;
                if (! scanOpeningTag (opened))
                    return false;
            }
        }

        return true;
    }
};

std::string_view withoutByteOrderMark (std::string_view text)
{
    // Drops a leading UTF-8 byte-order mark (EF BB BF), so the check and the parser both see the
    // text after it.
    return text.substr (0, 3) == "\xef\xbb\xbf" ? text.substr (3) : text;
}
} // namespace

bool isCheckedXml (std::string_view text, int maxDepth)
{
    if (! isValidUtf8 (text.data(), text.size()))
        return false;

    return Scanner (text, maxDepth).scanDocument();
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text, int maxDepth)
{
    // getNumBytesAsUTF8 counts the bytes without the terminating NUL, so the view covers exactly
    // the string's text. No byte-order mark is removed on this path.
    const std::string_view utf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (! isCheckedXml (utf8, maxDepth))
        return nullptr;

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::MemoryBlock& bytes, int maxDepth)
{
    const auto utf8 = withoutByteOrderMark ({ static_cast<const char*> (bytes.getData()), bytes.getSize() });

    if (! isCheckedXml (utf8, maxDepth))
        return nullptr;

    // Parses the same stripped bytes that passed the check, converted to a String.
    return juce::XmlDocument::parse (juce::String::fromUTF8 (utf8.data(), (int) utf8.size()));
}
} // namespace vemto
