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
} // namespace
