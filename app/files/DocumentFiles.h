#pragma once

#include "DocumentXml.h"
#include "RegularFileReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/*  Reading and writing XML documents (the library's preset and macro files), each against
    the vocabulary of its kind.

    Documents are written in JUCE's default XML text form (declaration line, empty line,
    attributes wrapped past 60 characters, "\r\n" line ends, UTF-8 without a byte-order mark). */

namespace vemto
{
/** The bytes replaceFileWithText writes for `text`: UTF-8 without a byte-order mark, every
    line feed not after a carriage return made "\r\n". */
juce::MemoryBlock fileBytesOfText (const juce::String& text);

/** Writes `text` (as fileBytesOfText) to `target` through a hidden temporary file in the same
    folder, which then replaces the target. The target is only replaced when the whole text
    was written, so a failed write (missing folder, no permission, full disk) leaves any
    previous file as it was; so does a text of more than `maxBytes` bytes, the most the file's
    reader takes, which is not written at all. True when the target now holds the text. */
bool replaceFileWithText (const juce::File& target, const juce::String& text,
                          std::size_t maxBytes = maxReadableDocumentBytes);

/** The XML text JUCE writes of `document` when its file (as replaceFileWithText writes it) is
    within maxReadableDocumentBytes and reads back (readDocumentXml with `vocabulary`) as a
    tree equal to it, else nothing: what is saved must load again. */
std::optional<juce::String> readableDocumentText (const juce::ValueTree& document, const DocumentVocabulary& vocabulary);

/** Whether readableDocumentText gives a text. */
bool readsBackEqual (const juce::ValueTree& document, const DocumentVocabulary& vocabulary);

/** Writes `document` as XML text to `target`, replacing it safely as above. False, and
    nothing written, when the file would not read back equal (readsBackEqual). */
bool writeDocumentFile (const juce::ValueTree& document, const juce::File& target, const DocumentVocabulary& vocabulary);

/** Whether anything at all (a dangling link too) is at `file`'s path. */
bool pathIsTaken (const juce::File& file);

/** Renames `file` to "<name>.unreadable" (or a free variant, "<name>.unreadable-2", ...)
    beside itself, so that a file the application cannot read is kept while a new one takes
    its place. Returns where it now lives, or an invalid File when it could not be moved (as
    in a read-only folder). */
juce::File setFileAside (const juce::File& file);

/** The document in `file`, or an invalid tree when the file is missing, is not a regular
    file, is larger than maxReadableDocumentBytes, cannot be read or is refused by
    readDocumentXml with `vocabulary` (malformed, nested too deep, holding a DOCTYPE, a
    processing instruction or a name the vocabulary does not hold). */
juce::ValueTree readDocumentFile (const juce::File& file, const DocumentVocabulary& vocabulary);
} // namespace vemto
