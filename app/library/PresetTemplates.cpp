/*
 * Returns the text of one of three preset templates compiled into the program, chosen by category
 * number and decoded from UTF-8.
 */
#include "PresetTemplates.h"

#include "BinaryData.h"

namespace vemto
{
juce::String presetTemplateText (int category)
{
    struct Template
    {
        const char* data;
        int size;
    };

    // The entry's index is the category number: 0 Lead, 1 Chords, 2 Bass.
    const Template templates[] = {
        { BinaryData::LeadTemplate_vemtopreset, BinaryData::LeadTemplate_vemtopresetSize },
        { BinaryData::ChordsTemplate_vemtopreset, BinaryData::ChordsTemplate_vemtopresetSize },
        { BinaryData::BassTemplate_vemtopreset, BinaryData::BassTemplate_vemtopresetSize },
    };

    // A category of -1 or 3 falls outside the three entries and gives an empty string.
    if (category < 0 || category >= static_cast<int> (std::size (templates)))
        return {};

    const auto& chosen = templates[category];
    return juce::String::fromUTF8 (chosen.data, chosen.size);
}
} // namespace vemto
