/*
 * Checks how DrovaLookAndFeel builds, paints and places the title-bar buttons of a
 * juce::DocumentWindow, and how it draws the title bar itself. Most tests draw off screen with
 * testing::render and compare single pixels with the look-and-feel's colours through coloursNear.
 * One test puts a real window on the desktop and pumps messages until it shows. The layout
 * expectations assume every button is 36 pixels wide and as tall as the title bar.
 * paintWindowButton only works on buttons made by createDocumentWindowButton, because it casts to
 * the look-and-feel's own button class.
 */
#include "LookAndFeelTestSupport.h"

#include "MessageLoop.h"

namespace vemto
{
namespace
{
using testing::coloursNear;
using WindowButton = DrovaLookAndFeel::DrovaLookAndFeel_DocumentWindowButton;

// Each of the three JUCE button kinds must come back as the look-and-feel's own button class,
// named after its role. Any other type number, such as 8, must give nullptr, so the window is left
// without that button.
TEST (DrovaLookAndFeelWindows, TitleBarButtonsByType)
{
    DrovaLookAndFeel laf;
    struct Case { int type; const char* name; };
    for (const auto& c : { Case { juce::DocumentWindow::closeButton, "close" },
                           Case { juce::DocumentWindow::minimiseButton, "minimise" },
                           Case { juce::DocumentWindow::maximiseButton, "maximise" } })
    {
        std::unique_ptr<juce::Button> button (laf.createDocumentWindowButton (c.type));
        // ASSERT ends the iteration before getName could be called on a null or foreign button.
        ASSERT_NE (dynamic_cast<WindowButton*> (button.get()), nullptr) << c.name;
        EXPECT_EQ (button->getName(), c.name);
    }
    EXPECT_EQ (laf.createDocumentWindowButton (8), nullptr);
}

// The static_cast is not checked, so only buttons from createDocumentWindowButton may be passed.
// The 36 x 30 canvas matches the size the buttons are given.
juce::Image paintWindowButton (juce::Button& button, bool highlighted, bool down)
{
    return testing::render (36, 30, [&] (juce::Graphics& g) {
        static_cast<WindowButton&> (button).paintButton (g, highlighted, down);
    });
}

TEST (DrovaLookAndFeelWindows, TitleBarButtonColours)
{
    DrovaLookAndFeel laf;
    std::unique_ptr<juce::Button> close (laf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    close->setSize (36, 30);

    // The cross fills the middle 40 % of a centred square: its centre is (18, 15), its corners 12 apart.
    const auto normal = paintWindowButton (*close, false, false);
    EXPECT_TRUE (coloursNear (normal.getPixelAt (18, 15), laf.controlColour));
    // Pixels 13 pixels left of the centre, or 10 above it, lie outside the cross's square and must
    // stay fully transparent.
    EXPECT_EQ (normal.getPixelAt (5, 15).getAlpha(), 0);
    EXPECT_EQ (normal.getPixelAt (18, 5).getAlpha(), 0);

    // Hovering turns the cross white. Pressing while hovered gives the control colour at 60 %
    // alpha, the same look a disabled button gets below.
    EXPECT_TRUE (coloursNear (paintWindowButton (*close, true, false).getPixelAt (18, 15), juce::Colours::white));
    EXPECT_TRUE (coloursNear (paintWindowButton (*close, true, true).getPixelAt (18, 15), laf.controlColour.withAlpha (0.6f)));

    close->setEnabled (false);
    EXPECT_TRUE (coloursNear (paintWindowButton (*close, false, false).getPixelAt (18, 15), laf.controlColour.withAlpha (0.6f)));

    std::unique_ptr<juce::Button> maximise (laf.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    maximise->setSize (36, 30);
    // Before it is toggled, the maximise button draws a white plus through the centre pixel (18,
    // 15).
    EXPECT_TRUE (coloursNear (paintWindowButton (*maximise, false, false).getPixelAt (18, 15), juce::Colours::white));

    // Full screen, the plus gives way to two overlapping frames of the same white: the corner
    // of the back frame and that of the front frame are drawn, the middle (where the plus
    // crosses) is left clear.
    maximise->setToggleState (true, juce::dontSendNotification);
    const auto fullScreen = paintWindowButton (*maximise, false, false);
    // (13, 10) and (22, 19) lie 5 and 4 pixels off the centre on opposite diagonals, on the two
    // frames' corners.
    EXPECT_TRUE (coloursNear (fullScreen.getPixelAt (13, 10), juce::Colours::white));
    EXPECT_TRUE (coloursNear (fullScreen.getPixelAt (22, 19), juce::Colours::white));
    EXPECT_EQ (fullScreen.getPixelAt (18, 15).getAlpha(), 0);
}

TEST (DrovaLookAndFeelWindows, ButtonsLineUpFromTheFarEnd)
{
    DrovaLookAndFeel laf;
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    juce::TextButton close, minimise, maximise;

    // With the last argument false, the buttons fill from x 0 in the order close, minimise,
    // maximise. A null maximise leaves no gap, so minimise takes the second slot at 36.
    laf.positionDocumentWindowButtons (window, 0, 0, 400, 30, &minimise, nullptr, &close, false);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (0, 0, 36, 30));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (36, 0, 36, 30));

    laf.positionDocumentWindowButtons (window, 10, 4, 400, 30, &minimise, &maximise, &close, true);
    // With true, they pack inwards from the right edge of the given area: 10 + 400 - 36 = 374 for
    // close, then 338 and 302. The y of 4 passes straight through.
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (374, 4, 36, 30));
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (338, 4, 36, 30));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (302, 4, 36, 30));

    laf.positionDocumentWindowButtons (window, 0, 0, 400, 30, &minimise, &maximise, &close, false);
    // When maximise is present on the left, it takes the third slot: 2 x 36 = 72.
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (72, 0, 36, 30));
}

