// Writing and reading the library's documents.

#include "DocumentFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// replaceFileWithText must turn each lone newline into CRLF without doubling an existing one,
// replace the old text whole, leave no temporary file, and create nothing when the target cannot
// be written.
TEST (DocumentFiles, ReplacesWholeFilesAndLeavesThemOnFailure)
{
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("a.txt");

    EXPECT_TRUE (vemto::replaceFileWithText (target, "one\ntwo\r\n"));
    EXPECT_TRUE (vemto::replaceFileWithText (target, "three\nfour\r\n"));
    juce::MemoryBlock bytes;
    target.loadFileAsData (bytes);
    // "three\nfour\r\n" comes back as "three\r\nfour\r\n": the lone newline gained a CR, and the
    // CRLF was kept as it was.
    EXPECT_EQ (bytes.toString(), "three\r\nfour\r\n");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counting again with hidden files included still gives 1, so no hidden temporary file is
    // left.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1); // no temporary left behind

    // A target whose parent folder is missing must fail without the folder being created.
    EXPECT_FALSE (vemto::replaceFileWithText (folder.getChildFile ("missing").getChildFile ("b.txt"), "x"));
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
    // A directory as target must fail and leave the directory in place.
    EXPECT_FALSE (vemto::replaceFileWithText (folder, "x"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (vemto::replaceFileWithText (juce::File(), "x"));

    folder.deleteRecursively();
}

TEST (DocumentFiles, RefusesDocumentsNestedTooDeepToParseSafely)
{
    juce::TemporaryFile temporary;
    const auto file = temporary.getFile();

    // Each level holds an attribute with '>' inside quotes and an empty child, after a comment
    // holding open tags, so a reader that counts depth without parsing gets it wrong.
    auto nested = [] (int depth) {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\"?>\n<!-- <a><a><a> -->\n";
        for (int i = 0; i < depth; ++i)
            text << "<a b=\"x>y\"><c/>";
        for (int i = 0; i < depth; ++i)
            text << "</a>";
        return text.toString();
    };

    // Depth 20 is readable; depth 200000 must be refused.
    ASSERT_TRUE (file.replaceWithText (nested (20)));
    EXPECT_TRUE (vemto::readDocumentFile (file).isValid());

    // Deep enough to overflow the stack of a recursive parser.
    ASSERT_TRUE (file.replaceWithText (nested (200000)));
    EXPECT_FALSE (vemto::readDocumentFile (file).isValid());
}
} // namespace

namespace
{
juce::String repeated (const juce::String& piece, int times)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < times; ++i)
        text << piece;
    return text.toString();
}

// With an empty closing, depth opening tags are left unclosed; "<a>", "</a>", 2 gives
// "<a><a></a></a>".
juce::String deepInside (const juce::String& opening, const juce::String& closing, int depth)
{
    return repeated (opening, depth) + repeated (closing, depth);
}

// One input text, its label for failure messages, and whether readDocumentFile must return a valid
// tree.
struct XmlCase
{
    const char* what;
    juce::String text;
    bool readable;
};

