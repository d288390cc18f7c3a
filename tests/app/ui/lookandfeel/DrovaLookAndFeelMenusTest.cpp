/*
 * Checks how DrovaLookAndFeel draws closed combo boxes and popup menus. Each box sits in a
 * testing::NamedPanel, and the panel's name picks the style. Closed boxes are rendered off-screen
 * and probed pixel by pixel, while label bounds and popup options are read back from a live
 * juce::ComboBox. Popup backgrounds and items are given only a width, and the tests expect the
 * gesture colours at widths 178 and 269 but not at 177 or 200. Tests that attach the look-and-feel
 * to a box clear it again before the test ends.
 */
#include "LookAndFeelTestSupport.h"

namespace vemto
{
namespace
{
using testing::coloursNear;

// Draws a closed box straight through drawComboBox into a w×h image: button not down, and the
// button area spans the whole size from 0,0. The panel only gives the box a parent whose name
// picks the style.
juce::Image drawClosedBox (DrovaLookAndFeel& laf, const juce::String& panelName, int w, int h)
{
    testing::NamedPanel panel (panelName, 400, 200);
    juce::ComboBox box;
    panel.hold (box, { 0, 0, w, h });
    return testing::render (w, h, [&] (juce::Graphics& g) { laf.drawComboBox (g, w, h, false, 0, 0, w, h, box); });
}

TEST (DrovaLookAndFeelMenus, ClosedComboBoxStyleByPanel)
{
    DrovaLookAndFeel laf;
    // Arrow colour of the gesture style, checked at (163, 13), which is 15 px in from the right
    // edge of the 178-wide box.
    const juce::Colour gestureArrow (0xffbfb546);

    const auto gesture = drawClosedBox (laf, "gestureMapping", 178, 29);
    EXPECT_TRUE (coloursNear (gesture.getPixelAt (20, 14), laf.gestureBaseColour));
    EXPECT_TRUE (coloursNear (gesture.getPixelAt (163, 13), gestureArrow));
    // The top-left corner stays transparent, so the fill does not reach the box's corners.
    EXPECT_EQ (gesture.getPixelAt (0, 0).getAlpha(), 0);

    // Oscillator boxes: dark, with a small white arrow below the centre.
    const auto osc = drawClosedBox (laf, "osc2", 100, 40);
    EXPECT_TRUE (coloursNear (osc.getPixelAt (10, 20), laf.darkColour));
    EXPECT_TRUE (coloursNear (osc.getPixelAt (50, 29), juce::Colours::white));
    EXPECT_TRUE (coloursNear (osc.getPixelAt (90, 20), laf.darkColour));

    // macroEditWindow has no special case here and gets the control colour fill with a white arrow
    // near the right edge.
    const auto plain = drawClosedBox (laf, "macroEditWindow", 100, 30);
    EXPECT_TRUE (coloursNear (plain.getPixelAt (20, 15), laf.controlColour));
    EXPECT_TRUE (coloursNear (plain.getPixelAt (90, 14), juce::Colours::white));
}

TEST (DrovaLookAndFeelMenus, ComboBoxTextSpansTheWholeBoxAndMenuRowsMatchIt)
{
    DrovaLookAndFeel laf;
    testing::NamedPanel panel ("osc1", 400, 200);
    juce::ComboBox box;
    // Setting the look-and-feel before the box is sized lets DrovaLookAndFeel create and position
    // its label.
    box.setLookAndFeel (&laf);
    panel.hold (box, { 10, 10, 150, 30 });

    // The box's first child is its text label; osc1 keeps it over the whole 150×30 box, centred,
    // in a font half the box height.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, 150, 30));
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 15.0f);

    // At 10 px high the font is 8.5, not half the height, so the font is not a fixed fraction of
    // the box height; the box is then put back to 30 for the popup checks.
    box.setSize (150, 10);
    EXPECT_FLOAT_EQ (laf.getComboBoxFont (box).getHeight(), 8.5f);
    box.setSize (150, 30);

    // Popup options are tied to the box: at least its width, a single column, and rows as tall as
    // the box.
    const auto options = laf.getOptionsForComboBoxPopupMenu (box, *label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getMinimumWidth(), 150);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    EXPECT_EQ (options.getStandardItemHeight(), 30);

    // Rows take the standard height; widths stay as JUCE proposes them.
    int width = 80, height = 16;
    laf.getIdealPopupMenuItemSizeWithOptions ("SAW", false, options.getStandardItemHeight(), width, height, options);
    EXPECT_EQ (width, 80);
    EXPECT_EQ (height, 30);
    // The older overload is asked with a standard height of 0; height enters already holding 30
    // from the call above and comes back as 30.
    laf.getIdealPopupMenuItemSize ("SAW", false, 0, width, height);
    EXPECT_EQ (height, 30);

