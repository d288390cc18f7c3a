#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/** The compiled-in bold display face in which the panels paint their titles and captions. */
juce::Typeface::Ptr createPanelTitleTypeface();

/** Draws `text` in `font` at `height`, with an ellipsis when it does not fit. */
void drawPanelText (juce::Graphics& g, const juce::Font& font, float height, const juce::String& text,
                    juce::Rectangle<int> area, juce::Justification justification);

/** Truncation toward zero of a measure computed in double precision (the panels' layout rule). */
inline int truncated (double value) noexcept { return static_cast<int> (value); }
} // namespace vemto
