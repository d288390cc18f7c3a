#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/**
    The editor's look-and-feel. Panels pick their style only through their component names:
    every drawing method looks at the name of the control's parent (a label's grandparent),
    at button texts or slider names, and chooses colours, shapes and font sizes from that.

    `labelFont` and `toggleFont` are per-instance state: several drawing methods set their
    heights on the members, so fonts handed out later carry the height of the last such draw.
*/
class DrovaLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DrovaLookAndFeel();
    ~DrovaLookAndFeel() override;

    /** Written by the envelope panel: true while its first envelope is the selected one. */
    bool envelope1Selected = false;

    juce::Colour transparentColour { 0x00000000 };
    juce::Colour windowBackgroundColour { 0xff2b353e };
    juce::Colour controlColour { 0xff3e4b56 };
    juce::Colour darkColour { 0xff222a32 };
    juce::Colour gestureAccentColour { 0xffbfb53c };
    juce::Colour gestureBaseColour { 0xff311d14 };
    juce::Colour bassColour { 0xff1f108e };
    juce::Colour chordsColour { 0xffe2770c };
    juce::Colour leadColour { 0xffbc2682 };

    /** The bold display face of captions, titles and menus. */
    juce::Typeface::Ptr europaBoldTypeface;
    juce::Font labelFont;
    juce::Font toggleFont;
    /** The light face installed as the default sans-serif typeface. */
    juce::Typeface::Ptr openSansTypeface;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrovaLookAndFeel)
};
} // namespace vemto
