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

    // Line endings are written as CRLF: a bare LF and an existing CRLF both come out as one CRLF,
    // as the 13 bytes checked below show.
    EXPECT_TRUE (vemto::replaceFileWithText (target, "one\ntwo\r\n"));
    EXPECT_TRUE (vemto::replaceFileWithText (target, "three\nfour\r\n"));
    juce::MemoryBlock bytes;
    target.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), "three\r\nfour\r\n");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1); // no temporary left behind

    // A missing parent folder is not created, and a folder or an empty File as target is refused;
    // each returns false and leaves the file system as it was.
    EXPECT_FALSE (vemto::replaceFileWithText (folder.getChildFile ("missing").getChildFile ("b.txt"), "x"));
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
    EXPECT_FALSE (vemto::replaceFileWithText (folder, "x"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (vemto::replaceFileWithText (juce::File(), "x"));

    // Never more than the file's reader takes: the old file stays.
    EXPECT_TRUE (vemto::replaceFileWithText (target, "12345\n", 7));
    EXPECT_FALSE (vemto::replaceFileWithText (target, "123456\n", 7));
    EXPECT_EQ (target.loadFileAsString(), "12345\r\n");
}

// A document whose file would pass the reader's limit is not written (a preset's template
// part or a macro set's names are what could grow); one at the limit is, and reads back.
TEST (DocumentFiles, WritesNothingTheReaderWouldRefuseForItsSize)
{
    const library_test::ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("a.vemtopreset");
    const auto& library = vemto::libraryDocumentVocabulary();

    juce::ValueTree document ("PresetEntry");
    document.setProperty ("name", "Pad", nullptr);
    // 500000 euro signs, three bytes each in UTF-8, start the document at about 1.5 MB; tagList is
    // padded to fill the rest.
    document.setProperty ("description", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe2\x82\xac"), 500000), nullptr);
    document.setProperty ("tagList", "#", nullptr);
    const auto size = [&] { return vemto::fileBytesOfText (document.toXmlString()).getSize(); };
    // Each round appends exactly the bytes still missing, as ASCII, and then measures again; the
    // ASSERT below demands an exact hit on maxReadableDocumentBytes within four rounds.
    for (int tries = 0; tries < 4 && size() < vemto::maxReadableDocumentBytes; ++tries) // lines wrap as it grows
        document.setProperty ("tagList", document["tagList"].toString() + juce::String::repeatedString ("t", (int) (vemto::maxReadableDocumentBytes - size())), nullptr);
    ASSERT_EQ (size(), vemto::maxReadableDocumentBytes);

    // At the limit the file is written, has exactly that size and reads back equivalent.
    ASSERT_TRUE (vemto::writeDocumentFile (document, file, library));
    EXPECT_EQ ((std::size_t) file.getSize(), vemto::maxReadableDocumentBytes);
    EXPECT_TRUE (vemto::readDocumentFile (file, library).isEquivalentTo (document));
    EXPECT_TRUE (vemto::readsBackEqual (document, library));

    const auto written = document.createCopy();
    // One byte more passes the limit: readsBackEqual and writeDocumentFile both refuse, and the
    // file on disk still matches the copy taken at the limit.
    document.setProperty ("tagList", document["tagList"].toString() + "t", nullptr);
    EXPECT_FALSE (vemto::readsBackEqual (document, library));
    EXPECT_FALSE (vemto::writeDocumentFile (document, file, library));
    EXPECT_TRUE (vemto::readDocumentFile (file, library).isEquivalentTo (written));
}

// The reader's refusals are tested with it; here, that documents reach it only from regular
// files within the limit and come back as trees.
TEST (DocumentFiles, ReadsLibraryDocumentsFromRegularFiles)
{
    const library_test::ScratchFolder scratch;
    const auto& folder = scratch.get();
    const auto file = folder.getChildFile ("a.macro");

    juce::ValueTree document ("PatchMacro");
    // The "&" must be escaped when written and restored when read for the trees to compare
    // equivalent.
    document.setProperty ("name", "a & b", nullptr);
    document.appendChild (juce::ValueTree ("MacroParams"), nullptr);
    ASSERT_TRUE (vemto::writeDocumentFile (document, file, vemto::libraryDocumentVocabulary()));
    EXPECT_TRUE (vemto::readDocumentFile (file, vemto::libraryDocumentVocabulary()).isEquivalentTo (document));

    // More than 4 MB of spaces is refused for its size, and a root outside the library vocabulary
    // is refused for its type; both read as an invalid tree.
    ASSERT_TRUE (file.replaceWithText ("<PatchMacro>" + juce::String::repeatedString (" ", 4 * 1024 * 1024) + "</PatchMacro>"));
    EXPECT_FALSE (vemto::readDocumentFile (file, vemto::libraryDocumentVocabulary()).isValid()) << "over the limit";
    ASSERT_TRUE (file.replaceWithText ("<Other/>"));
    EXPECT_FALSE (vemto::readDocumentFile (file, vemto::libraryDocumentVocabulary()).isValid()) << "no library document";

    const auto fifo = folder.getChildFile ("fifo.macro");
    // A named pipe and a folder are not regular files, so readDocumentFile returns an invalid tree
    // for them, and for the pipe it must not wait for a writer.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (vemto::readDocumentFile (fifo, vemto::libraryDocumentVocabulary()).isValid());
    EXPECT_FALSE (vemto::readDocumentFile (folder, vemto::libraryDocumentVocabulary()).isValid());
}
} // namespace
