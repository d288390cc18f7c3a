// Strings and file names made from bytes that are not valid UTF-8, as file names come from
// the file system: every class of malformed sequence, at every alignment of the string's
// buffer, through every way JUCE makes a string or a file from bytes. Run under the address
// sanitizer, a write or read past a buffer fails the test; without it, the checks on what the
// strings hold catch sizes that disagree with the bytes copied.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Sequence
{
    const char* what;
    std::string bytes;
};

const std::vector<Sequence>& malformedSequences()
{
    static const std::vector<Sequence> sequences {
        { "overlong slash (2 bytes)", "\xc0\xaf" },
        { "overlong slash (3 bytes)", "\xe0\x80\xaf" },
        { "overlong slash (4 bytes)", "\xf0\x80\x80\xaf" },
        { "overlong NUL", "\xc0\x80" },
        { "overlong NUL (3 bytes)", "\xe0\x80\x80" },
        { "lone continuation byte", "\x80" },
        { "lone continuation bytes whose low bits spell \"./\"", "\xae\xaf" },
        { "lone continuation bytes whose low bits spell \"..\"", "\xae\xae" },
        { "more continuation bytes than the lead byte takes", "\xc3\xa9\xaf\xaf\xaf\xaf\xaf" },
        { "run of continuation bytes", "\xbf\x80\xbf\x80\xbf" },
        { "2-byte lead cut short", "\xc3" },
        { "3-byte lead cut short", "\xe2\x82" },
        { "4-byte lead cut short", "\xf0\x9f\x98" },
        { "surrogate", "\xed\xa0\x80" },
        { "past U+10FFFF", "\xf4\x90\x80\x80" },
        { "5-byte form", "\xf8\x88\x80\x80\x80" },
        { "6-byte form", "\xfc\x84\x80\x80\x80\x80" },
        { "bytes FE and FF", "\xfe\xff" },
        { "lead bytes only", "\xe0\xf0\xc0\xe0" },
    };
    return sequences;
}

/** The sequence at the start, in the middle and at the end of texts whose lengths cover every
    alignment of a string's (four-byte rounded) buffer. */
std::vector<std::string> textsHolding (const std::string& sequence)
{
    std::vector<std::string> texts;
    for (int pad = 0; pad < 8; ++pad)
    {
        const std::string padding (static_cast<std::size_t> (pad), 'a');
        texts.push_back (sequence + padding);
        texts.push_back (padding + sequence + padding);
        texts.push_back (padding + sequence);
        texts.push_back (padding + sequence + sequence);
    }
    return texts;
}

/** Every string operation a file name goes through on its way to a list row. */
void useString (const juce::String& s)
{
    juce::ignoreUnused (s.length(), s.toUpperCase(), s.toLowerCase(), s.trim(), s.trimEnd(), s.substring (1),
                        s.upToFirstOccurrenceOf ("_", false, false), s.fromLastOccurrenceOf (".", false, false),
                        s.paddedLeft (' ', 40), s.paddedRight ('-', 40), s.compareNatural (s.toUpperCase()),
                        s.compareIgnoreCase ("abc"), s.indexOfChar ('/'), s.lastIndexOfChar ('.'),
                        s.replace ("a", "bb"), s.getNumBytesAsUTF8(), s.toStdString(), s.hash(),
                        s.quoted(), s + s, juce::String::repeatedString (s, 3), s.endsWith ("a"),
                        s.endsWithIgnoreCase ("\xc3\xa9"), s.lastIndexOf ("a"), s.retainCharacters ("a/."),
                        juce::StringArray::fromTokens (s, "/.", "\""), juce::StringArray::fromTokens (s, false));
    juce::MemoryOutputStream out;
    out << s;
    // A string of the bytes is written back as those bytes.
    EXPECT_EQ (out.getDataSize(), std::strlen (s.toRawUTF8()));
}

TEST (StringsFromAnyBytes, KeepTheBytesTheyAreMadeFromWithinTheirBuffers)
{
    for (const auto& sequence : malformedSequences())
    {
        for (const auto& text : textsHolding (sequence.bytes))
        {
            SCOPED_TRACE (sequence.what);
            const auto* bytes = text.c_str();
            const auto* end = bytes + text.size();

            const juce::String made[] = {
                juce::String (juce::CharPointer_UTF8 (bytes)),
                juce::String::fromUTF8 (bytes),
                juce::String::fromUTF8 (bytes, (int) text.size()),
                juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (end)),
                juce::String (text),
            };

            for (const auto& s : made)
            {
                // Byte for byte what it was made from, up to an encoded or real terminator.
                EXPECT_EQ (std::string (s.toRawUTF8()), std::string (bytes)) << juce::String::toHexString (bytes, (int) text.size());
                useString (s);
            }

            // Made by characters: decoded and written anew (plain char* as Latin-1, an invalid
            // UTF-8 sequence as U+FFFD), at most three bytes for each byte.
            for (const auto& s : { juce::String (bytes),
                                   juce::String (juce::CharPointer_UTF8 (bytes), (size_t) 200),
                                   juce::String (juce::CharPointer_UTF8 (bytes), (size_t) 3),
                                   juce::String (juce::CharPointer_UTF16 (juce::String (bytes).toUTF16())),
                                   juce::String (juce::CharPointer_UTF32 (juce::String (bytes).toUTF32())) })
            {
                EXPECT_LE (std::strlen (s.toRawUTF8()), text.size() * 3);
                useString (s);
            }

            juce::String appended ("x");
            appended += juce::String (juce::CharPointer_UTF8 (bytes));
            appended += juce::String::fromUTF8 (bytes);
            appended << juce::String::fromUTF8 (bytes, (int) text.size());
            useString (appended);
        }
    }
}

