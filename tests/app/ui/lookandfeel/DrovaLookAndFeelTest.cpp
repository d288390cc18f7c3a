/*
 * Checks what constructing DrovaLookAndFeel sets up: the palette behind standard JUCE colour ids,
 * the label and toggle fonts with their embedded typefaces, and the scroll bar sizes. It also
 * checks that fonts scaled for one instance's panel do not carry over to another instance.
 */
#include "LookAndFeelTestSupport.h"

namespace vemto
{
namespace
{
TEST (DrovaLookAndFeel, ConstructionSetsPaletteColourIdsAndFonts)
{
    DrovaLookAndFeel laf;

    // envelope1Selected starts false, and the vca knob colours depend on it.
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

    EXPECT_FLOAT_EQ (laf.labelFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.toggleFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.labelFont.getExtraKerningFactor(), 0.05f);
    EXPECT_FLOAT_EQ (laf.toggleFont.getExtraKerningFactor(), 0.0f);
}

TEST (DrovaLookAndFeel, FontsRenderInTheCompiledInTypefaces)
{
    DrovaLookAndFeel laf;
    ASSERT_NE (laf.europaBoldTypeface, nullptr);
    ASSERT_NE (laf.openSansTypeface, nullptr);
    EXPECT_EQ (laf.europaBoldTypeface->getName(), "Roboto");
    EXPECT_EQ (laf.openSansTypeface->getName(), "Open Sans");
    EXPECT_EQ (laf.openSansTypeface->getStyle(), "Light");

    // Both fonts take their typeface from the europaBoldTypeface field itself, compared by
    // pointer.
    EXPECT_EQ (laf.labelFont.getTypefacePtr(), laf.europaBoldTypeface);
    EXPECT_EQ (laf.toggleFont.getTypefacePtr(), laf.europaBoldTypeface);

    // A font naming the default sans-serif face resolves to Open Sans Light through this look-and-feel.
    const juce::Font plain (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    EXPECT_EQ (laf.getTypefaceForFont (plain), laf.openSansTypeface);

    // Both faces have real outlines (not an empty fallback).
    EXPECT_GT (laf.labelFont.getStringWidthFloat ("RADIATE"), 20.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (laf.toggleFont, "A", 0.0f, 20.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    EXPECT_FALSE (outline.isEmpty());
}

TEST (DrovaLookAndFeel, ScrollBarSizes)
{
    DrovaLookAndFeel laf;
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 12);

    // In both cases the minimum thumb size is twice the bar's thickness: 12 → 24 horizontal, 10 →
    // 20 vertical.
    juce::ScrollBar horizontal (false);
    horizontal.setSize (400, 12);
    EXPECT_EQ (laf.getMinimumScrollbarThumbSize (horizontal), 24);

    juce::ScrollBar vertical (true);
    vertical.setSize (10, 300);
    EXPECT_EQ (laf.getMinimumScrollbarThumbSize (vertical), 20);
}

TEST (DrovaLookAndFeel, InstancesKeepTheirOwnLabelHeights)
{
    // Two instances under mixer panels whose last argument is 650 and 975; the expected label
    // heights 14 and 21 keep that 2:3 ratio.
    DrovaLookAndFeel small, large;
    testing::NamedPanel smallPanel ("mixer", 100, 100, 650);
    testing::NamedPanel largePanel ("mixer", 100, 100, 975);
    juce::Label a ("a", "LEVEL"), b ("b", "LEVEL");
    smallPanel.hold (a, { 0, 0, 60, 20 });
    largePanel.hold (b, { 0, 0, 60, 20 });
    a.setLookAndFeel (&small);
    b.setLookAndFeel (&large);

    // Painting through large is what moves its label font to 21, while small stays at 14.
    testing::snapshot (a);
    testing::snapshot (b);

    EXPECT_FLOAT_EQ (small.labelFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (large.labelFont.getHeight(), 21.0f);
    // getPopupMenuFont and getLabelFont also report each instance's own height.
    EXPECT_FLOAT_EQ (small.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (large.getLabelFont (b).getHeight(), 21.0f);

    a.setLookAndFeel (nullptr);
    b.setLookAndFeel (nullptr);
}
} // namespace
} // namespace vemto
