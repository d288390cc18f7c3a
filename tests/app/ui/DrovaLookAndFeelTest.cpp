/*
 * Checks that a freshly built DrovaLookAndFeel starts with `envelope1Selected` cleared, holds a
 * fixed colour for each listed JUCE colour ID, and has loaded both of its typefaces. Its label and
 * toggle fonts are both 14 high and differ only in extra kerning, and the label font is set in the
 * bold typeface.
 */
#include "DrovaLookAndFeel.h"

#include <gtest/gtest.h>

namespace vemto
{
namespace
{
TEST (DrovaLookAndFeel, ConstructionSetsPaletteColourIdsAndFonts)
{
    DrovaLookAndFeel laf;

    EXPECT_FALSE (laf.envelope1Selected);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (laf.findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff222a32));
    EXPECT_EQ (laf.findColour (juce::ListBox::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff222a32));
    EXPECT_EQ (laf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff2b353e));
    EXPECT_EQ (laf.findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xff676e75));
    EXPECT_EQ (laf.findColour (juce::ScrollBar::backgroundColourId), juce::Colour (0xff222a32));
    EXPECT_EQ (laf.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (laf.findColour (juce::TextButton::textColourOnId), juce::Colour (0xffffffff));

    // ASSERT rather than EXPECT: the last check dereferences `europaBoldTypeface`, so a null
    // pointer must end the test here instead of crashing it.
    ASSERT_NE (laf.europaBoldTypeface, nullptr);
    ASSERT_NE (laf.openSansTypeface, nullptr);
    EXPECT_FLOAT_EQ (laf.labelFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.toggleFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.labelFont.getExtraKerningFactor(), 0.05f);
    EXPECT_FLOAT_EQ (laf.toggleFont.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (laf.labelFont.getTypefaceName(), laf.europaBoldTypeface->getName());
}
} // namespace
} // namespace vemto
