// The document reader itself, with oracles: whatever it accepts is nested no deeper than its
// vocabulary allows and holds only names the vocabulary knows; whatever JUCE's writer makes of
// an accepted document's elements (the project's documents hold no text; in both of the forms
// the project writes) is accepted again and reads back equal; and every document that an
// independent reading of its documented subset (ReferenceXmlReader) reads, it reads the same.

#include "FuzzSupport.h"

#include "DocumentNames.h"
#include "DocumentXml.h"
#include "ReferenceXmlReader.h"
#include "SettingsVocabulary.h"

#include <string_view>
#include <vector>

namespace
{
void checkShape (const juce::XmlElement& root, const vemto::DocumentVocabulary& vocabulary)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();

        if (depth > vocabulary.getMaxDepth())
            __builtin_trap();

        if (element->isTextElement())
            continue;

        if (vocabulary.findElement (element->getTagName().toStdString()) == nullptr)
            __builtin_trap();

        for (int i = 0; i < element->getNumAttributes(); ++i)
            if (vocabulary.findAttribute (element->getAttributeName (i).toStdString()) == nullptr)
                __builtin_trap();

        for (auto* child : element->getChildIterator())
            pending.push_back ({ child, depth + 1 });
    }
}

void checkVocabulary (std::string_view text, const vemto::DocumentVocabulary& vocabulary)
{
    const auto xml = vemto::readDocumentXml (text, vocabulary);

    if (const auto reference = fuzz::readReferenceXml (text, vocabulary))
        if (xml == nullptr || ! xml->isEquivalentTo (reference->get(), false))
            __builtin_trap();

    if (xml == nullptr)
        return;

    checkShape (*xml, vocabulary);

    std::vector<juce::XmlElement*> pending { xml.get() };
    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();
        element->deleteAllTextElements();
        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    for (const auto& written : { xml->toString(), xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) })
    {
        const auto reread = vemto::readDocumentXml (written, vocabulary);
        if (reread == nullptr || ! reread->isEquivalentTo (xml.get(), false))
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);
    checkVocabulary (text, vemto::libraryDocumentVocabulary());
    checkVocabulary (text, vemto::settingsFileVocabulary());
    return 0;
}
