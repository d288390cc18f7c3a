/*
 * Checks how DrovaLookAndFeel draws image buttons, which depends on the name of the panel holding
 * them. Tool bar buttons are pills with an icon and a name, gesture buttons are tiles whose two
 * colours swap when toggled, and oscillator or unnamed panels draw the bare image. A rig per test
 * builds the panel, the button and a solid icon, and renders drawImageButton into an image for
 * pixel checks.
 */
#include "LookAndFeelTestSupport.h"

namespace vemto
{
namespace
{
using testing::coloursNear;

// An icon colour unlike any look-and-feel colour, so finding it proves the icon was drawn.
const juce::Colour iconColour (0xff00c000);

// A solid fill means every pixel of the icon, however it is stretched, shows iconColour.
juce::Image solidIcon()
{
    juce::Image icon (juce::Image::ARGB, 10, 10, true);
    icon.clear (icon.getBounds(), iconColour);
    return icon;
}

// Owns its own look-and-feel, so the font heights read from one test never carry over into
// another.
struct ImageButtonRig
{
    ImageButtonRig (const juce::String& panelName, const juce::String& buttonName, int w, int h)
        : panel (panelName, 400, 200), button (buttonName)
    {
        panel.hold (button, { 0, 0, w, h });
    }

    // Renders at the button's size with a transparent overlay and full opacity, drawing the image
    // into the given area.
    juce::Image draw (juce::Rectangle<int> imageArea, juce::Image* image)
    {
        return testing::render (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
            laf.drawImageButton (g, image, imageArea.getX(), imageArea.getY(), imageArea.getWidth(),
                                 imageArea.getHeight(), juce::Colours::transparentBlack, 1.0f, button);
        });
    }

