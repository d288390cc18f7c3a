/*
 * Tests the gesture mapping panel. Four source buttons, PRESS, RADIATE, TILT and MOVE, each own
 * three rows made of a destination box and a weight slider: rows 0 to 2 for PRESS through rows 9
 * to 11 for MOVE. Row r's box is bound to parameter "0.(104 + 2r)" and its slider to "0.(105 +
 * 2r)". All sources' rows share the same three screen places, so choosing a source must bring its
 * boxes to the end of the child list and show only its weight sliders. MOVE is chosen by a click
 * posted at construction, so checks of the chosen state come after pump().
 */
#include "DisplayTestSupport.h"
#include "GestureMapComponent.h"
#include "PanelTestSupport.h"

namespace vemto
{
namespace
{
using namespace panel_test;

class GesturePanel : public ParameterTreeTest
{
protected:
    // Built from the tree and the processor of the fixture.
    GestureMapComponent panel { tree, *processor };

    // Finds a row's box by the ID of its destination parameter: row 9 gives "0.122". Dereferencing
    // assumes the box exists.
    juce::ComboBox& box (int row) { return *childNamed<juce::ComboBox> (panel, "0." + juce::String (104 + 2 * row)); }
    // The panel's captioned sliders are taken to be the weight sliders in row order, so index =
    // row.
    juce::Slider& weight (int row) { return *captionedSliders (panel).at (static_cast<size_t> (row)).slider; }
    juce::ImageButton& button (const char* name) { return *childNamed<juce::ImageButton> (panel, name); }

    /** Rows whose weight slider is visible. */
    std::vector<int> shownWeights()
    {
        std::vector<int> rows;
        for (int r = 0; r < GestureMapComponent::numRows; ++r)
            if (weight (r).isVisible())
                rows.push_back (r);
        return rows;
    }

