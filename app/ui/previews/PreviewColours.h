#pragma once

#include "Palette.h"

#include <juce_graphics/juce_graphics.h>

namespace vemto::previewColours
{
/** The two ends of every preview gradient: green at its first point, blue at its second. */
inline const juce::Colour green { palette::green };
inline const juce::Colour blue { palette::blue };

/** Thin outline with curved joints and round ends, as all previews draw their shapes. */
inline juce::PathStrokeType outlineStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace vemto::previewColours
