#pragma once

#include <juce_core/juce_core.h>

namespace vemto
{
/** The compiled-in preset template of category 0 (Lead), 1 (Chords) or 2 (Bass): a complete
    PresetEntry document whose SoundPreset is a placeholder. Empty for any other category. */
juce::String presetTemplateText (int category);
} // namespace vemto
