/*
 * Checks how DrovaLookAndFeel draws labels, text editors and alert windows. It covers
 * justification changes made on first paint, when text is hidden, how the font height scales with
 * the grandparent, text colours by panel, and text editor fill and outline rules. Most tests
 * attach the look-and-feel, take a snapshot to force a paint, then read pixels or the font members
 * that painting updates. Each one detaches the look-and-feel before it goes out of scope.
 */
#include "LookAndFeelTestSupport.h"

#include "MessageLoop.h"

namespace vemto
{
namespace
{
using testing::coloursNear;

// Painting turns a centredLeft label into centredRight, leaves other justifications alone, and
// keeps centredRight on later paints.
TEST (DrovaLookAndFeelLabels, CentredLeftTurnsCentredRightOnFirstPaint)
{
    DrovaLookAndFeel laf;
    testing::NamedPanel panel ("output", 200, 200);
    juce::Label left ("left", "LEVEL"), centred ("centred", "LEVEL");
    panel.hold (left, { 0, 0, 80, 20 });
    panel.hold (centred, { 0, 30, 80, 20 });
    centred.setJustificationType (juce::Justification::centred);
    // Confirms the label starts at juce's default justification, so any change afterwards comes
    // from painting.
    ASSERT_EQ (left.getJustificationType(), juce::Justification (juce::Justification::centredLeft));

    left.setLookAndFeel (&laf);
    centred.setLookAndFeel (&laf);
    testing::snapshot (left);
    testing::snapshot (centred);

    EXPECT_EQ (left.getJustificationType(), juce::Justification (juce::Justification::centredRight));
    EXPECT_EQ (centred.getJustificationType(), juce::Justification (juce::Justification::centred));
    testing::snapshot (left);
    EXPECT_EQ (left.getJustificationType(), juce::Justification (juce::Justification::centredRight));

    left.setLookAndFeel (nullptr);
    centred.setLookAndFeel (nullptr);
}

TEST (DrovaLookAndFeelLabels, FullyTransparentTextIsNotDrawn)
{
    DrovaLookAndFeel laf;
    testing::NamedPanel panel ("output", 200, 200);
    juce::Label label ("hidden", "LEVEL");
    panel.hold (label, { 0, 0, 120, 30 });
    label.setLookAndFeel (&laf);
    // A black background means any white found can only come from the text itself.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);

    label.setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
    EXPECT_FALSE (testing::containsColour (testing::snapshot (label), juce::Colours::white));

    // Any other text colour still draws the text, white as ever.
    label.setColour (juce::Label::textColourId, juce::Colours::red.withAlpha (0.5f));
    // Any text colour that is not fully transparent, even half-transparent red, still draws the
    // text in white.
    EXPECT_TRUE (testing::containsColour (testing::snapshot (label), juce::Colours::white));
    label.setLookAndFeel (nullptr);
}

// Hiding the alert window's message label changes no pixel. This proves the message is drawn
// exactly once, by the window and not by that label.
TEST (DrovaLookAndFeelLabels, AlertWindowsPrintTheirMessageOnce)
{
    DrovaLookAndFeel laf;
    // Set as the default so that the alert window picks it up when it is built.
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    {
        juce::AlertWindow alert ("Error opening the device", "The audio device could not be opened.",
                                 juce::MessageBoxIconType::NoIcon);
        alert.addButton ("OK", 1);
        alert.setSize (400, 160);

        // The screen readers' copy of the message is a label inside the window; hiding it must
        // change nothing on screen.
        const auto shown = testing::snapshot (alert);
        for (auto* child : alert.getChildren())
            if (dynamic_cast<juce::Label*> (child) != nullptr)
                child->setVisible (false);
        const auto withoutCopy = testing::snapshot (alert);

        // Compares every pixel and stops at the first mismatch, reporting where it is.
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                ASSERT_EQ (shown.getPixelAt (x, y), withoutCopy.getPixelAt (x, y)) << x << ", " << y;
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (DrovaLookAndFeelLabels, FontHeightScalesWithTheGrandparent)
{
    DrovaLookAndFeel laf;
    // The height is 14 per 650 of grandparent height, but never below 14: 975 gives 975 times 14
    // over 650, which is 21, and 400 still gives 14.
    for (auto [outerHeight, expected] : { std::pair { 400, 14.0f }, { 650, 14.0f }, { 975, 21.0f } })
    {
        testing::NamedPanel panel ("mixer", 200, 200, outerHeight);
        juce::Label label ("l", "NOISE");
        panel.hold (label, { 0, 0, 80, 20 });
        label.setLookAndFeel (&laf);
        testing::snapshot (label);
        EXPECT_NEAR (laf.labelFont.getHeight(), expected, 1.0e-3f) << outerHeight;
        label.setLookAndFeel (nullptr);
    }

    // Without a grandparent the height stays.
    juce::Component lonelyParent;
    juce::Label label ("l", "NOISE");
    label.setBounds (0, 0, 80, 20);
    lonelyParent.addAndMakeVisible (label);
    label.setLookAndFeel (&laf);
    testing::snapshot (label);
    EXPECT_NEAR (laf.labelFont.getHeight(), 21.0f, 1.0e-3f);
    label.setLookAndFeel (nullptr);
}

TEST (DrovaLookAndFeelLabels, TextIsWhiteExceptInTheGesturePanel)
{
    DrovaLookAndFeel laf;
    const juce::Colour yellow (0xffbfb546), brown (0xff311d14);

    testing::NamedPanel plain ("waveguide", 200, 200);
    juce::Label caption ("c", "DECAY");
    // The red text colour is ignored outside the gesture panel; the text stays white.
    caption.setColour (juce::Label::textColourId, juce::Colours::red);
    plain.hold (caption, { 0, 0, 100, 30 });
    caption.setLookAndFeel (&laf);
    const auto white = testing::snapshot (caption);
    EXPECT_TRUE (testing::containsColour (white, juce::Colours::white));
    EXPECT_FALSE (testing::containsColour (white, juce::Colours::red));
    caption.setLookAndFeel (nullptr);

    // Combo-box labels take the style of the panel that holds the box.
    testing::NamedPanel gesture ("gestureMapping", 600, 400);
    juce::ComboBox box;
    box.addItem ("FILTER CUTOFF", 1);
    box.addItem ("SYNC MIX", 2);
    box.setLookAndFeel (&laf);
    gesture.hold (box, { 0, 0, 178, 29 });
    // The combo box's first child is the label that shows the selected item.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);

    // The expectations link the colour to the selected text: "FILTER CUTOFF" draws yellow and no
    // brown, while "SYNC MIX" below draws brown and no yellow.
    box.setSelectedId (1, juce::dontSendNotification);
    const auto withE = testing::snapshot (*label);
    EXPECT_TRUE (testing::containsColour (withE, yellow));
    EXPECT_FALSE (testing::containsColour (withE, brown));

    box.setSelectedId (2, juce::dontSendNotification);
    const auto withoutE = testing::snapshot (*label);
    EXPECT_TRUE (testing::containsColour (withoutE, brown));
    EXPECT_FALSE (testing::containsColour (withoutE, yellow));

    box.setLookAndFeel (nullptr);
}

TEST (DrovaLookAndFeelLabels, TextEditorIsARoundedFieldWithAQuietOutline)
{
    DrovaLookAndFeel laf;
    testing::NamedPanel panel ("saveWindow", 350, 200);
    juce::TextEditor editor;
    // Made opaque on purpose, so the check below shows the background fill clears it.
    editor.setOpaque (true);
    panel.hold (editor, { 0, 0, 200, 30 });

    const auto field = testing::render (200, 30, [&] (juce::Graphics& g) {
        laf.fillTextEditorBackground (g, 200, 30, editor);
        laf.drawTextEditorOutline (g, 200, 30, editor);
    });
    EXPECT_FALSE (editor.isOpaque());
    EXPECT_TRUE (coloursNear (field.getPixelAt (100, 15), laf.windowBackgroundColour));
    // The outline shows near the top edge in the dark colour, within a tolerance of 40.
    EXPECT_TRUE (coloursNear (field.getPixelAt (100, 2), laf.darkColour, 40));
    EXPECT_EQ (field.getPixelAt (0, 0).getAlpha(), 0);

    auto outlineOnly = [&] (juce::TextEditor& e) {
        return testing::render (200, 30, [&] (juce::Graphics& g) { laf.drawTextEditorOutline (g, 200, 30, e); });
    };

    editor.setEnabled (false);
    // A disabled editor gets no outline at all.
    EXPECT_TRUE (testing::isBlank (outlineOnly (editor)));
    editor.setEnabled (true);

    if (! testing::hasDisplay())
        GTEST_SKIP() << "alert windows need a display";
    juce::AlertWindow alert ("Name", "", juce::MessageBoxIconType::NoIcon);
    alert.addTextEditor ("name", "", {});
    auto* alertEditor = alert.getTextEditor ("name");
    ASSERT_NE (alertEditor, nullptr);
    // Editors inside alert windows get no outline either.
    EXPECT_TRUE (testing::isBlank (outlineOnly (*alertEditor)));
}

using DrovaLookAndFeelLabelsOnScreen = editor_test::OnScreen<>;

// A focused editor is outlined in its focused colour, while a read-only one keeps the dark outline
// even when it has focus.
TEST_F (DrovaLookAndFeelLabelsOnScreen, FocusedEditorOutlineUnlessReadOnly)
{
    DrovaLookAndFeel laf;
    juce::Component window;
    window.setName ("saveWindow");
    window.setBounds (0, 0, 300, 100);
    juce::TextEditor editor;
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff00ff00));
    editor.setBounds (10, 10, 200, 30);
    window.addAndMakeVisible (editor);
    // The window goes on the desktop because keyboard focus needs a real peer.
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);

    editor.grabKeyboardFocus();
    // Skips rather than fails when the platform never grants focus.
    if (! testing_support::pumpMessagesUntil ([&] { return editor.hasKeyboardFocus (true); }, 2000))
        GTEST_SKIP() << "no keyboard focus without a display";

    auto outline = [&] {
        return testing::render (200, 30, [&] (juce::Graphics& g) { laf.drawTextEditorOutline (g, 200, 30, editor); })
            .getPixelAt (100, 2);
    };
    EXPECT_TRUE (coloursNear (outline(), juce::Colour (0xff00ff00), 40));
    editor.setReadOnly (true);
    // Read-only wins over focus, so the dark colour returns.
    EXPECT_TRUE (coloursNear (outline(), laf.darkColour, 40));

    window.removeFromDesktop();
}
} // namespace
} // namespace vemto