// Each refused case was, unchecked, a hang, a stack overflow or a quiet misreading in JUCE's
// parser; the readable ones are forms that real documents use.
TEST (DocumentFiles, ReadsPlainXmlAndRefusesWhatTheParserCannotSurvive)
{
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    // The depth limit is between 64 and 65 levels; the hidden-tag cases pass only if tags inside
    // comments, processing instructions and quoted attributes are not counted.
    const XmlCase cases[] = {
        { "written form", declaration + "<PresetEntry name=\"a &amp; b\" mode='Lead'>\r\n  <SoundPreset/>\r\n</PresetEntry>\r\n", true },
        { "comments, CDATA, references", "<!-- x --><a><!-- <b> --><![CDATA[<c>]]>t&#65;&#x42;&LT;<d /></a><!-- y -->", true },
        { "nested 64 deep", deepInside ("<a>", "</a>", 64), true },
        { "nested 65 deep", deepInside ("<a>", "</a>", 65), false },
        { "processing instruction then text", "<PresetEntry name=\"a\"><?p?>x<SoundPreset/></PresetEntry>", false },
        { "DOCTYPE with an entity", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>", false },
        { "unknown entity", "<a>&<b>;</a>", false },
        { "character reference to NUL", "<a>&#0;</a>", false },
        { "closing tags hidden in a comment", "<a>" + deepInside ("<a>", "", 100) + "<!--" + repeated ("</a>", 101) + "-->", false },
        { "closing tags hidden in a processing instruction", deepInside ("<a>", "", 100) + "<?" + repeated ("</a>", 100) + "?>", false },
        { "opening tags hidden from a naive scan", "<a b='>'>" + deepInside ("<a>", "</a>", 70) + "</a>", false },
        { "mismatched closing tag", "<a><b></a></b>", false },
        { "cut off", "<a><b></b>", false },
        { "text after the root", "<a/>x", false },
        { "tag without a name", "<a>< b/></a>", false },
        { "comment inside a tag", "<a <!-- x --> b=\"1\"/>", false },
        { "empty", "", false },
    };

    juce::TemporaryFile temporary;
    for (const auto& c : cases)
    {
        ASSERT_TRUE (temporary.getFile().replaceWithText (c.text));
        EXPECT_EQ (vemto::readDocumentFile (temporary.getFile()).isValid(), c.readable) << c.what;
    }

    // Subtracting one drops the array's terminating NUL, so only the file bytes are written; a
    // leading byte order mark must be accepted.
    const char byteOrderMark[] = "\xef\xbb\xbf<a/>";
    ASSERT_TRUE (temporary.getFile().replaceWithData (byteOrderMark, sizeof (byteOrderMark) - 1));
    EXPECT_TRUE (vemto::readDocumentFile (temporary.getFile()).isValid());

    // The name says what this byte pair is; readDocumentFile must refuse a document holding it.
    const char overlongNul[] = "<a b=\"\xc0\x80\"/>";
    ASSERT_TRUE (temporary.getFile().replaceWithData (overlongNul, sizeof (overlongNul) - 1));
    EXPECT_FALSE (vemto::readDocumentFile (temporary.getFile()).isValid());
}

TEST (DocumentFiles, ReadsOnlyRegularFilesUpToTheSizeLimit)
{
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // Just under and just over 4 MB of valid XML: the second is refused before it is read.
    const auto fits = folder.getChildFile ("fits.xml");
    const auto over = folder.getChildFile ("over.xml");
    const juce::String root = "<a></a>";
    // The limit is checked on the file size: fits is 4194304 - 14 + 7 = 4194297 bytes and is read,
    // while over is 4194304 + 7 = 4194311 bytes and is refused.
    ASSERT_TRUE (fits.replaceWithText ("<a>" + juce::String::repeatedString (" ", 4 * 1024 * 1024 - 2 * root.length()) + "</a>"));
    ASSERT_TRUE (over.replaceWithText ("<a>" + juce::String::repeatedString (" ", 4 * 1024 * 1024) + "</a>"));
    EXPECT_TRUE (vemto::readDocumentFile (fits).isValid());
    EXPECT_FALSE (vemto::readDocumentFile (over).isValid());

    // A FIFO would block the reader for ever; a link to /dev/zero would fill the memory.
    const auto fifo = folder.getChildFile ("fifo.xml");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (vemto::readDocumentFile (fifo).isValid());

    const auto zero = folder.getChildFile ("zero.xml");
    // A link to /dev/zero must be refused while a link to a regular file below is read, so links
    // are followed and the target's type decides.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, false));
    EXPECT_FALSE (vemto::readDocumentFile (zero).isValid());

    const auto link = folder.getChildFile ("link.xml");
    ASSERT_TRUE (fits.createSymbolicLink (link, false));
    EXPECT_TRUE (vemto::readDocumentFile (link).isValid());

    // A directory is refused as well.
    EXPECT_FALSE (vemto::readDocumentFile (folder).isValid());
    folder.deleteRecursively();
}
} // namespace
