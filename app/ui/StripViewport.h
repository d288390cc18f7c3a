#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/** The viewport through which the editor shows its panel strip, which only scrolls sideways.
    Up and Down are not taken for that: JUCE's viewport hands them to its horizontal bar when
    that is its only one, so a key meant for a control (or for nothing) moved the strip. The
    strip still scrolls with its bar, the mouse wheel, Left and Right, Page Up and Down, Home
    and End. */
class StripViewport final : public juce::Viewport
{
public:
    bool keyPressed (const juce::KeyPress& key) override;
};
} // namespace vemto
