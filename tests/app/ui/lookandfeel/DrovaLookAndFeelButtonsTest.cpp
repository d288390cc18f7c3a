/*
 * Checks how DrovaLookAndFeel draws text buttons, toggles and tick boxes. Each test renders one
 * drawing call into an image and samples pixels, comparing colours within a tolerance. Styles are
 * picked by the button's text and state, or by the name and size of the panel that holds it, which
 * testing::NamedPanel sets up. The font tests also read the font members that the look-and-feel
 * updates while drawing.
 */
#include "LookAndFeelTestSupport.h"

namespace vemto
{
namespace
{
using testing::coloursNear;

// One background case: the button's text, its toggle state, whether it is pressed or hovered, and
// the ARGB colour expected at its centre.
struct BackgroundCase
{
    const char* text;
    bool on;
    bool down;
    bool highlighted;
    juce::uint32 expected;
};

TEST (DrovaLookAndFeelButtons, TextButtonBackgroundFollowsTextAndState)
{
    // Base colours from which the pressed and hovered expectations are derived.
    const juce::Colour control (0xff3e4b56), lead (0xffbc2682), save (0xff1eb2ec);
    // The cases show that pressing gives contrasting(0.2) and hover alone gives contrasting(0.05).
    // "SAVE" keeps its colour whether on or off. A category text has its own colour only while on,
    // and matching is case-sensitive, so "Chords" falls back to the control colour.
    const BackgroundCase cases[] = {
        { "SAVE", false, false, false, 0xff1eb2ec },
        { "SAVE", true, false, false, 0xff1eb2ec },
        { "CHORDS", false, false, false, 0xff3e4b56 },
        { "CHORDS", true, false, false, 0xffe2770c },
        { "Chords", true, false, false, 0xff3e4b56 },
        { "BASS", true, false, false, 0xff1f108e },
        { "LEAD", true, false, false, 0xffbc2682 },
        { "LEAD", true, true, true, lead.contrasting (0.2f).getARGB() },
        { "SAVE", false, false, true, save.contrasting (0.05f).getARGB() },
        { "OK", true, false, false, 0xff3e4b56 },
        { "OK", false, true, false, control.contrasting (0.2f).getARGB() },
    };

    DrovaLookAndFeel laf;
    for (const auto& c : cases)
    {
        juce::TextButton button (c.text);
        button.setSize (80, 30);
        button.setToggleState (c.on, juce::dontSendNotification);

        const auto image = testing::render (80, 30, [&] (juce::Graphics& g) {
            // The red passed as the background colour appears in no expected value, so these
            // backgrounds ignore it.
            laf.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
        });
        // Samples the middle of the 80 by 30 button, clear of the rounded edges.
        EXPECT_TRUE (coloursNear (image.getPixelAt (40, 15), juce::Colour (c.expected))) << c.text;
        // Rounded corners (height / 6) leave the very corner empty.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << c.text;
    }
}

// With ConnectedOnRight only the left corners are rounded, and an outline is stroked in the
// button's ComboBox outline colour.
TEST (DrovaLookAndFeelButtons, ConnectedButtonsGetSquareCornersAndAnOutline)
{
    DrovaLookAndFeel laf;
    juce::TextButton button ("A");
    button.setSize (60, 30);
    button.setConnectedEdges (juce::Button::ConnectedOnRight);
    button.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);

    const auto image = testing::render (60, 30, [&] (juce::Graphics& g) {
        laf.drawButtonBackground (g, button, {}, false, false);
    });
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);  // curved corner on the free side
    EXPECT_GT (image.getPixelAt (59, 0).getAlpha(), 0); // square corner on the connected side
    // The red outline colour set above shows on the right edge halfway down.
    EXPECT_GT (image.getPixelAt (59, 15).getRed(), 100); // outline stroke
}

