// Writing and reading the library's documents.

#include "DocumentFiles.h"

#include <gtest/gtest.h>

namespace
{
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
    EXPECT_EQ (bytes.toString(), "three\r\nfour\r\n");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1); // no temporary left behind

    EXPECT_FALSE (vemto::replaceFileWithText (folder.getChildFile ("missing").getChildFile ("b.txt"), "x"));
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
    EXPECT_FALSE (vemto::replaceFileWithText (folder, "x"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (vemto::replaceFileWithText (juce::File(), "x"));

    folder.deleteRecursively();
}

TEST (DocumentFiles, RefusesDocumentsNestedTooDeepToParseSafely)
{
    juce::TemporaryFile temporary;
    const auto file = temporary.getFile();

    auto nested = [] (int depth) {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\"?>\n<!-- <a><a><a> -->\n";
        for (int i = 0; i < depth; ++i)
            text << "<a b=\"x>y\"><c/>";
        for (int i = 0; i < depth; ++i)
            text << "</a>";
        return text.toString();
    };

    ASSERT_TRUE (file.replaceWithText (nested (20)));
    EXPECT_TRUE (vemto::readDocumentFile (file).isValid());

    // Deep enough to overflow the stack of a recursive parser.
    ASSERT_TRUE (file.replaceWithText (nested (200000)));
    EXPECT_FALSE (vemto::readDocumentFile (file).isValid());
}
} // namespace
