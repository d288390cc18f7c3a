#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vemto
{

/** A button owned by a tool bar or dialog, with a name text that stays empty. The owner
    creates the button (a text or image button) and makes it its visible child. */
struct NamedButton
{
    std::unique_ptr<juce::Button> button;
    juce::String name;
};

} // namespace vemto
