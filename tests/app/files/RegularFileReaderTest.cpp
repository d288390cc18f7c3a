// Reading whole files: only regular files (or links to them) up to a size limit.

#include "RegularFileReader.h"
#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace vemto;

// Refusals are shown with files of each kind: too large, FIFO, link to a device, unreadable,
// folder, missing, and a default `juce::File`.
TEST (RegularFileReader, ReadsOnlyRegularFilesUpToTheLimit)
{
    const library_test::ScratchFolder scratch;
    const auto& folder = scratch.get();

    const auto fits = folder.getChildFile ("fits");
    const auto over = folder.getChildFile ("over");
    const auto empty = folder.getChildFile ("empty");
    // One file exactly at the limit and one a byte over it, so the limit itself is shown to be
    // inclusive.
    ASSERT_TRUE (fits.replaceWithText (juce::String::repeatedString ("x", (int) maxReadableDocumentBytes)));
    ASSERT_TRUE (over.replaceWithText (juce::String::repeatedString ("x", (int) maxReadableDocumentBytes + 1)));
    ASSERT_TRUE (empty.create());

    const auto read = readRegularFile (fits);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->getSize(), maxReadableDocumentBytes);
    EXPECT_FALSE (readRegularFile (over).has_value()) << "refused before it is read";
    // The second argument raises the limit, so the same file is read once the limit allows one
    // more byte.
    EXPECT_TRUE (readRegularFile (over, maxReadableDocumentBytes + 1).has_value());
    ASSERT_TRUE (readRegularFile (empty).has_value());
    // An empty file gives a value of size 0, so emptiness is not a refusal.
    EXPECT_EQ (readRegularFile (empty)->getSize(), 0u);

    // A FIFO would block the reader for ever; a link to /dev/zero would fill the memory.
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (readRegularFile (fifo).has_value());

    const auto zero = folder.getChildFile ("zero");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, false));
    EXPECT_FALSE (readRegularFile (zero).has_value());

    const auto link = folder.getChildFile ("link");
    ASSERT_TRUE (fits.createSymbolicLink (link, false));
    EXPECT_TRUE (readRegularFile (link).has_value());

    const auto unreadable = folder.getChildFile ("unreadable");
    ASSERT_TRUE (unreadable.replaceWithText ("x"));
    ASSERT_EQ (chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);
    // Root may read any file whatever its mode, so this refusal is checked only for other users.
    if (geteuid() != 0)
    {
        EXPECT_FALSE (readRegularFile (unreadable).has_value());
    }

    // Folders, missing paths and the default `juce::File` give no value as well.
    EXPECT_FALSE (readRegularFile (folder).has_value());
    EXPECT_FALSE (readRegularFile (folder.getChildFile ("missing")).has_value());
    EXPECT_FALSE (readRegularFile (juce::File()).has_value());
}
} // namespace
