// Combo boxes and popup menus of DrovaLookAndFeel.

#include "DrovaLookAndFeel.h"
#include "DrovaStyleNames.h"

namespace vemto
{
using namespace styleNames;

namespace
{
// Fill colour of the drop-down arrow on gesture-mapping combo boxes.
const juce::Colour gestureArrowColour { 0xffbfb546 };
// In drawPopupMenuItem this colour only reaches the submenu arrow, because the item text colour is
// set again just before the text is drawn.
const juce::Colour idleMenuItemColour { 0xffb6b6b6 };

/** The gesture panel's destination menus are the only ones of these widths: they get its
    brown and yellow colours. */
bool isGestureMenuWidth (int width)
{
    return width == 178 || width == 269;
}

// Builds a fresh path on each call and leaves the graphics context's colour set to `colour`
// afterwards.
void fillTriangle (juce::Graphics& g, juce::Colour colour, float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path arrow;
    arrow.addTriangle (x1, y1, x2, y2, x3, y3);
    g.setColour (colour);
    g.fillPath (arrow);
}
} // namespace

void DrovaLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    // The parent's name chooses one of three styles: gesture mapping, oscillator panels, or the
    // default.
    const auto panel = parentName (box);
    const float w = (float) width;
    // Integer halving before conversion, so a 29-pixel box gives h2 = 14, not 14.5.
    const float h2 = (float) (height / 2);
    const float w2 = (float) (width / 2);
    const juce::Rectangle<float> area (0.0f, 0.0f, w, (float) height);

    if (panel == gestureMapping)
    {
        const bool inPropertyPanel = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr;
        g.setColour (gestureBaseColour);
        // Inside a ChoicePropertyComponent the box is square-cornered; elsewhere the corner is
        // about 0.138 of the height, so a 29-pixel box gets a 4-pixel radius.
        g.fillRoundedRectangle (area, inPropertyPanel ? 0.0f : (float) height * 0.1379310345f);
        // Downward triangle between 18 and 12 pixels from the right edge; comboBoxArrowInset
        // returns 20 to keep the text clear of it.
        fillTriangle (g, gestureArrowColour, w - 18.0f, h2 - 2.0f, w - 15.0f, h2 + 3.0f, w - 12.0f, h2 - 2.0f);
    }
    else if (isOscillatorPanel (panel))
    {
        g.setColour (darkColour);
        g.fillRoundedRectangle (area, 10.0f);
        g.fillRoundedRectangle (area.reduced (5.0f), 5.0f);
        // Below the centred text, not beside it.
        fillTriangle (g, juce::Colours::white, w2 - 3.0f, h2 + 8.0f, w2, h2 + 13.0f, w2 + 3.0f, h2 + 8.0f);
    }
    else
    {
        g.setColour (controlColour);
        g.fillRoundedRectangle (area, 5.0f);
        // Downward triangle between 13 and 7 pixels from the right edge, matching the default
        // inset of 15.
        fillTriangle (g, juce::Colours::white, w - 13.0f, h2 - 2.0f, w - 10.0f, h2 + 3.0f, w - 7.0f, h2 - 2.0f);
    }
}

// Must stay in step with the arrow coordinates in drawComboBox; the same panel tests decide both.
int DrovaLookAndFeel::comboBoxArrowInset (const juce::ComboBox& box)
{
    const auto panel = parentName (box);

    if (panel == gestureMapping)
        return 20; // arrow from 18 to 12 px before the right edge
    if (isOscillatorPanel (panel))
        return 0;  // arrow below the text
    return 15;     // arrow from 13 to 7 px before the right edge
}

juce::Font DrovaLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Font height is 85% of the box height, capped at 15: a 12-pixel box gives 10.2, and a
    // 20-pixel box gives 15.
    return juce::Font (juce::jmin (15.0f, (float) box.getHeight() * 0.85f));
}

juce::Label* DrovaLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    return juce::LookAndFeel_V2::createComboBoxTextBox (box);
}

void DrovaLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text stays centred on the box and stops short of an arrow at its right end on both
    // sides, so a long name is squeezed or shortened instead of running under the arrow.
    const auto inset = comboBoxArrowInset (box);
    // Example: a 100-pixel box with inset 15 gives a label at x 15 that is 70 wide. jmax stops a
    // box narrower than twice the inset from getting a negative width.
    label.setBounds (inset, 0, juce::jmax (0, box.getWidth() - 2 * inset), box.getHeight());

    // Compared first so that repeated layouts do not reassign an unchanged justification.
    if (label.getJustificationType() != juce::Justification::centred)
        label.setJustificationType (juce::Justification::centred);

    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options DrovaLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label);
}

void DrovaLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // withAlpha (1.0f) draws the placeholder fully opaque even if the colour id carries
    // transparency.
    g.setColour (findColour (juce::ComboBox::textColourId).withAlpha (1.0f));

    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);

    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // Allows as many lines as whole font heights fit, with at least one: a 30-pixel area with a
    // 15-pixel font allows 2 lines.
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

void DrovaLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Clears to transparent so the pixels outside the rounded corners are not painted.
    g.fillAll (juce::Colours::transparentBlack);
    g.setColour (isGestureMenuWidth (width) ? gestureBaseColour : controlColour);
    // Corner radius is a quarter of the height, capped at 4: a 12-pixel menu gets 3.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, juce::jmin (4.0f, (float) height * 0.25f));
}

void DrovaLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                          bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                          const juce::String& text, const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon, const juce::Colour*)
{
    // Separators paint nothing, so they appear only as a gap between rows.
    if (isSeparator)
        return;

    // Applies the same width test as the background to the item row, so a gesture menu's rows take
    // its accent colours.
    const bool gestureMenu = isGestureMenuWidth (area.getWidth());
    const auto highlightColour = gestureMenu ? gestureAccentColour : windowBackgroundColour;
    const juce::Rectangle<float> bar (0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight());
    // A quarter of the row height: a 24-pixel row gets 6-pixel corners.
    const float barCorner = (float) area.getHeight() * 0.25f;

    auto fillBar = [&]
    {
        g.setColour (highlightColour);
        g.fillRoundedRectangle (bar, barCorner);
    };

    g.setFont (labelFont);

    // Only an item that is both highlighted and active gets the bar here; its text is drawn again
    // in white further down.
    if (isHighlighted && isActive)
    {
        fillBar();
        g.setFont (labelFont);
        g.setColour (juce::Colours::white);
        g.drawFittedText (text, area, juce::Justification::centred, 1, 0.0f);
    }
    else
    {
        g.setColour (idleMenuItemColour);
    }

    // A ticked item looks highlighted; no tick mark is drawn.
    if (icon == nullptr && isTicked)
    {
        fillBar();
        g.setColour (juce::Colours::white);
    }

    auto remaining = area;

    if (hasSubMenu)
    {
        // Arrow height is 0.6 of the menu font's ascent, and its strip is taken from the right end
        // of `remaining` but never wider than the row.
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto strip = remaining.removeFromRight (juce::jmin (remaining.getWidth(), (int) arrowH));
        const float x = (float) strip.getX();
        const float cy = (float) area.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, cy - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, cy);
        arrow.lineTo (x, cy + arrowH * 0.5f);
        // Stroked in the current colour: white when highlighted-active or ticked, otherwise
        // idleMenuItemColour.
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // White text in every non-gesture menu; in gesture menus only highlighted or ticked items are
    // white and the rest use the accent colour.
    g.setColour (isHighlighted || isTicked || ! gestureMenu ? juce::Colours::white : gestureAccentColour);
    g.drawFittedText (text, area, juce::Justification::centred, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto font = g.getCurrentFont();
        // Shortcut text is 75% of the current font height, kept within 0.1 to 10000.
        font.setHeight (juce::jlimit (0.1f, 10000.0f, font.getHeight() * 0.75f));
        font.setHorizontalScale (0.95f);
        g.setFont (font);
        // Drawn inside `remaining`, which excludes the submenu arrow strip when there is one.
        g.drawText (shortcutKeyText, remaining, juce::Justification::centredRight, true);
    }
}

juce::Font DrovaLookAndFeel::getPopupMenuFont()
{
    // Also sizes the submenu arrow in drawPopupMenuItem.
    return labelFont;
}

// Items keep JUCE's proposed width; their rows take the standard item height (a combo
// box's menu passes its label's height), so the rows match the box they drop from.
void DrovaLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int standardMenuItemHeight, int&,
                                                  int& idealHeight)
{
    // Only a positive standard height replaces the proposed height; idealWidth is never changed.
    if (standardMenuItemHeight > 0)
        idealHeight = standardMenuItemHeight;
}

void DrovaLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                             int standardMenuItemHeight, int& idealWidth,
                                                             int& idealHeight, const juce::PopupMenu::Options&)
{
    // The options are ignored, so both sizing paths give the same result.
    getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}
} // namespace vemto
