/*
 * Supplies the panels' title typeface from the embedded Roboto Bold data, and a helper that draws
 * one line of text after setting the font height on the Graphics context.
 */
#include "PanelTypeface.h"

#include <BinaryData.h>

namespace vemto
{
juce::Typeface::Ptr createPanelTitleTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::RobotoBold_ttf,
                                                    static_cast<size_t> (BinaryData::RobotoBold_ttfSize));
}

void drawPanelText (juce::Graphics& g, const juce::Font& font, float height, const juce::String& text,
                    juce::Rectangle<int> area, juce::Justification justification)
{
    g.setFont (font.withHeight (height));
    // The final true lets drawText shorten overflowing text with an ellipsis.
    g.drawText (text, area, justification, true);
}
} // namespace vemto
