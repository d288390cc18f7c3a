#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/**
    The editor's look-and-feel. Panels pick their style only through their component names:
    every drawing method looks at the name of the control's parent (a label's grandparent),
    at button texts or slider names, and chooses colours, shapes and font sizes from that.
    The names it knows: "toolbar", "gestureMapping", "osc1", "osc2", "macro", "mixer",
    "resonantFilter", "waveguide", "vca", "output", "macroEditWindow", "saveWindow",
    "loadWindow", "modeWindow"; the button texts "BASS", "CHORDS", "LEAD", "SAVE"; the
    envelope panel's knob names (patch byte indices in decimal); popup menus 178 or 269
    pixels wide. Any other name falls through to a default style.

    `labelFont` and `toggleFont` are per-instance state: several drawing methods set their
    heights on the members (fonts scale with the panel size), so fonts handed out later carry
    the height of the last such draw. Drawing also leaves marks on controls: rotary knobs lose
    the mouse wheel, slider text boxes become read-only, centred-left labels turn centred-right.

    Message thread only.
*/
class DrovaLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DrovaLookAndFeel();
    ~DrovaLookAndFeel() override;

    /** Written by the envelope panel: true while its first envelope is the selected one.
        The selected envelope's knobs are drawn dark, the other envelope's light. */
    bool envelope1Selected = false;

    juce::Colour transparentColour { 0x00000000 };
    juce::Colour windowBackgroundColour { palette::windowGround };
    juce::Colour controlColour { 0xff3e4b56 };
    juce::Colour darkColour { palette::darkGround };
    juce::Colour gestureAccentColour { 0xffbfb53c };
    juce::Colour gestureBaseColour { 0xff311d14 };
    juce::Colour bassColour { 0xff1f108e };
    juce::Colour chordsColour { 0xffe2770c };
    juce::Colour leadColour { 0xffbc2682 };

    /** The bold display face of captions, titles and menus. */
    juce::Typeface::Ptr europaBoldTypeface;
    /** Labels, menu items, button captions; extra kerning 0.05. Its height follows the last draw. */
    juce::Font labelFont;
    /** Toggle captions and window titles. Its height follows the last toggle drawn. */
    juce::Font toggleFont;
    /** The light face installed as the default sans-serif typeface. */
    juce::Typeface::Ptr openSansTypeface;

    /** Title-bar button: a filled shape, no background; white while hovered. */
    class DrovaLookAndFeel_DocumentWindowButton : public juce::Button
    {
    public:
        DrovaLookAndFeel_DocumentWindowButton (const juce::String& name, juce::Colour shapeColour,
                                               const juce::Path& normal, const juce::Path& toggled);

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        juce::Colour colour;
        juce::Path normalShape, toggledShape;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrovaLookAndFeel_DocumentWindowButton)
    };

    // Scroll bars
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Image buttons
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

    // Text editors
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // Popup menus
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options&) override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // Labels
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Window title bars
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    /** Background-track colour of a rotary knob, chosen by its panel and, in the envelope
        panel, by its own name and `envelope1Selected`. */
    juce::Colour rotaryTrackColour (const juce::Slider&) const;
    /** Background-track colour of a linear slider, chosen by its panel. */
    static juce::Colour linearTrackColour (const juce::Slider&);

    /** How far a combo box's text keeps from each side so that it stops short of the arrow:
        0 where the arrow lies below the text (oscillator panels). */
    static int comboBoxArrowInset (const juce::ComboBox&);

private:
    void drawToolbarImageButton (juce::Graphics&, juce::Image*, const juce::Colour& overlayColour,
                                 float opacity, juce::ImageButton&);
    void drawGestureImageButton (juce::Graphics&, juce::Image*, juce::Rectangle<int> imageArea,
                                 const juce::Colour& overlayColour, float opacity, juce::ImageButton&);
    void drawFaderSlider (juce::Graphics&, int x, int y, int width, int height,
                          float sliderPos, float maxSliderPos, juce::Slider&);
    /** The pointers beside the range ends of a two- or three-value slider. */
    void drawRangePointers (juce::Graphics&, juce::Rectangle<int> bounds, float minSliderPos, float maxSliderPos,
                            float trackWidth, juce::Slider&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrovaLookAndFeel)
};
} // namespace vemto