// The height follows the dialog name and its width: 18 at 525 and 12 at 350 are the same fraction,
// about 0.0343 of the width, while modeWindow and toolbar at 500 give 20 and 15.
TEST (DrovaLookAndFeelButtons, TextButtonFontHeightByDialogName)
{
    DrovaLookAndFeel laf;
    struct Case { const char* panel; int panelWidth; float expected; };
    const Case cases[] = { { "saveWindow", 525, 18.0f }, { "loadWindow", 350, 12.0f },
                           { "modeWindow", 500, 20.0f }, { "toolbar", 500, 15.0f } };

    for (const auto& c : cases)
    {
        testing::NamedPanel panel (c.panel, c.panelWidth, 200);
        juce::TextButton button ("OK");
        panel.hold (button, { 0, 0, 100, 30 });
        const auto font = laf.getTextButtonFont (button, 30);
        EXPECT_NEAR (font.getHeight(), c.expected, 1.0e-3f) << c.panel;
        // Each text button font uses the look-and-feel's own bold typeface and extra kerning,
        // whatever the dialog.
        EXPECT_EQ (font.getTypefacePtr(), laf.europaBoldTypeface);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.05f);
    }

    // The member keeps its own height.
    EXPECT_FLOAT_EQ (laf.labelFont.getHeight(), 14.0f);
}

// The fourth NamedPanel value is the grandparent's height. In the mixer it sets a toggle height of
// 0.01846 times that height, so 1300 gives 24, but 400 gives 12 rather than 7.4. In the tool bar,
// 650 also gives 12.
TEST (DrovaLookAndFeelButtons, ToggleFontHeightFollowsGrandparentOrToolbar)
{
    DrovaLookAndFeel laf;
    juce::ToggleButton toggle ("SYNC");
    toggle.setLookAndFeel (&laf);

    {
        testing::NamedPanel panel ("mixer", 200, 200, 1300);
        panel.hold (toggle, { 0, 0, 60, 30 });
        // Painting the toggle is what updates the toggleFont member that is read next.
        testing::snapshot (toggle);
        EXPECT_NEAR (laf.toggleFont.getHeight(), 1300 * 0.01846153846f, 1.0e-3f);
    }
    {
        testing::NamedPanel panel ("mixer", 200, 200, 400);
        panel.hold (toggle, { 0, 0, 60, 30 });
        testing::snapshot (toggle);
        EXPECT_FLOAT_EQ (laf.toggleFont.getHeight(), 12.0f);
    }
    {
        testing::NamedPanel panel ("toolbar", 400, 40, 650);
        panel.hold (toggle, { 0, 0, 40, 40 });
        testing::snapshot (toggle);
        EXPECT_FLOAT_EQ (laf.toggleFont.getHeight(), 12.0f);
    }
    // Detaches the look-and-feel so the toggle no longer refers to it when the test ends.
    toggle.setLookAndFeel (nullptr);
}

// Draws an enabled, unhighlighted, unpressed tick box the full size of a toggle that sits in a 200
// by 200 panel with the given name.
juce::Image drawTickBoxIn (DrovaLookAndFeel& laf, const juce::String& panelName, int w, int h, bool ticked)
{
    testing::NamedPanel panel (panelName, 200, 200);
    juce::ToggleButton toggle;
    panel.hold (toggle, { 0, 0, w, h });
    return testing::render (w, h, [&] (juce::Graphics& g) {
        laf.drawTickBox (g, toggle, 0.0f, 0.0f, (float) w, (float) h, ticked, true, false, false);
    });
}

