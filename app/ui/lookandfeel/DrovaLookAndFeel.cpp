#include "DrovaLookAndFeel.h"

#include <BinaryData.h>

namespace vemto
{
namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}
} // namespace

// The display face is Roboto Bold and the light face Open Sans Light, both from free
// font packages (licences beside them in resources/fonts).
DrovaLookAndFeel::DrovaLookAndFeel()
    : europaBoldTypeface (makeTypeface (BinaryData::RobotoBold_ttf, BinaryData::RobotoBold_ttfSize)),
      labelFont (europaBoldTypeface),
      toggleFont (europaBoldTypeface),
      openSansTypeface (makeTypeface (BinaryData::OpenSansLight_ttf, BinaryData::OpenSansLight_ttfSize))
{
    setDefaultSansSerifTypeface (openSansTypeface);

    // A transparent menu background makes JUCE open popup windows non-opaque, so that
    // drawPopupMenuBackground can round their corners.
    setColour (juce::PopupMenu::backgroundColourId, transparentColour);
    setColour (juce::ListBox::backgroundColourId, darkColour);
    setColour (juce::ListBox::outlineColourId, transparentColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, darkColour);
    setColour (juce::ResizableWindow::backgroundColourId, transparentColour);
    setColour (juce::ResizableWindow::backgroundColourId, windowBackgroundColour);
    setColour (juce::ScrollBar::thumbColourId, windowBackgroundColour.brighter (0.4f));
    setColour (juce::ScrollBar::backgroundColourId, darkColour);
    setColour (juce::TextEditor::backgroundColourId, transparentColour);
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));

    labelFont = labelFont.withExtraKerningFactor (0.05f);
}

DrovaLookAndFeel::~DrovaLookAndFeel() = default;

int DrovaLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar)
{
    return 2 * juce::jmin (scrollBar.getWidth(), scrollBar.getHeight());
}

int DrovaLookAndFeel::getDefaultScrollbarWidth()
{
    return 12;
}
} // namespace vemto