    /** The three boxes nearest the front, in front-to-back order of the child list's end. */
    std::vector<int> frontBoxes()
    {
        // Pairs of (child index, row). Sorting the reversed range ascending leaves the forward
        // range descending, so order[0] is the box latest in the child list.
        std::vector<std::pair<int, int>> order;
        for (int r = 0; r < GestureMapComponent::numRows; ++r)
            order.push_back ({ panel.getIndexOfChildComponent (&box (r)), r });
        std::sort (order.rbegin(), order.rend());
        // Returns the three latest boxes by increasing child index, the frontmost last: for MOVE
        // this is 9, 10, 11.
        return { order[2].second, order[1].second, order[0].second };
    }
};

TEST_F (GesturePanel, OpensOnMoveWithItsSlotsInFront)
{
    EXPECT_EQ (panel.getName(), "gestureMapping");
    // Before the posted click runs, the selection holds numSources, one past the last source,
    // while MOVE's weights are already the ones shown.
    EXPECT_EQ (panel.getSelectedSource(), GestureMapComponent::numSources); // the click is still posted
    EXPECT_EQ (shownWeights(), (std::vector<int> { 9, 10, 11 }));

    pump();
    EXPECT_EQ (panel.getSelectedSource(), GestureMapComponent::move);
    EXPECT_TRUE (button ("MOVE").getToggleState());
    EXPECT_EQ (frontBoxes(), (std::vector<int> { 9, 10, 11 }));
    EXPECT_EQ (shownWeights(), (std::vector<int> { 9, 10, 11 }));
    for (int r = 0; r < GestureMapComponent::numRows; ++r)
        EXPECT_TRUE (box (r).isVisible());

    // The start-up choice does not press the button: a pressed button runs a timer until it
    // is drawn, and this panel is mostly out of sight.
    EXPECT_EQ (button ("MOVE").getState(), juce::Button::buttonNormal);
}

TEST_F (GesturePanel, EachButtonShowsItsSourcesSlots)
{
    pump();
    // Each source with the first of its three rows, in the order the rows are numbered.
    const struct { const char* name; GestureMapComponent::Source source; int firstRow; } buttons[] = {
        { "PRESS", GestureMapComponent::press, 0 },
        { "RADIATE", GestureMapComponent::radiate, 3 },
        { "TILT", GestureMapComponent::tilt, 6 },
        { "MOVE", GestureMapComponent::move, 9 },
    };
    for (const auto& b : buttons)
    {
        SCOPED_TRACE (b.name);
        button (b.name).triggerClick();
        pump();
        EXPECT_EQ (panel.getSelectedSource(), b.source);
        // The buttons act as a radio group: only the clicked one is on.
        for (const auto& other : buttons)
            EXPECT_EQ (button (other.name).getToggleState(), other.source == b.source);

        const std::vector<int> rows { b.firstRow, b.firstRow + 1, b.firstRow + 2 };
        EXPECT_EQ (frontBoxes(), rows);
        EXPECT_EQ (shownWeights(), rows);
    }

    // Clicking the chosen button again keeps it on.
    button ("MOVE").triggerClick();
    pump();
    EXPECT_TRUE (button ("MOVE").getToggleState());
}

TEST_F (GesturePanel, BoxesAndSlidersRouteSourcesToDestinationsWithWeights)
{
    // Fifteen destinations. Item IDs start at 1, so the item at index 8 has ID 9, and a parameter
    // value equals the item index.
    ASSERT_EQ (box (0).getNumItems(), 15);
    EXPECT_EQ (box (0).getItemText (0), "FILTER CUTOFF");
    EXPECT_EQ (box (0).getItemText (14), "OSC 2 HARMONIC MIX");
    EXPECT_EQ (box (0).getItemId (8), 9);
    EXPECT_FALSE (box (0).isTextEditable());

    // A destination value shows its name, and choosing a name sets the value.
    setValue ("0.104", 0.0f);
    EXPECT_EQ (box (0).getText(), "FILTER CUTOFF");
    setValue ("0.104", 14.0f);
    EXPECT_EQ (box (0).getText(), "OSC 2 HARMONIC MIX");

    box (9).setSelectedId (9, juce::sendNotificationSync); // "LFO RATE" in MOVE's first slot
    EXPECT_EQ (box (9).getText(), "LFO RATE");
    // Item ID 9 is index 8, so MOVE's first destination "0.122" becomes 8.
    EXPECT_FLOAT_EQ (valueOf ("0.122"), 8.0f);

    // Every box and weight slider is bound to its own slot.
    for (int row = 0; row < GestureMapComponent::numRows; ++row)
    {
        const auto destination = "0." + juce::String (104 + 2 * row);
        const auto weightID = "0." + juce::String (105 + 2 * row);
        SCOPED_TRACE (destination);

        // Index row + 1 stays within the 15 items for rows 0 to 11; weights down to -110 stay
        // inside -127.
        box (row).setSelectedItemIndex (row + 1, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (valueOf (destination), static_cast<float> (row + 1));

        weight (row).setValue (-10 * row, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (valueOf (weightID), static_cast<float> (-10 * row));
    }

    // The weights span the parameter's range, ends included.
    EXPECT_EQ (weight (0).getRange(), juce::Range<double> (-127.0, 127.0));
    setValue ("0.105", -127.0f);
    EXPECT_DOUBLE_EQ (weight (0).getValue(), -127.0);
    setValue ("0.105", 127.0f);
    EXPECT_DOUBLE_EQ (weight (0).getValue(), 127.0);
}

using GesturePanelOnScreen = editor_test::OnScreen<GesturePanel>;

TEST_F (GesturePanelOnScreen, ChoosingASourceTakesNoKeyboardFocusSoArrowKeysChangeNoRouting)
{
    // The panel goes on screen so that keyboard focus and the peer exist.
    panel.setSize (230, 650);
    panel.addToDesktop (0);
    panel.setVisible (true);
    pump();
    // Row 2's destination, "0.108" = 104 + 2 x 2.
    setValue ("0.108", 0.0f); // PRESS's third slot: FILTER CUTOFF

    button ("PRESS").triggerClick();
    pump();
    ASSERT_EQ (panel.getSelectedSource(), GestureMapComponent::press);
    for (int row = 0; row < GestureMapComponent::numRows; ++row)
        EXPECT_FALSE (box (row).hasKeyboardFocus (true)) << row;

    // Down keys as the user presses them, delivered to whatever holds the focus.
    for (int press = 0; press < 2; ++press)
        panel.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    pump();
    EXPECT_EQ (box (2).getText(), "FILTER CUTOFF");
    EXPECT_FLOAT_EQ (valueOf ("0.108"), 0.0f);
    panel.removeFromDesktop();
}

TEST_F (GesturePanel, HiddenSlotsFollowTheirParametersAndShowWhenChosen)
{
    // MOVE is chosen after pump, so PRESS's row 1 is out of sight while its parameters change.
    pump(); // MOVE chosen: PRESS's slots are hidden or covered
    setValue ("0.106", 3.0f);
    setValue ("0.107", 42.0f);
    // Value 3 is item index 3, shown as "OSC 1 VIBRATO" even while hidden.
    EXPECT_EQ (box (1).getText(), "OSC 1 VIBRATO");
    EXPECT_FALSE (weight (1).isVisible());
    EXPECT_DOUBLE_EQ (weight (1).getValue(), 42.0);

    button ("PRESS").triggerClick();
    pump();
    // Choosing PRESS shows row 1's slider, which already holds 42, with no further update.
    EXPECT_TRUE (weight (1).isVisible());
    EXPECT_DOUBLE_EQ (weight (1).getValue(), 42.0);
}

TEST_F (GesturePanel, WeightSlidersHaveNoCaptionAndThePanelsLookAndFeel)
{
    for (const auto& s : captionedSliders (panel))
    {
        // Weight sliders have no caption, and the panel holds no labels at all.
        EXPECT_TRUE (s.caption.isEmpty());
        EXPECT_EQ (s.slider->getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_NE (dynamic_cast<DrovaLookAndFeel*> (&s.slider->getLookAndFeel()), nullptr);
    }
    EXPECT_TRUE (childrenOfType<juce::Label> (panel).empty());
    // The source buttons share radio group 1001 and have both a normal and a down image.
    EXPECT_EQ (button ("TILT").getRadioGroupId(), 1001);
    EXPECT_NE (button ("TILT").getNormalImage(), juce::Image());
    EXPECT_NE (button ("TILT").getDownImage(), juce::Image());
}

TEST_F (GesturePanel, LayoutAtTheDefaultAndTheEnlargedSize)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> press, radiate, tilt, move;
        int boxX, boxWidth, height, boxY[3], sliderWidth, sliderY[3];
    };
    // The second case is 1.5 times the first in both dimensions (230 x 1.5 = 345, 650 x 1.5 =
    // 975), and its bounds are close to 1.5 times the first's.
    const Case cases[] = {
        { 230, 650, { 20, 55, 84, 105 }, { 124, 55, 84, 105 }, { 20, 170, 84, 105 }, { 124, 170, 84, 105 },
          25, 179, 30, { 351, 431, 512 }, 189, { 391, 472, 552 } },
        { 345, 975, { 30, 82, 126, 158 }, { 186, 82, 126, 158 }, { 30, 254, 126, 158 }, { 186, 254, 126, 158 },
          37, 269, 45, { 527, 647, 768 }, 284, { 587, 708, 828 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.w);
        panel.setSize (c.w, c.h);
        EXPECT_EQ (button ("PRESS").getBounds(), c.press);
        EXPECT_EQ (button ("RADIATE").getBounds(), c.radiate);
        EXPECT_EQ (button ("TILT").getBounds(), c.tilt);
        EXPECT_EQ (button ("MOVE").getBounds(), c.move);
        for (int row = 0; row < GestureMapComponent::numRows; ++row)
        {
            // Rows 0, 3, 6 and 9 share place 0, and so on, so each source's three rows take the
            // same positions.
            const int place = row % 3;
            EXPECT_EQ (box (row).getBounds(), juce::Rectangle<int> (c.boxX, c.boxY[place], c.boxWidth, c.height)) << row;
            EXPECT_EQ (weight (row).getBounds(), juce::Rectangle<int> (c.boxX, c.sliderY[place], c.sliderWidth, c.height))
                << row;
        }
    }

    // An odd width must not split the rows of different sources into different places.
    panel.setSize (231, 650); // the rows of every source still share the three places
    for (int row = 3; row < GestureMapComponent::numRows; ++row)
        EXPECT_EQ (box (row).getY(), box (row % 3).getY());

    // At a height of 100 the layout has too little room; heights must clamp at 0 rather than go
    // negative.
    panel.setSize (230, 100); // short: sizes clamp at zero
    EXPECT_GE (button ("TILT").getHeight(), 0);
}
} // namespace
} // namespace vemto