    // Clears the box's pointer to laf before the test ends.
    box.setLookAndFeel (nullptr);
}

TEST (DrovaLookAndFeelMenus, ComboBoxTextStopsShortOfASideArrow)
{
    // The gesture panel's arrow lies 18 to 12 px before the right edge, the default one 13 to 7.
    struct Case { const char* panelName; juce::Rectangle<int> labelBounds; };
    // The box is 179 wide. The gesture label leaves 20 px free on each side (20 to 159) and the
    // default label 15 px (15 to 164), each clearing its arrow; osc2 keeps the full width.
    const Case cases[] {
        { "gestureMapping", { 20, 0, 139, 30 } },
        { "", { 15, 0, 149, 30 } },
        { "osc2", { 0, 0, 179, 30 } }, // arrow below the text
    };

    // A fresh look-and-feel and panel for each case, so nothing from one panel name carries into
    // the next.
    for (const auto& c : cases)
    {
        DrovaLookAndFeel laf;
        testing::NamedPanel panel (c.panelName, 230, 200);
        juce::ComboBox box;
        box.setLookAndFeel (&laf);
        // The name is long enough to overflow the label, so any text drawn past the label would
        // reach the arrow columns.
        box.addItem ("OSC 1 SAW/TRIANGLE MIX", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        panel.hold (box, { 25, 10, 179, 30 });

        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), c.labelBounds) << c.panelName;
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));

        // Only styles with an inset label have arrow columns to compare.
        if (c.labelBounds.getX() > 0)
        {
            // The long name leaves the arrow's columns as an empty box draws them.
            const auto withText = testing::snapshot (box);
            box.setSelectedId (0, juce::dontSendNotification);
            const auto empty = testing::snapshot (box);
            // Compares the strip from 179 minus the inset up to the right edge, e.g. columns 159
            // to 178 for gestureMapping; id 0 empties the box, so that snapshot shows the arrow
            // alone.
            for (int x = 179 - c.labelBounds.getX(); x < 179; ++x)
                for (int y = 0; y < 30; ++y)
                    ASSERT_EQ (withText.getPixelAt (x, y), empty.getPixelAt (x, y)) << c.panelName << " at " << x << ", " << y;
        }
        box.setLookAndFeel (nullptr);
    }
}

TEST (DrovaLookAndFeelMenus, PopupBackgroundIsBrownOnlyAtTheGestureWidths)
{
    DrovaLookAndFeel laf;
    // 178 and 269 are the gesture widths; 177 and 200 show that nearby widths fall back to the
    // control colour.
    for (int width : { 178, 269, 177, 200 })
    {
        const auto image = testing::render (width, 100, [&] (juce::Graphics& g) { laf.drawPopupMenuBackground (g, width, 100); });
        const bool gesture = width == 178 || width == 269;
        EXPECT_TRUE (coloursNear (image.getPixelAt (width / 2, 50), gesture ? laf.gestureBaseColour : laf.controlColour))
            << width;
        // Every width leaves the top-left corner transparent.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << width;
    }
}

// Renders one enabled 24-px row labelled MOD WHEEL, with no submenu, shortcut, icon or text
// colour; separator defaults to off.
juce::Image drawItem (DrovaLookAndFeel& laf, int width, bool highlighted, bool ticked, bool separator = false)
{
    return testing::render (width, 24, [&] (juce::Graphics& g) {
        laf.drawPopupMenuItem (g, { 0, 0, width, 24 }, separator, true, highlighted, ticked, false, "MOD WHEEL", {},
                               nullptr, nullptr);
    });
}

TEST (DrovaLookAndFeelMenus, PopupItemColours)
{
    DrovaLookAndFeel laf;

    // An idle gesture row at 178 has no bar (clear at x 4) and draws its text in the accent colour
    // rather than white.
    const auto gestureIdle = drawItem (laf, 178, false, false);
    EXPECT_EQ (gestureIdle.getPixelAt (4, 12).getAlpha(), 0);
    EXPECT_TRUE (testing::containsColour (gestureIdle, laf.gestureAccentColour));
    EXPECT_FALSE (testing::containsColour (gestureIdle, juce::Colours::white));

    const auto gestureHot = drawItem (laf, 269, true, false);
    EXPECT_TRUE (coloursNear (gestureHot.getPixelAt (8, 12), laf.gestureAccentColour));
    EXPECT_TRUE (testing::containsColour (gestureHot, juce::Colours::white));

    // An idle plain row also has no bar, but its text is white.
    const auto plainIdle = drawItem (laf, 200, false, false);
    EXPECT_EQ (plainIdle.getPixelAt (4, 12).getAlpha(), 0);
    EXPECT_TRUE (testing::containsColour (plainIdle, juce::Colours::white));

    const auto plainHot = drawItem (laf, 200, true, false);
    EXPECT_TRUE (coloursNear (plainHot.getPixelAt (8, 12), laf.windowBackgroundColour));

    // A ticked item looks highlighted: bar and white text, no tick mark.
    const auto ticked = drawItem (laf, 178, false, true);
    EXPECT_TRUE (coloursNear (ticked.getPixelAt (8, 12), laf.gestureAccentColour));
    EXPECT_TRUE (testing::containsColour (ticked, juce::Colours::white));

    // A separator draws nothing even when it is highlighted and ticked.
    EXPECT_TRUE (testing::isBlank (drawItem (laf, 200, true, true, true)));
}

TEST (DrovaLookAndFeelMenus, SubmenuArrowAndShortcutFitBesideTheText)
{
    DrovaLookAndFeel laf;
    // Highlight and tick off, submenu on, with the shortcut text Ctrl+M.
    const auto image = testing::render (200, 24, [&] (juce::Graphics& g) {
        laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, true, "MORE", "Ctrl+M", nullptr,
                               nullptr);
    });
    // The arrow strip sits at the right edge in the idle grey.
    EXPECT_TRUE (testing::containsColour (image.getClippedImage ({ 188, 0, 12, 24 }), juce::Colour (0xffb6b6b6)));
    // The 48 columns left of the arrow strip must hold white pixels, where the test expects the
    // shortcut beside the item text.
    EXPECT_TRUE (testing::containsColour (image.getClippedImage ({ 140, 0, 48, 24 }), juce::Colours::white));
}
} // namespace
} // namespace vemto
