/*
 * Parses a strict XML 1.0 subset by recursive descent over a string_view, with one byte cursor
 * shared by all methods, and builds a juce::XmlElement tree. document handles the prolog, a single
 * root and trailing comments; element checks depth and names against the vocabulary, reads
 * attributes, then content. Text is gathered as UTF-8 and turned into text elements at markup
 * boundaries. Any input the subset does not cover throws OutsideSubset, which readReferenceXml
 * alone catches and returns as no answer.
 */
#include "ReferenceXmlReader.h"

#include <set>
#include <string>
#include <vector>

namespace fuzz
{
namespace
{
// Empty marker thrown for everything outside the subset or not well-formed.
struct OutsideSubset
{
};

// The XML 1.0 Char range: excludes NUL, surrogates, most controls, U+FFFE and U+FFFF.
bool isXmlChar (char32_t c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

/** What JUCE's writer writes as a reference although XML does not allow it. */
bool isJuceExtension (char32_t c)
{
    return (c >= 1 && c < 0x20 && c != 0x9 && c != 0xa && c != 0xd) || c == 0xfffe || c == 0xffff;
}

// Encodes one code point; U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Callers pass
// values already checked by isXmlChar or isJuceExtension.
void appendUtf8 (std::string& out, char32_t c)
{
    if (c < 0x80)
        out += (char) c;
    else if (c < 0x800)
        out += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
    else if (c < 0x10000)
        out += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
    else
        out += { (char) (0xf0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3f)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
}

class Reader
{
public:
    Reader (std::string_view input, const vemto::DocumentVocabulary& v) : in (input), vocabulary (v) {}

    std::unique_ptr<juce::XmlElement> document()
    {
        // Skips the three bytes of a leading byte-order mark.
        if (in.starts_with ("\xef\xbb\xbf"))
            at = 3;

        // Only these two exact declarations are taken; any other "<?" then fails as a name in
        // element.
        for (auto* declaration : { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>" })
            if (rest().starts_with (declaration))
            {
                at += std::string_view (declaration).size();
                break;
            }

        skipMisc();
        // The root counts as depth 1, as the fuzz target's shape check counts it.
        auto root = element (1);
        skipMisc();
        // Anything but blanks and comments after the root is rejected.
        if (at != in.size())
            throw OutsideSubset();
        return root;
    }

private:
    std::string_view in;
    const vemto::DocumentVocabulary& vocabulary;
    std::size_t at = 0;

    std::string_view rest() const { return in.substr (at); }
    bool more() const { return at < in.size(); }
    // Returns '\0' at the end, so callers check more() to tell the end from a real NUL byte.
    char peek() const { return more() ? in[at] : '\0'; }
    static bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipBlanks()
    {
        while (more() && isBlank (in[at]))
            ++at;
    }

    void skipMisc()
    {
        for (;;)
        {
            skipBlanks();
            if (rest().starts_with ("<!--"))
                comment();
            else
                return;
        }
    }

    void expect (std::string_view text)
    {
        if (! rest().starts_with (text))
            throw OutsideSubset();
        at += text.size();
    }

    // ASCII names only: a letter or underscore, then letters, digits or underscores. A name stops
    // at the first other byte, such as '-' or ':', and the grammar then rejects what follows.
    std::string name()
    {
        const auto start = at;
        auto isStart = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
        if (! isStart (peek()))
            throw OutsideSubset();
        while (more() && (isStart (in[at]) || (in[at] >= '0' && in[at] <= '9')))
            ++at;
        return std::string (in.substr (start, at - start));
    }

    /** One character of UTF-8, checked strictly. */
    char32_t character()
    {
        const auto lead = (unsigned char) peek();
        if (! more())
            throw OutsideSubset();
        // Lead bytes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give lengths 1 to 4; continuation
        // bytes and 0xF8 upward give 0 and are rejected.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || at + (std::size_t) length > in.size())
            throw OutsideSubset();
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1f) : length == 3 ? (lead & 0xf) : (lead & 0x7);
        for (int i = 1; i < length; ++i)
        {
            const auto next = (unsigned char) in[at + (std::size_t) i];
            if ((next >> 6) != 0x2)
                throw OutsideSubset();
            c = (c << 6) | (next & 0x3f);
        }
        static constexpr char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        // Overlong forms fail here, such as C0 80 decoding to 0 below 0x80; so do surrogates like
        // ED A0 80 (U+D800) and values past U+10FFFF.
        if (c < smallest[length] || ! isXmlChar (c))
            throw OutsideSubset();
        at += (std::size_t) length;
        return c;
    }

    /** A reference after its '&', appended to `out`. */
    void reference (std::string& out)
    {
        // Each entity includes its ';'; anything else must be a character reference starting with
        // '#'.
        static constexpr std::pair<std::string_view, char> entities[] = { { "lt;", '<' }, { "gt;", '>' }, { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' } };
        for (const auto& [entity, c] : entities)
            if (rest().starts_with (entity))
            {
                at += entity.size();
                out += c;
                return;
            }

        expect ("#");
        const bool hex = peek() == 'x';
        if (hex)
            ++at;

        std::uint64_t value = 0;
        std::size_t digits = 0;
        for (; more() && in[at] != ';'; ++at, ++digits)
        {
            const auto c = in[at];
            int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                throw OutsideSubset();
            // Saturating at 0x110000 lets digit runs of any length parse without overflow:
            // "&#0065;" still gives 'A', while twenty 9s stop at 0x110000, which the check below
            // rejects.
            value = std::min<std::uint64_t> (value * (hex ? 16 : 10) + (std::uint64_t) digit, 0x110000);
        }
        expect (";");

        // Rejects "&#;" and "&#x;"; controls and U+FFFE/U+FFFF pass as extensions, but NUL and
        // surrogates do not.
        if (digits == 0 || ! (isXmlChar ((char32_t) value) || isJuceExtension ((char32_t) value)))
            throw OutsideSubset();
        appendUtf8 (out, (char32_t) value);
    }

    /** A literal character, line ends read as XML reads them ("\r\n" and "\r" as "\n"). */
    void literal (std::string& out)
    {
        if (rest().starts_with ("\r\n"))
        {
            at += 2;
            out += '\n';
            return;
        }
        const auto c = character();
        // A lone CR becomes LF; characters from references bypass this and keep a CR.
        appendUtf8 (out, c == '\r' ? U'\n' : c);
    }

    void comment()
    {
        expect ("<!--");
        // XML forbids "--" inside comments, so the first "--" must begin "-->"; "<!-- a -- b -->"
        // is rejected. The content is still checked as UTF-8 XML characters.
        const auto end = in.find ("--", at);
        if (end == std::string_view::npos || in.substr (end, 3) != "-->")
            throw OutsideSubset();
        while (at < end)
            character();
        at = end + 3;
    }

    std::string attributeValue()
    {
        const auto quote = peek();
        if (quote != '"' && quote != '\'')
            throw OutsideSubset();
        ++at;
        std::string value;
        // At end peek() yields '\0', which never matches the quote; the !more() check below stops
        // the loop there.
        while (peek() != quote)
        {
            const auto c = peek();
            if (! more() || c == '<')
                throw OutsideSubset();
            if (c == '&')
            {
                ++at;
                reference (value);
            }
            else if (c == '\t' || c == '\n' || c == '\r')
            {
                // Attribute-value normalisation: a literal tab, LF, CR or CRLF becomes one space,
                // while "&#10;" keeps a newline.
                at += rest().starts_with ("\r\n") ? 2 : 1;
                value += ' ';
            }
            else
            {
                literal (value);
            }
        }
        ++at;
        return value;
    }

    static juce::String juceText (const std::string& utf8) { return juce::String::fromUTF8 (utf8.data(), (int) utf8.size()); }

    std::unique_ptr<juce::XmlElement> element (int depth)
    {
        // Checked before reading the tag, so with a maximum depth of 3 a fourth nested element
        // throws.
        if (depth > vocabulary.getMaxDepth())
            throw OutsideSubset();
        expect ("<");
        const auto tag = name();
        if (vocabulary.findElement (tag) == nullptr)
            throw OutsideSubset();
        auto result = std::make_unique<juce::XmlElement> (juce::String (tag));

        // Duplicate attributes are not well-formed and throw.
        std::set<std::string> seen;
        for (;;)
        {
            const auto before = at;
            skipBlanks();
            if (rest().starts_with ("/>"))
            {
                at += 2;
                return result;
            }
            if (peek() == '>')
            {
                ++at;
                break;
            }
            // Requires blanks between attributes: the tag name and "b='1'c='2'" both leave the
            // cursor unmoved here and throw.
            if (at == before)
                throw OutsideSubset();
            const auto attribute = name();
            if (vocabulary.findAttribute (attribute) == nullptr || ! seen.insert (attribute).second)
                throw OutsideSubset();
            skipBlanks();
            expect ("=");
            skipBlanks();
            result->setAttribute (juce::Identifier (attribute), juceText (attributeValue()));
        }

        std::vector<std::unique_ptr<juce::XmlElement>> children;
        std::string text;
        // Runs only of blanks are dropped, so indentation between elements makes no text element.
        const auto flush = [&] {
            const auto value = juceText (text);
            text.clear();
            if (value.containsNonWhitespaceChars())
                children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (value)));
        };

        for (;;)
        {
            if (! more())
                throw OutsideSubset();
            if (rest().starts_with ("</"))
            {
                at += 2;
                // The closing name must match exactly; blanks are allowed before '>'.
                if (name() != tag)
                    throw OutsideSubset();
                skipBlanks();
                expect (">");
                break;
            }
            if (rest().starts_with ("<!--"))
            {
                // Comments do not flush, so "a<!--x-->b" gives one text element "ab".
                comment();
            }
            else if (rest().starts_with ("<![CDATA["))
            {
                // Pending text is flushed first; the section always becomes its own text element,
                // even when blank, and its content takes no references but is normalised and
                // checked.
                flush();
                at += 9;
                const auto end = in.find ("]]>", at);
                if (end == std::string_view::npos)
                    throw OutsideSubset();
                std::string cdata;
                while (at < end)
                    literal (cdata);
                at = end + 3;
                children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (juceText (cdata))));
            }
            else if (peek() == '<')
            {
                flush();
                children.push_back (element (depth + 1));
            }
            else if (peek() == '&')
            {
                ++at;
                reference (text);
            }
            else
            {
                // XML forbids "]]>" in character data.
                if (rest().starts_with ("]]>"))
                    throw OutsideSubset();
                literal (text);
            }
        }
        flush();

        // Prepending in reverse keeps document order; release hands ownership to the element.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            result->prependChildElement (child->release());
        return result;
    }
};
} // namespace

// Only OutsideSubset becomes nullopt; other exceptions propagate.
std::optional<std::unique_ptr<juce::XmlElement>> readReferenceXml (std::string_view text, const vemto::DocumentVocabulary& vocabulary)
{
    try
    {
        return Reader (text, vocabulary).document();
    }
    catch (const OutsideSubset&)
    {
        return std::nullopt;
    }
}
} // namespace fuzz