    DrovaLookAndFeel laf;
    testing::NamedPanel panel;
    juce::ImageButton button;
    juce::Image icon = solidIcon();
};

// At 120 by 40 the icon is stretched into the square at (6, 8), 24 pixels wide. The name is drawn
// white from x 48, the start of the right 60 percent.
TEST (DrovaLookAndFeelImageButtons, ToolbarButtonIsAPillWithIconAndName)
{
    ImageButtonRig rig ("toolbar", "LOAD", 120, 40);

    const auto idle = rig.draw ({ 0, 0, 120, 40 }, &rig.icon);
    // The label font is set to 3/7 of the button height, about 17.14 for 40.
    EXPECT_NEAR (rig.laf.labelFont.getHeight(), 40.0f * 3.0f / 7.0f, 1.0e-3f);
    EXPECT_TRUE (coloursNear (idle.getPixelAt (110, 3), rig.laf.controlColour));
    // The icon is stretched into the square (6, 8, 24, 24).
    EXPECT_TRUE (coloursNear (idle.getPixelAt (7, 9), iconColour));
    EXPECT_TRUE (coloursNear (idle.getPixelAt (29, 31), iconColour));
    EXPECT_TRUE (coloursNear (idle.getPixelAt (4, 20), rig.laf.controlColour));
    // Pixels just outside the icon square on either side show the pill colour.
    EXPECT_TRUE (coloursNear (idle.getPixelAt (32, 20), rig.laf.controlColour));
    // The name, in white, lies in the right 60 %.
    EXPECT_TRUE (testing::containsColour (idle.getClippedImage ({ 48, 0, 72, 40 }), juce::Colours::white));
    EXPECT_FALSE (testing::containsColour (idle.getClippedImage ({ 0, 0, 48, 40 }), juce::Colours::white));

    rig.button.setToggleState (true, juce::dontSendNotification);
    // Toggled on, the pill takes the dark colour.
    EXPECT_TRUE (coloursNear (rig.draw ({ 0, 0, 120, 40 }, &rig.icon).getPixelAt (110, 3), rig.laf.darkColour));

    // Without an image only the pill and name are drawn.
    rig.button.setToggleState (false, juce::dontSendNotification);
    // (15, 20) would lie inside the icon square, so finding the pill colour there shows no icon
    // was drawn.
    EXPECT_TRUE (coloursNear (rig.draw ({ 0, 0, 120, 40 }, nullptr).getPixelAt (15, 20), rig.laf.controlColour));
}

TEST (DrovaLookAndFeelImageButtons, DisabledButtonDrawsItsImageAtThirtyPercent)
{
    ImageButtonRig rig ("toolbar", "SAVE", 120, 40);
    rig.button.setEnabled (false);
    const auto image = rig.draw ({ 0, 0, 120, 40 }, &rig.icon);
    // The pill's colour with the icon blended over at 30 percent opacity, allowing a tolerance of
    // 3.
    EXPECT_TRUE (coloursNear (image.getPixelAt (18, 20), rig.laf.controlColour.overlaidWith (iconColour.withAlpha (0.3f)), 3));
}

// The icon keeps its shape: the upper three quarters of the 80-pixel area is 60 high, so a square
// 60 wide is centred from x 20. The strip below holds the base colour, and toggling swaps the two
// colours.
TEST (DrovaLookAndFeelImageButtons, GestureButtonIsAYellowTileThatTurnsBrown)
{
    ImageButtonRig rig ("gestureMapping", "TILT", 100, 106);
    const juce::Rectangle<int> imageArea (10, 10, 80, 80);

    const auto off = rig.draw (imageArea, &rig.icon);
    EXPECT_NEAR (rig.laf.labelFont.getHeight(), 12.0f, 1.0e-3f);
    // (4, 50) lies outside the image area, showing that the tile fills the whole button.
    EXPECT_TRUE (coloursNear (off.getPixelAt (4, 50), rig.laf.gestureAccentColour));
    // The icon keeps its proportions in the upper three quarters of the image area: (20, 10, 60, 60).
    EXPECT_TRUE (coloursNear (off.getPixelAt (21, 11), iconColour));
    EXPECT_TRUE (coloursNear (off.getPixelAt (18, 40), rig.laf.gestureAccentColour));
    // y 72 is below the icon, which ends at 70, so the tile colour shows there.
    EXPECT_TRUE (coloursNear (off.getPixelAt (50, 72), rig.laf.gestureAccentColour));
    EXPECT_TRUE (testing::containsColour (off.getClippedImage ({ 10, 70, 80, 20 }), rig.laf.gestureBaseColour));

    rig.button.setToggleState (true, juce::dontSendNotification);
    const auto on = rig.draw (imageArea, &rig.icon);
    EXPECT_TRUE (coloursNear (on.getPixelAt (4, 50), rig.laf.gestureBaseColour));
    EXPECT_TRUE (testing::containsColour (on.getClippedImage ({ 10, 70, 80, 20 }), rig.laf.gestureAccentColour));
}

TEST (DrovaLookAndFeelImageButtons, OscillatorAndUnnamedPanelsDrawPlainImagesOthersNothing)
{
    // The empty name stands for a panel with no name at all.
    for (auto* panel : { "osc1", "osc2", "" })
    {
        ImageButtonRig rig (panel, "SHAPE", 60, 60);
        const auto image = rig.draw ({ 10, 10, 40, 40 }, &rig.icon);
        EXPECT_TRUE (coloursNear (image.getPixelAt (11, 11), iconColour)) << panel;
        EXPECT_TRUE (coloursNear (image.getPixelAt (48, 48), iconColour)) << panel;
        // Outside the image area nothing is drawn, not even a background.
        EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0) << panel;
    }

    // A panel name outside the handled ones draws nothing and leaves the label font at 14.
    ImageButtonRig hidden ("macro", "SHAPE", 60, 60);
    EXPECT_TRUE (testing::isBlank (hidden.draw ({ 10, 10, 40, 40 }, &hidden.icon)));
    EXPECT_FLOAT_EQ (hidden.laf.labelFont.getHeight(), 14.0f);
}
} // namespace
} // namespace vemto