TEST (StringsFromAnyBytes, InvalidSequencesReadAsReplacementCharactersAndStepBackAsTheyStepForward)
{
    for (const auto& sequence : malformedSequences())
    {
        for (const auto& text : textsHolding (sequence.bytes))
        {
            SCOPED_TRACE (sequence.what);
            const auto s = juce::String::fromUTF8 (text.c_str());

            // Forward: every character is the padding, U+FFFD or the one valid character of a
            // sequence ('\xc3\xa9'); no byte of a malformed sequence reads as ASCII ('/', '.', a
            // control character, the terminator).
            std::vector<const char*> starts;
            for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
            {
                starts.push_back (p.getAddress());
                EXPECT_TRUE (*p == 'a' || *p == 0xfffd || *p == 0xe9) << juce::String::toHexString ((int) *p);
            }
            EXPECT_EQ (s.length(), (int) starts.size());

            // Backward: the same characters in reverse, never before the first.
            auto p = s.getCharPointer().findTerminatingNull();
            for (auto start = starts.rbegin(); start != starts.rend(); ++start)
                EXPECT_EQ ((--p).getAddress(), *start);
        }
    }
}

TEST (StringsFromAnyBytes, PathsKeepEveryFolderWhoseNameIsNotUtf8)
{
    // Parsed by decoded characters, 0xAE 0xAE read as ".." and removed the folder before it,
    // and a folder name starting with 0xAF ended the tokeniser's token before its start.
    for (const auto& sequence : malformedSequences())
    {
        SCOPED_TRACE (sequence.what);
        const auto path = "/library/Presets/" + sequence.bytes + "/" + sequence.bytes + "x/" + sequence.bytes + ".vemtopreset";
        const juce::File file (juce::String::fromUTF8 (path.c_str()));

        EXPECT_EQ (file.getFullPathName().toStdString(), path);
        EXPECT_EQ (file.getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName(), "/library/Presets");
        EXPECT_EQ (juce::File ("/library").getChildFile (juce::String::fromUTF8 (("Presets/" + sequence.bytes + "/x").c_str()))
                       .getFullPathName().toStdString(),
                   "/library/Presets/" + sequence.bytes + "/x");
    }
}

TEST (StringsFromAnyBytes, FileNamesOfAnyBytesAreFoundAndOpenedByTheirOwnBytes)
{
    const auto folder = juce::File::createTempFile ("names");
    ASSERT_TRUE (folder.createDirectory());
    const auto folderPath = folder.getFullPathName().toStdString();

    std::vector<std::string> names;
    for (const auto& sequence : malformedSequences())
        for (const auto& text : { sequence.bytes, "Pad" + sequence.bytes, "Pad_" + sequence.bytes + "x" })
            if (text.find ('/') == std::string::npos && text.find ('\0') == std::string::npos)
                names.push_back (text + ".vemtopreset");

    for (const auto& name : names)
    {
        const auto path = folderPath + "/" + name;
        const auto fd = open (path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
        ASSERT_GE (fd, 0) << name;
        ASSERT_EQ (write (fd, "x", 1), 1);
        close (fd);
    }

    // JUCE's iterator, as its file browser lists a chooser's folder: every file found, under
    // its own bytes.
    std::vector<std::string> found;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.vemtopreset"))
    {
        const auto file = entry.getFile();
        useString (file.getFileName());
        useString (file.getFileNameWithoutExtension());
        useString (file.getParentDirectory().getFullPathName());
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
        EXPECT_EQ (file.getSize(), 1);
        EXPECT_EQ (file.loadFileAsString(), "x");
        found.push_back (file.getFullPathName().toStdString().substr (folderPath.size() + 1));
    }
    std::sort (found.begin(), found.end());
    std::sort (names.begin(), names.end());
    EXPECT_EQ (found, names);

    // Files made from such a path, and as a child of the folder.
    for (const auto& name : names)
    {
        const auto nameText = juce::String::fromUTF8 (name.c_str());
        const juce::File byPath (folder.getFullPathName() + "/" + nameText);
        useString (byPath.getFileName());
        EXPECT_TRUE (byPath.existsAsFile());
        EXPECT_EQ (byPath.getFileName().toStdString(), name);
        EXPECT_EQ (byPath.getParentDirectory(), folder);
        EXPECT_TRUE (folder.getChildFile (nameText).existsAsFile());
    }

    EXPECT_TRUE (folder.deleteRecursively());
}
} // namespace
