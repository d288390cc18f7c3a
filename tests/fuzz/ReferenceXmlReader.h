#pragma once

// An independent reading of the documents the project's XML reader accepts, written from
// XML 1.0 for the fuzz oracle: elements, attributes, text, comments, CDATA sections, the five
// predefined entities and character references (of any length; controls, U+FFFE and U+FFFF
// included, as JUCE's writer writes them), an optional byte-order mark and a plain XML
// declaration. It reads a strict subset: whatever it does not handle (another declaration,
// names that are not plain ASCII or not in the vocabulary, nesting past the vocabulary's
// depth, anything doubtful) gives no answer rather than a guess.

#include "DocumentXml.h"

#include <memory>
#include <optional>
#include <string_view>

namespace fuzz
{
/** The document's root as XML 1.0 reads it (text kept where it is not only blanks), or
    nothing when the document is outside the subset above or not well-formed. */
std::optional<std::unique_ptr<juce::XmlElement>> readReferenceXml (std::string_view text, const vemto::DocumentVocabulary& vocabulary);
} // namespace fuzz
