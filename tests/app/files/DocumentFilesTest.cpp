// Writing and reading the library's documents.

#include "DocumentFiles.h"
#include "DocumentNames.h"
#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
TEST (DocumentFiles, ReplacesWholeFilesAndLeavesThemOnFailure)
{
    const library_test::ScratchFolder scratch;
    const auto& folder = scratch.get();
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
}

// The reader's refusals are tested with it; here, that documents reach it only from regular
// files within the limit and come back as trees.
TEST (DocumentFiles, ReadsLibraryDocumentsFromRegularFiles)
{
    const library_test::ScratchFolder scratch;
    const auto& folder = scratch.get();
    const auto file = folder.getChildFile ("a.macro");

    juce::ValueTree document ("PatchMacro");
    document.setProperty ("name", "a & b", nullptr);
    document.appendChild (juce::ValueTree ("MacroParams"), nullptr);
    ASSERT_TRUE (vemto::writeDocumentFile (document, file, vemto::libraryDocumentVocabulary()));
    EXPECT_TRUE (vemto::readDocumentFile (file, vemto::libraryDocumentVocabulary()).isEquivalentTo (document));

    ASSERT_TRUE (file.replaceWithText ("<PatchMacro>" + juce::String::repeatedString (" ", 4 * 1024 * 1024) + "</PatchMacro>"));
    EXPECT_FALSE (vemto::readDocumentFile (file, vemto::libraryDocumentVocabulary()).isValid()) << "over the limit";
    ASSERT_TRUE (file.replaceWithText ("<Other/>"));
    EXPECT_FALSE (vemto::readDocumentFile (file, vemto::libraryDocumentVocabulary()).isValid()) << "no library document";

    const auto fifo = folder.getChildFile ("fifo.macro");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (vemto::readDocumentFile (fifo, vemto::libraryDocumentVocabulary()).isValid());
    EXPECT_FALSE (vemto::readDocumentFile (folder, vemto::libraryDocumentVocabulary()).isValid());
}
} // namespace
