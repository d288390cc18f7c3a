#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The colours that more than one part of the editor paints with, named once. */

namespace vemto::palette
{
/** The editor's dark ground: behind the panel strip and the macro view, dark knob tracks. */
inline const juce::Colour darkGround { 0xff222a32 };
/** The ground of the tool bar, the dialogs and their message windows. */
inline const juce::Colour windowGround { 0xff2b353e };
/** The macro view's panel and the meters' background. */
inline const juce::Colour macroGround { 0xff242931 };
/** The boxes on the macro view's panel: the visualisers' square, the level meter's outline. */
inline const juce::Colour macroBox { 0xff2d343e };
/** The two ends of the value gradients: green at the start, blue at the end. */
inline const juce::Colour green { 0xff3bb460 };
inline const juce::Colour blue { 0xff1eb2ec };
} // namespace vemto::palette
