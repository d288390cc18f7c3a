#include "DocumentFiles.h"

#include <cstring>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace vemto
{
namespace
{
/** Asks the system to put what it holds of `item` on the disk: a file's contents, or a
    folder's list of names (where a rename is recorded). True when it did, or where the
    platform has no such request (there the stream's own flush reaches the disk). */
bool syncToDisk (const juce::File& item)
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    const auto handle = ::open (item.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;

   #if JUCE_MAC
    // A plain fsync leaves the data in the drive's cache there.
    const auto synced = ::fcntl (handle, F_FULLFSYNC) == 0 || ::fsync (handle) == 0;
   #else
    const auto synced = ::fsync (handle) == 0;
   #endif
    ::close (handle);
    return synced;
   #else
    juce::ignoreUnused (item);
    return true;
   #endif
}
} // namespace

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

    // The new text is on the disk before the rename makes it the target, and the rename is
    // on the disk before the save counts as done: a power cut leaves the old file or the new
    // one, never an empty one.
    if (! syncToDisk (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
        return false;

    syncToDisk (target.getParentDirectory());
    return true;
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