TEST (DrovaLookAndFeelWindows, TitleBarIsDarkWithTheNameInWhite)
{
    DrovaLookAndFeel laf;
    juce::DocumentWindow window ({}, juce::Colours::black, 0, false);
    window.setSize (300, 200);

    // Renders a 300 x 30 bar whose title space spans the whole width, so centred text lands around
    // x 150.
    auto drawTitle = [&] {
        return testing::render (300, 30, [&] (juce::Graphics& g) {
            laf.drawDocumentWindowTitleBar (window, g, 300, 30, 0, 300, nullptr, false);
        });
    };

    const auto empty = drawTitle();
    EXPECT_TRUE (coloursNear (empty.getPixelAt (150, 15), laf.darkColour));
    EXPECT_EQ (empty.getPixelAt (0, 0).getAlpha(), 0); // rounded top corner
    // Without a name, no white text is drawn anywhere.
    EXPECT_FALSE (testing::containsColour (empty, juce::Colours::white));

    window.setName ("SAVE PRESET");
    const auto named = drawTitle();
    // A centred name must show white pixels in the middle band from 90 to 210, and none in the
    // left 60 pixels.
    EXPECT_TRUE (testing::containsColour (named.getClippedImage ({ 90, 0, 120, 30 }), juce::Colours::white));
    EXPECT_FALSE (testing::containsColour (named.getClippedImage ({ 0, 0, 60, 30 }), juce::Colours::white));

    // A title-bar height of 0 must leave the image completely untouched.
    EXPECT_TRUE (testing::isBlank (testing::render (300, 30, [&] (juce::Graphics& g) {
        laf.drawDocumentWindowTitleBar (window, g, 300, 0, 0, 300, nullptr, false);
    })));
}

using DrovaLookAndFeelWindowsOnScreen = editor_test::OnScreen<>;

TEST_F (DrovaLookAndFeelWindowsOnScreen, DesktopWindowUsesTheTitleBarButtons)
{
    DrovaLookAndFeel laf;
    // allButtons, together with the non-native title bar, makes JUCE ask the look-and-feel for all
    // three buttons and lay them out at the 30-pixel title height.
    juce::DocumentWindow window ("Vemtosynth", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel (&laf);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (30);
    window.setBounds (50, 50, 400, 300);
    window.addToDesktop();
    window.setVisible (true);
    window.toFront (true);
    // Putting a window on the desktop completes through the message loop, so messages are pumped
    // for up to 2000 ms before anything is measured.
    testing_support::pumpMessagesUntil ([&] { return window.isOnDesktop() && window.isShowing(); }, 2000);

    auto* close = window.getCloseButton();
    ASSERT_NE (dynamic_cast<WindowButton*> (close), nullptr);
    EXPECT_EQ (close->getHeight(), 30);
    EXPECT_EQ (close->getWidth(), 36);

    const auto image = window.createComponentSnapshot (window.getLocalBounds());
    // A pixel near the top of the title bar, clear of the buttons, shows the dark fill.
    EXPECT_TRUE (coloursNear (image.getPixelAt (130, 3), laf.darkColour));
    // The buttons sit at the left end, where JUCE expects none; the name still shows, centred.
    EXPECT_EQ (close->getX(), window.getTitleBarArea().getX());
    EXPECT_TRUE (testing::containsColour (image.getClippedImage ({ 120, 0, 160, 30 }), juce::Colours::white));
    testing::saveSnapshotIfAsked (image, "document-window");

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}

TEST (DrovaLookAndFeelWindows, TitleIsMeasuredInTheFontItIsDrawnInSoItIsNotCut)
{
    DrovaLookAndFeel laf;
    laf.toggleFont.setHeight (20.0f); // as a tall toggle leaves it: wider than a plain font of 0.65 x 26
    juce::DocumentWindow window ("LOAD PRESET", juce::Colours::black, 0, false);
    window.setSize (350, 336);

    const auto image = testing::render (350, 26, [&] (juce::Graphics& g) {
        // The title space starts at 31 and is 319 wide, inside a 26-pixel-high bar, while the
        // toggle font is 20 high.
        laf.drawDocumentWindowTitleBar (window, g, 350, 26, 31, 319, nullptr, false);
    });

    // left starts past the last column and right before the first, so every bright pixel can only
    // widen the span. A blank image leaves right below left, and the check fails.
    int left = image.getWidth(), right = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }

    const float fullWidth = laf.toggleFont.getStringWidthFloat ("LOAD PRESET");
    // The bright span must cover at least 90 % of the string's width in toggleFont. If the title
    // were fitted using another font's measure, the text would be drawn cut short and fall under
    // this bound.
    EXPECT_GE ((float) (right - left + 1), 0.9f * fullWidth);
}
} // namespace
} // namespace vemto