// Each panel family has its own tick box: filled blocks, nothing at all, tool bar discs or boxes,
// or a plain white outline.
TEST (DrovaLookAndFeelButtons, TickBoxStyleByPanel)
{
    DrovaLookAndFeel laf;
    const juce::Colour transparent (0x00000000);

    // Block tick boxes: the waveguide and filter fill an inset box, the mixer the whole box.
    struct Case { const char* panel; juce::uint32 tickedColour; bool inset; };
    // At 50 by 50 the inset is 0.2 of the height, 10 pixels, so pixel (25, 5) tells an inset block
    // from a full one.
    const Case blocks[] = { { "waveguide", 0xff8c459d, true }, { "resonantFilter", 0xff3e2884, true },
                            { "mixer", 0xff3e2884, false } };
    for (const auto& c : blocks)
    {
        const auto off = drawTickBoxIn (laf, c.panel, 50, 50, false);
        EXPECT_TRUE (coloursNear (off.getPixelAt (25, 25), transparent)) << c.panel;

        const auto on = drawTickBoxIn (laf, c.panel, 50, 50, true);
        EXPECT_TRUE (coloursNear (on.getPixelAt (25, 25), juce::Colour (c.tickedColour))) << c.panel;
        // 5 pixels in: outside the inset box (0.2 x h = 10 pixels) but inside the whole box.
        EXPECT_TRUE (coloursNear (on.getPixelAt (25, 5), c.inset ? transparent : juce::Colour (c.tickedColour)))
            << c.panel;
    }

    // Oscillator toggles have no box at all.
    for (auto* osc : { "osc1", "osc2" })
        EXPECT_TRUE (testing::isBlank (drawTickBoxIn (laf, osc, 40, 40, true))) << osc;

    // Tool bar: a square toggle is a disc, lighter off and dark on; a wide one a rounded box.
    const auto discOff = drawTickBoxIn (laf, "toolbar", 40, 40, false);
    EXPECT_TRUE (coloursNear (discOff.getPixelAt (20, 20), laf.controlColour));
    // The corner stays empty because a square toolbar toggle is drawn as a disc.
    EXPECT_EQ (discOff.getPixelAt (3, 3).getAlpha(), 0);
    EXPECT_TRUE (coloursNear (drawTickBoxIn (laf, "toolbar", 40, 40, true).getPixelAt (20, 20), laf.darkColour));
    const auto wide = drawTickBoxIn (laf, "toolbar", 80, 40, false);
    // An 80-wide toggle is a rounded box, so it reaches the near-corner pixel that the disc leaves
    // empty.
    EXPECT_TRUE (coloursNear (wide.getPixelAt (3, 3), laf.controlColour));

    // Anywhere else: a white outline, and a white tick when ticked.
    const auto plainOff = drawTickBoxIn (laf, "somewhere", 40, 40, false);
    EXPECT_EQ (plainOff.getPixelAt (20, 20).getAlpha(), 0);
    // The top edge has the outline while the centre stays empty when unticked.
    EXPECT_GT (plainOff.getPixelAt (20, 0).getAlpha(), 0);
    EXPECT_TRUE (testing::containsColour (drawTickBoxIn (laf, "somewhere", 40, 40, true), juce::Colours::white));
}

// In an oscillator panel a toggle draws only its caption: white when off, in its text colour when
// on, and with no background.
TEST (DrovaLookAndFeelButtons, OscillatorToggleShowsOnlyItsCaption)
{
    DrovaLookAndFeel laf;
    testing::NamedPanel panel ("osc1", 200, 200);
    juce::ToggleButton toggle ("SYNC");
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xff00ff00));
    panel.hold (toggle, { 0, 0, 80, 30 });
    toggle.setLookAndFeel (&laf);

    const auto off = testing::snapshot (toggle);
    EXPECT_TRUE (testing::containsColour (off, juce::Colours::white));
    EXPECT_FALSE (testing::containsColour (off, juce::Colour (0xff00ff00)));

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = testing::snapshot (toggle);
    EXPECT_TRUE (testing::containsColour (on, juce::Colour (0xff00ff00)));
    EXPECT_FALSE (testing::containsColour (on, juce::Colours::white));
    // No background is filled even when the toggle is on.
    EXPECT_EQ (on.getPixelAt (1, 1).getAlpha(), 0);

    toggle.setLookAndFeel (nullptr);
}
} // namespace
} // namespace vemto
