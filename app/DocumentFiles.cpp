#include "DocumentFiles.h"

#include <cstring>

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

namespace
{
// Library documents nest a handful of levels deep. JUCE's XML parser and ValueTree::fromXml
// recurse once per level, so a hostile file nested many thousands of levels deep would
// overflow the stack; such a file is refused before it is parsed.
constexpr int maxDocumentDepth = 64;

/** Moves `p` past the next occurrence of `terminator` (or to the end). */
void skipPast (juce::String::CharPointerType& p, const char* terminator)
{
    const auto length = (int) std::strlen (terminator);
    while (! p.isEmpty() && p.compareUpTo (juce::CharPointer_ASCII (terminator), length) != 0)
        ++p;
    for (int i = 0; i < length && ! p.isEmpty(); ++i)
        ++p;
}

/** True when an element of `text` opens deeper than `maxDepth` levels. A rough scan that
    knows comments, CDATA, declarations and quoted attribute values, which is all it needs:
    anything it misreads the parser refuses anyway. */
bool nestsDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (p.getAndAdvance() != '<')
            continue;

        if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
            skipPast (p, "-->");
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
            skipPast (p, "]]>");
        else if (*p == '?' || *p == '!')
            skipPast (p, ">");
        else if (*p == '/')
        {
            skipPast (p, ">");
            --depth;
        }
        else
        {
            juce::juce_wchar quote = 0, last = 0;
            while (! p.isEmpty())
            {
                const auto c = p.getAndAdvance();
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
                else
                    last = c;
            }

            if (last != '/' && ++depth > maxDepth)
                return true;
        }
    }

    return false;
}
} // namespace

juce::ValueTree readDocumentFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const auto text = file.loadFileAsString();

    // The parser accepts a document cut off inside its root's opening tag as a root without
    // children; a whole document always ends with a closing ">".
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    if (nestsDeeperThan (text, maxDocumentDepth))
        return {};

    const auto xml = juce::XmlDocument::parse (text);

    if (xml == nullptr)
        return {};

    return juce::ValueTree::fromXml (*xml);
}
} // namespace vemto
