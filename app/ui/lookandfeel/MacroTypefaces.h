#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vemto
{

/** The compiled-in typefaces that the macro view paints its own texts with: the bold display
    face (captions, titles) and the light sans-serif face (text editors). */
struct MacroTypefaces
{
    static juce::Typeface::Ptr europaBold();
    static juce::Typeface::Ptr openSansLight();
};

} // namespace vemto
