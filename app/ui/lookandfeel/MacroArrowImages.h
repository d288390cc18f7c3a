#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vemto
{

/** The compiled-in 31 x 31 arrow pictures of the macro panel and the macro edit window: a
    white disc with the arrow cut out, and for the pressed state the same outline in dark
    "#272E36" over a small white disc, so the arrow shows white on dark. */
struct MacroArrowImages
{
    enum class Direction { left, right };

    static std::unique_ptr<juce::Drawable> normal (Direction direction);
    static std::unique_ptr<juce::Drawable> pressed (Direction direction);

    /** Gives `button` the normal and pressed arrow pictures of `direction`, no hover picture. */
    static void apply (juce::DrawableButton& button, Direction direction);
};

} // namespace vemto
