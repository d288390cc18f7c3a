/*
 * Builds the macro arrow pictures from SVG data compiled into the binary, with one resource per
 * direction for the normal state and one for the pressed state, and installs a matching pair on a
 * DrawableButton.
 */
#include "MacroArrowImages.h"

#include <BinaryData.h>

namespace vemto
{

namespace
{
    std::unique_ptr<juce::Drawable> fromData (const char* data, int size)
    {
        // Drawable::createFromImageData works out the format from the bytes themselves and returns
        // null when it cannot parse them.
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }
}

std::unique_ptr<juce::Drawable> MacroArrowImages::normal (Direction direction)
{
    // The enum has two values, so anything other than right means left.
    return direction == Direction::right
               ? fromData (BinaryData::macroArrowRight_svg, BinaryData::macroArrowRight_svgSize)
               : fromData (BinaryData::macroArrowLeft_svg, BinaryData::macroArrowLeft_svgSize);
}

std::unique_ptr<juce::Drawable> MacroArrowImages::pressed (Direction direction)
{
    return direction == Direction::right
               ? fromData (BinaryData::macroArrowRightDown_svg, BinaryData::macroArrowRightDown_svgSize)
               : fromData (BinaryData::macroArrowLeftDown_svg, BinaryData::macroArrowLeftDown_svgSize);
}

void MacroArrowImages::apply (juce::DrawableButton& button, Direction direction)
{
    const auto up = normal (direction);
    const auto down = pressed (direction);
    // The hover slot stays null and the down picture goes in the third argument;
    // DrawableButton::setImages keeps its own copies, so both temporaries may be destroyed when
    // apply returns.
    button.setImages (up.get(), nullptr, down.get());
}

} // namespace vemto
