/*
 * Tests DrovaSynthLiteAudioProcessorEditor: its sizes and layout in Deep Edit and the macro view,
 * the 1.5x zoom and its resize limits, the padlock's mode dialog, where keys go, and how a window
 * is placed inside a display. The EditorTest fixture builds the editor on the base fixture's
 * processor and drives it through a 4x4 snapshot, which runs the paint-time work such as a pending
 * view switch and the strip's layout. askToSwitch and answered pump the message loop around the
 * mode dialog, because it opens and closes asynchronously. Tests built on editor_test::OnScreen
 * are skipped without a display. EditorKeyboardTest puts the editor into a focusable window of its
 * own and feeds clicks and keys through that window's peer, as the system would deliver them.
 */
#include "DrovaSynthLiteAudioProcessorEditor.h"

#include "EditorTestSupport.h"
#include "LookAndFeelTestSupport.h"
#include "MacroTypefaces.h"
#include "ModeWarningWindow.h"
#include "PresetLibrary.h"
#include "SaveWindow.h"

#include <optional>
#include <set>
#include <vector>

using vemto::DrovaSynthLiteAudioProcessorEditor;

namespace
{
// Adds editor helpers on top of editor_test::EditorFixture. The `processor` every helper and test
// uses is a member of that base fixture.
class EditorTest : public editor_test::EditorFixture
{
protected:
    // A default left over from an earlier test would otherwise stand in place of the one the
    // editor installs, and the default look-and-feel checks could pass or fail for the wrong
    // reason.
    EditorTest()
    {
        // The editor installs its own look-and-feel as the default.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    std::unique_ptr<DrovaSynthLiteAudioProcessorEditor> makeEditor()
    {
        // The editor is built but never put on the desktop here, so the tests that use this
        // directly run their size and layout checks without a display.
        return std::make_unique<DrovaSynthLiteAudioProcessorEditor> (processor, processor.getParameterTree());
    }

    /** Paints once, as opening the window does. */
    static void open (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        paint (editor);
    }

    static void paint (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        // Rendering a 4x4 image makes the editor paint without a screen. The editor does work
        // during paint, for example taking up a requested view switch, so tests call this to make
        // that work happen at a chosen moment.
        editor.createComponentSnapshot ({ 0, 0, 4, 4 });
    }

    /** The editor on the desktop at (x, y), opened as the application opens it. */
    std::unique_ptr<DrovaSynthLiteAudioProcessorEditor> showEditorAt (int x, int y)
    {
        auto editor = makeEditor();
        // The position is set before addToDesktop, so the peer is created at (x, y). The first
        // paint comes after setVisible, in the same order as opening a real window.
        editor->setTopLeftPosition (x, y);
        editor->addToDesktop (0);
        editor->setVisible (true);
        open (*editor);
        return editor;
    }

    /** Clicks the padlock and waits for the mode dialog. */
    static vemto::ModeWarningWindow* askToSwitch (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        auto& bar = editor.getToolBar();
        bar.getEditorViewButton().triggerClick();
        // The mode dialog appears only after posted messages have run, so it does not exist right
        // after the click.
        testing_support::pumpMessagesUntil ([&] { return bar.getModeDialog() != nullptr; });
        auto* dialog = bar.getModeDialog();
        // Returns null if the dialog never appeared or its content is not a ModeWarningWindow;
        // every caller asserts against null before using the result.
        return dialog != nullptr ? dynamic_cast<vemto::ModeWarningWindow*> (dialog->getContentComponent()) : nullptr;
    }

    /** Waits until the mode dialog has gone and the editor has painted. */
    static bool answered (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        // The wait is bounded, so a dialog that never closes makes the result false instead of
        // hanging the test. The paint afterwards is needed because the view switch itself happens
        // at the next paint.
        const auto closed = testing_support::pumpMessagesUntil ([&] { return editor.getToolBar().getModeDialog() == nullptr; }, 2000);
        paint (editor);
        return closed;
    }

    // Checks the layout rule shared by both sizes: the tool bar spans the top `barHeight` rows,
    // the viewport fills the rest, and the strip keeps its own width and the editor's full height.
    // The constrainer pins the height and uses the given width as its minimum. Normal is 800 x 650
    // with a 40 bar and a 2690 strip; zoomed, each is 1.5 times that: 1200 x 975, 60 and 4035.
    static void expectSizes (DrovaSynthLiteAudioProcessorEditor& editor, int width, int height, int barHeight,
                             int stripWidth)
    {
        EXPECT_EQ (editor.getWidth(), width);
        EXPECT_EQ (editor.getHeight(), height);
        EXPECT_EQ (editor.getToolBar().getBounds(), juce::Rectangle<int> (0, 0, width, barHeight));
        EXPECT_EQ (editor.getViewport().getBounds(), juce::Rectangle<int> (0, barHeight, width, height - barHeight));
        EXPECT_EQ (editor.getMainComponent().getWidth(), stripWidth);
        EXPECT_EQ (editor.getMainComponent().getHeight(), height);

        auto* limits = editor.getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMinimumWidth(), width);
        // The maximum width is 5235 at both zoom levels, so it is checked as a constant rather
        // than as a parameter.
        EXPECT_EQ (limits->getMaximumWidth(), 5235);
        EXPECT_EQ (limits->getMinimumHeight(), height);
        EXPECT_EQ (limits->getMaximumHeight(), height);
    }
};

TEST_F (EditorTest, StartsInTheMacroViewWithTheStripDirectlyInside)
{
    auto editor = makeEditor();

    EXPECT_EQ (editor->getName(), "Vemtosynth");
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 650);
    EXPECT_FALSE (editor->isOpaque());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->getDrovaLookAndFeel());
    EXPECT_EQ (&editor->getToolBar().getMonoToggle().getLookAndFeel(), &editor->getDrovaLookAndFeel());

    auto& strip = editor->getMainComponent();
    EXPECT_TRUE (strip.macroPanelShown);
    EXPECT_EQ (strip.getParentComponent(), editor.get());
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 40, 2690, 650));
    EXPECT_EQ (editor->getViewport().getParentComponent(), nullptr);
    // Before any paint the editor is still in the macro view with the strip as its direct child
    // and the viewport unparented; the flag shows that the switch to Deep Edit is waiting for the
    // first paint.
    EXPECT_TRUE (editor->getToolBar().viewChangeRequested);

    editor.reset();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), nullptr) << "the desktop falls back to its own";
}

TEST_F (EditorTest, OpensInDeepEditAtNormalSizeWithAHorizontalScrollBar)
{
    auto editor = makeEditor();
    open (*editor);

    expectSizes (*editor, 800, 650, 40, 2690);
    EXPECT_FALSE (editor->getToolBar().getZoomToggle().getToggleState());
    // The first paint took up the request and cleared the flag, moved the strip into the viewport,
    // and switched to Deep Edit. Because the strip is 2690 wide and the view is 800, a horizontal
    // scroll bar appears.
    EXPECT_FALSE (editor->getToolBar().viewChangeRequested);

    auto& strip = editor->getMainComponent();
    EXPECT_FALSE (strip.macroPanelShown);
    EXPECT_EQ (editor->getViewport().getParentComponent(), editor.get());
    EXPECT_EQ (editor->getViewport().getViewedComponent(), &strip);
    EXPECT_TRUE (editor->getViewport().isHorizontalScrollBarShown());
    EXPECT_FALSE (editor->getViewport().isVerticalScrollBarShown());
    EXPECT_EQ (strip.getY(), 0) << "kept at the top of the viewport";

    // The strip collapses its macro panel when it paints.
    strip.createComponentSnapshot ({ 0, 0, 4, 4 });
    // With the macro panel collapsed to zero width, the panels after it reach exactly to the
    // strip's right edge at 2690.
    EXPECT_EQ (strip.getMacroPanel().getWidth(), 0);
    EXPECT_EQ (strip.getOutputPanel().getRight(), 2690);

    // Only the "1.5x" toggle resizes.
    editor->buttonClicked (&editor->getToolBar().getMonoToggle());
    EXPECT_EQ (editor->getWidth(), 800);

    auto image = vemto::testing::snapshot (*editor);
    vemto::testing::saveSnapshotIfAsked (image, "editor");
    // Row 20 lies inside the 40-row tool bar, so this pixel is the bar's background.
    EXPECT_EQ (image.getPixelAt (400, 20), juce::Colour (0xff2b353e)) << "the tool bar";
}

// A window manager confirms sizes late: a zoomed size passed through at start could come back
// after the normal one and leave the window wide. The editor starts at its normal size and
// limits, and no other size reaches it while it settles.
TEST_F (EditorTest, StartsAtNormalSizeWithoutPassingThroughTheZoomedOne)
{
    auto editor = makeEditor();
    // These limits are read before the message loop has run even once, so they are what the editor
    // was built with.
    ASSERT_NE (editor->getConstrainer(), nullptr);
    EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 800);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 5235);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 650);
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 650);
    EXPECT_FALSE (editor->isResizable()) << "its window keeps a fixed frame";

    struct SizesSeen : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool) override { sizes.insert ({ c.getWidth(), c.getHeight() }); }
        std::set<std::pair<int, int>> sizes;
    } seen;
    editor->addComponentListener (&seen);
    // A predicate that never holds makes the pump run for its whole timeout, which gives late
    // resize notices from the window manager time to arrive. Any zoomed size seen in that time
    // would land in `sizes` and fail the loop below.
    testing_support::pumpMessagesUntil ([] { return false; }, 300);
    open (*editor);
    editor->removeComponentListener (&seen);

    for (const auto& [w, h] : seen.sizes)
        EXPECT_EQ (std::make_pair (w, h), std::make_pair (800, 650));
    expectSizes (*editor, 800, 650, 40, 2690);
}

// A key that no control takes travels up to the viewport: Up and Down must not move the strip
// sideways (JUCE's viewport gives them to its only scroll bar); Left and Right scroll it.
TEST_F (EditorTest, UpAndDownLeaveTheStripWhereItIsLeftAndRightScrollIt)
{
    auto editor = makeEditor();
    open (*editor);
    auto& viewport = editor->getViewport();
    // The view starts at 500 so that a move in either direction would show.
    viewport.setViewPosition (500, 0);

    // The scroll bar moves the view once its notice has been delivered.
    const auto press = [&viewport] (const juce::KeyPress& key) {
        const auto taken = viewport.keyPressed (key);
        testing_support::pumpMessagesUntil ([] { return false; }, 50);
        return taken;
    };

    // Shift+Up is included so that Up with a modifier must keep to the same rule.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::upKey), juce::KeyPress (juce::KeyPress::downKey),
                             juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0) })
    {
        // False means the viewport left the key for its parents.
        EXPECT_FALSE (press (key)) << key.getTextDescription();
        EXPECT_EQ (viewport.getViewPositionX(), 500) << key.getTextDescription();
    }

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_GT (viewport.getViewPositionX(), 500);
    // Left undoes Right's step exactly, so the view is back at 500 and not merely smaller.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (viewport.getViewPositionX(), 500);
}

TEST_F (EditorTest, ZoomScalesEverythingAndBack)
{
    auto editor = makeEditor();
    open (*editor);
    auto& zoom = editor->getToolBar().getZoomToggle();

    zoom.setToggleState (true, juce::sendNotification);
    expectSizes (*editor, 1200, 975, 60, 4035);

    // Switching back must give exactly the normal numbers again, not values that have passed
    // through a scale and back.
    zoom.setToggleState (false, juce::sendNotification);
    expectSizes (*editor, 800, 650, 40, 2690);
}

TEST_F (EditorTest, WideningKeepsTheStripAndItsScrollPosition)
{
    auto editor = makeEditor();
    open (*editor);

    editor->getViewport().setViewPosition (500, 0);
    editor->setSize (1500, 650);

    EXPECT_EQ (editor->getViewport().getWidth(), 1500);
    EXPECT_EQ (editor->getToolBar().getWidth(), 1500);
    // Widening gives the extra room to the viewport and the bar. The strip keeps its 2690 and the
    // view keeps its position of 500.
    EXPECT_EQ (editor->getMainComponent().getWidth(), 2690);
    EXPECT_EQ (editor->getViewport().getViewPositionX(), 500);

    // The bounds the resize corner may give: the width up to 5235, the height fixed.
    juce::Rectangle<int> bounds (0, 0, 6000, 900);
    // The four flags after the limits say that the bottom and right edges are being dragged, as
    // with a resize corner. Asked for 6000 x 900, the constrainer clamps to the maximum width of
    // 5235 and the fixed height of 650.
    editor->getConstrainer()->checkBounds (bounds, editor->getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true),
                                           false, false, true, true);
    EXPECT_EQ (bounds.getWidth(), 5235);
    EXPECT_EQ (bounds.getHeight(), 650);
}

TEST_F (EditorTest, AViewSwitchRequestTogglesTheViewAtTheNextPaint)
{
    auto editor = makeEditor();
    open (*editor);
    auto& strip = editor->getMainComponent();

    // The editor is hidden, so only the snapshot paint below can take up the request; this shows
    // the switch is tied to paint, not to being on screen.
    editor->setVisible (false);
    editor->getToolBar().viewChangeRequested = true;
    EXPECT_FALSE (strip.macroPanelShown) << "nothing happens before the paint";

    paint (*editor);
    EXPECT_TRUE (strip.macroPanelShown);
    EXPECT_FALSE (editor->getToolBar().viewChangeRequested);
    EXPECT_FALSE (editor->getViewport().isHorizontalScrollBarShown());
    // In the macro view the strip shares a parent with whatever the viewport now views, rather
    // than being the viewport's viewed component itself.
    EXPECT_EQ (strip.getParentComponent(), editor->getViewport().getViewedComponent()->getParentComponent());
    strip.createComponentSnapshot ({ 0, 0, 4, 4 });
    // After layout in the macro view the macro panel is 803 wide, where in Deep Edit it collapses
    // to 0.
    EXPECT_EQ (strip.getMacroPanel().getWidth(), 803);

    editor->getToolBar().viewChangeRequested = true;
    paint (*editor);
    EXPECT_FALSE (strip.macroPanelShown);
    EXPECT_TRUE (editor->getViewport().isHorizontalScrollBarShown());
}

using EditorOnScreenTest = editor_test::OnScreen<EditorTest>;

TEST_F (EditorOnScreenTest, ThePadlockSwitchesTheViewAndTheFlagAlwaysNamesTheViewShown)
{
    auto editor = showEditorAt (100, 100);
    auto& bar = editor->getToolBar();
    auto& strip = editor->getMainComponent();
    // The first paint's switch to Deep Edit has also cleared the processor's flag.
    EXPECT_FALSE (processor.macroMode) << "the start-up switch to Deep Edit";
    EXPECT_EQ (bar.getEditorViewButton().getParentComponent(), &bar);
    EXPECT_TRUE (bar.getEditorViewButton().isShowing());
    EXPECT_EQ (bar.getEditorViewButton().getBounds(), juce::Rectangle<int> (522, 5, 28, 28));

    enum class Answer { goBack, escape, dontSave, save };
    struct Case { Answer answer; bool fromMacroView; bool switches; };
    // Each row starts in the view the previous row left, which the ASSERTs in the loop check.
    // Traced from Deep Edit: GO BACK and Escape stay put, DON'T SAVE goes to macro, GO BACK and
    // Escape stay put, SAVE goes to Deep Edit, SAVE goes to macro, and DON'T SAVE ends in Deep
    // Edit.
    const Case cases[] {
        { Answer::goBack, false, false },  { Answer::escape, false, false },
        { Answer::dontSave, false, true }, { Answer::goBack, true, false },
        { Answer::escape, true, false },   { Answer::save, true, true },
        { Answer::save, false, true },     { Answer::dontSave, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.answer) + (c.fromMacroView ? " from the macro view" : " from Deep Edit"));
        ASSERT_EQ (strip.macroPanelShown, c.fromMacroView);
        ASSERT_EQ (processor.macroMode, c.fromMacroView);

        auto* question = askToSwitch (*editor);
        ASSERT_NE (question, nullptr);
        // While the question is open, the flag already holds the view being asked for.
        EXPECT_EQ (processor.macroMode, ! c.fromMacroView) << "the question asks by the flipped flag";

        switch (c.answer)
        {
            case Answer::goBack:   question->getGoBackButton().triggerClick(); break;
            case Answer::dontSave: question->getDontSaveButton().triggerClick(); break;
            case Answer::save:     question->getSaveButton().triggerClick(); break;
            case Answer::escape:
                // Escape is given straight to the dialog window's own key handler rather than
                // through a peer.
                static_cast<juce::Component*> (bar.getModeDialog())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
        }

        ASSERT_TRUE (answered (*editor));
        // The expected view is the starting one flipped when the answer switches. For example,
        // DON'T SAVE from Deep Edit gives true != false, so the macro panel is shown.
        EXPECT_EQ (strip.macroPanelShown, c.switches != c.fromMacroView);
        EXPECT_EQ (processor.macroMode, strip.macroPanelShown);
        // The horizontal scroll bar shows exactly when Deep Edit is shown.
        EXPECT_EQ (editor->getViewport().isHorizontalScrollBarShown(), ! strip.macroPanelShown);
        editor_test::closeAllDialogs(); // the save dialog that SAVE opens on the way to the macro view
    }
}

TEST_F (EditorOnScreenTest, ReturningToTheMacroViewShowsTheMacroPanelWhereverDeepEditWasScrolled)
{
    auto editor = showEditorAt (100, 100);
    auto& strip = editor->getMainComponent();
    auto& macroPanel = strip.getMacroPanel();
    // Scrolled far right first, so the macro view must bring the view back to 0 and not show the
    // panel off to the side.
    editor->getViewport().setViewPosition (1500, 0);

    auto* question = askToSwitch (*editor);
    ASSERT_NE (question, nullptr);
    question->getDontSaveButton().triggerClick();
    ASSERT_TRUE (answered (*editor));
    strip.createComponentSnapshot ({ 0, 0, 4, 4 }); // the strip lays itself out when it paints

    EXPECT_EQ (editor->getViewport().getViewPositionX(), 0);
    EXPECT_EQ (macroPanel.getBounds(), juce::Rectangle<int> (0, 0, 803, 650));
    EXPECT_TRUE (macroPanel.getScreenBounds().contains (editor->getViewport().getScreenBounds().withTrimmedRight (3)))
        << "the panel fills the window";

    // The macro panel takes the keyboard focus, so its digit keys work at once.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return macroPanel.hasKeyboardFocus (true); }, 2000));
}

TEST_F (EditorOnScreenTest, AMacroSavedOnLeavingTheMacroViewAppearsInTheMacroArrows)
{
    auto editor = showEditorAt (100, 100);
    auto* question = askToSwitch (*editor);
    ASSERT_NE (question, nullptr);
    question->getDontSaveButton().triggerClick();
    ASSERT_TRUE (answered (*editor));
    // The first switch is a plain DON'T SAVE, so nothing is written yet and the library is still
    // empty when the SAVE below runs.
    ASSERT_TRUE (processor.macroMode);

    // Leaving macro mode with SAVE writes the set, under a default name when it has none.
    processor.macroSlots[0].name = "BRIGHT";
    processor.macroSlots[0].param[0] = "77";
    question = askToSwitch (*editor);
    ASSERT_NE (question, nullptr);
    question->getSaveButton().triggerClick();
    ASSERT_TRUE (answered (*editor));
    EXPECT_FALSE (processor.macroMode);

    // Exactly one macro file is expected, the one the SAVE wrote, named with the tool bar's
    // default name because the set had none.
    const auto macros = vemto::listLibraryMacros (processor.libraryFolders);
    ASSERT_EQ (macros.size(), 1);
    EXPECT_EQ (macros[0].getFileNameWithoutExtension(), vemto::DrovaToolBarComponent::defaultMacroName());

    // Clearing the names and stepping with the right arrow loads the saved file. That the slot
    // name comes back as "BRIGHT" shows the file held what was set before SAVE.
    processor.macroName = {};
    processor.macroSlots[0].name = {};
    auto& macroPanel = editor->getMainComponent().getMacroPanel();
    macroPanel.buttonClicked (&macroPanel.getMacroRightButton());
    EXPECT_EQ (processor.macroName, vemto::DrovaToolBarComponent::defaultMacroName());
    EXPECT_EQ (processor.macroSlots[0].name, "BRIGHT");
}

TEST_F (EditorTest, ScrollBarIsTwelvePixelsAndTheDefaultFaceIsTheEditors)
{
    auto editor = makeEditor();
    open (*editor);

    EXPECT_EQ (editor->getViewport().getScrollBarThickness(), 12);
    EXPECT_EQ (editor->getViewport().getHorizontalScrollBar().getHeight(), 12);

    // A Font built only from a height uses the default typeface, which must be the editor's Open
    // Sans Light in both name and style.
    const auto face = juce::Font (14.0f).getTypefacePtr();
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), vemto::MacroTypefaces::openSansLight()->getName());
    EXPECT_EQ (face->getStyle(), vemto::MacroTypefaces::openSansLight()->getStyle());
}

TEST (EditorPlacement, AWindowIsMovedInsideTheUserAreaOrRefusedWhenLarger)
{
    const juce::Rectangle<int> area (0, 0, 1920, 1080);
    struct Case { juce::Rectangle<int> window; std::optional<juce::Rectangle<int>> placed; };
    // A window that fits is moved by the least amount that puts it inside the area, and one larger
    // in either dimension is refused. First row: the bottom at 201 + 1003 = 1204 is past 1080, so
    // y becomes 1080 - 1003 = 77. Fourth row: the right edge at 1500 + 802 = 2302, so x becomes
    // 1920 - 802 = 1118. The last two rows exceed the area by one row and one column.
    const Case cases[] {
        { { 359, 201, 1202, 1003 }, juce::Rectangle<int> (359, 77, 1202, 1003) }, // bottom off screen
        { { 100, 50, 1202, 1003 }, juce::Rectangle<int> (100, 50, 1202, 1003) },  // already inside
        { { -40, -10, 802, 678 }, juce::Rectangle<int> (0, 0, 802, 678) },
        { { 1500, 100, 802, 678 }, juce::Rectangle<int> (1118, 100, 802, 678) },
        { { 0, 0, 1202, 1081 }, std::nullopt },                                    // taller than the area
        { { 0, 0, 1921, 600 }, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DrovaSynthLiteAudioProcessorEditor::placeInside (c.window, area), c.placed) << c.window.toString();
}

TEST_F (EditorOnScreenTest, ZoomKeepsTheWindowOnTheDisplayAndPutsItBackAfterwards)
{
    auto editor = showEditorAt (300, 400);
    auto& zoom = editor->getToolBar().getZoomToggle();
    // This is the user area of the display the editor is on, not necessarily the primary one.
    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds())->userArea;
    if (area.getHeight() < 975)
        GTEST_SKIP() << "the display is too small for the zoomed editor";

    zoom.setToggleState (true, juce::sendNotification);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_TRUE (area.contains (editor->getScreenBounds())) << editor->getScreenBounds().toString();
    EXPECT_EQ (editor->getX(), 300) << "moved no more than needed";

    zoom.setToggleState (false, juce::sendNotification);
    // Unzooming restores the exact original screen position and size, not just the size.
    EXPECT_EQ (editor->getScreenBounds(), juce::Rectangle<int> (300, 400, 800, 650));
}

TEST_F (EditorOnScreenTest, ZoomIsRefusedWhenTheZoomedWindowCannotFitTheDisplay)
{
    // A window holding the editor above a strip as tall as the display less the editor.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    auto editor = makeEditor();
    juce::Component window;
    // The host window is only 100 rows shorter than the user area, while the zoom needs 975 - 650
    // = 325 more rows, so the zoomed editor cannot fit.
    window.setBounds (area.getX(), area.getY(), 800, area.getHeight() - 100);
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    open (*editor);

    auto& zoom = editor->getToolBar().getZoomToggle();
    zoom.setToggleState (true, juce::sendNotification);
    // The refused toggle springs back off, and every size and limit stays at normal.
    EXPECT_FALSE (zoom.getToggleState());
    expectSizes (*editor, 800, 650, 40, 2690);
    window.removeChildComponent (editor.get());
}

TEST_F (EditorTest, TheProcessorCreatesThisEditor)
{
    // The unique_ptr takes ownership of the editor that createEditor returns.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<DrovaSynthLiteAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_TRUE (processor.hasEditor());
}
} // namespace

//==============================================================================================
// The keyboard across views and dialogs, and the macro view in a widened window. These tests
// need the display to themselves: another window would take the focus.

namespace
{
class EditorKeyboardTest : public editor_test::OnScreen<EditorTest>
{
protected:
    /** The editor inside a window of its own, as the stand-alone window holds it; that window
        takes the focus itself when no control of the editor holds it. */
    struct Window : juce::Component
    {
        Window() { setWantsKeyboardFocus (true); }
    };

    std::unique_ptr<DrovaSynthLiteAudioProcessorEditor> showEditorInWindow()
    {
        // As showEditorAt, but inside `window` at the editor's normal 800 x 650. The clicks and
        // keys of these tests then go through `window`'s peer.
        auto editor = makeEditor();
        window.setBounds (100, 100, 800, 650);
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);
        open (*editor);
        return editor;
    }

    /** Switches to the macro view through the mode dialog's DON'T SAVE. */
    static void toMacroView (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        auto* question = askToSwitch (editor);
        ASSERT_NE (question, nullptr);
        question->getDontSaveButton().triggerClick();
        ASSERT_TRUE (answered (editor));
        ASSERT_TRUE (editor.getMainComponent().macroPanelShown);
    }

    static juce::Slider* firstKnobOf (juce::Component& panel)
    {
        // Only direct children are searched, and a slider counts only if it is showing and has a
        // non-empty size. The first such slider is returned; the result is null when there is
        // none.
        for (auto* child : panel.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isShowing()
                                                                   && ! slider->getBounds().isEmpty())
                return slider;
        return nullptr;
    }

    /** A press and release of the left button at a point of the screen, as the mouse gives it. */
    void click (juce::Point<int> screenPoint)
    {
        // The peer exists only once `window` is on the desktop, so call this only after
        // showEditorInWindow. Both events go to the same point: a press with the left button held,
        // then a release with no buttons.
        auto* peer = window.getPeer();
        const auto local = peer->globalToLocal (screenPoint.toFloat());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, juce::ModifierKeys(),
                                0.0f, 0.0f, juce::Time::currentTimeMillis());
    }

    /** A point of the screen where the panel itself, none of its children, is under the mouse. */
    static std::optional<juce::Point<int>> backgroundPointOf (juce::Component& panel, juce::Rectangle<int> visibleArea)
    {
        // The panel is sampled on a 7-pixel grid starting 10 in from the top-left corner: (10,
        // 10), (17, 10) and so on. The first point that lies inside `visibleArea` and whose
        // topmost component is the panel itself is returned; the result is nullopt when there is
        // none.
        for (int y = 10; y < panel.getHeight(); y += 7)
            for (int x = 10; x < panel.getWidth(); x += 7)
            {
                const auto onScreen = panel.localPointToGlobal (juce::Point<int> (x, y));
                if (visibleArea.contains (onScreen) && panel.getComponentAt (x, y) == &panel)
                    return onScreen;
            }
        return std::nullopt;
    }

    // Depth-first, in child order, this collects every slider's value below `parent`, including
    // sliders nested in sliders. Comparing two such lists catches a change to any control anywhere
    // in the strip.
    static std::vector<double> sliderValuesOf (juce::Component& parent)
    {
        std::vector<double> values;
        for (auto* child : parent.getChildren())
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                values.push_back (slider->getValue());
            const auto inner = sliderValuesOf (*child);
            values.insert (values.end(), inner.begin(), inner.end());
        }
        return values;
    }

    // A fixture member, so it outlives the editor, which is a local of each test body and is
    // destroyed first.
    Window window;
};
} // namespace

TEST_F (EditorKeyboardTest, SaveFromTheModeDialogOpensTheSaveDialogWithTheKeyboard)
{
    auto editor = showEditorInWindow();
    toMacroView (*editor);

    // Back to Deep Edit is a view switch; from Deep Edit, SAVE opens the save dialog.
    auto* question = askToSwitch (*editor);
    ASSERT_NE (question, nullptr);
    question->getDontSaveButton().triggerClick();
    ASSERT_TRUE (answered (*editor));
    question = askToSwitch (*editor);
    ASSERT_NE (question, nullptr);
    question->getSaveButton().triggerClick();
    ASSERT_TRUE (answered (*editor));
    // SAVE from Deep Edit still switches to the macro view, and it also leaves the save dialog
    // open.
    ASSERT_TRUE (editor->getMainComponent().macroPanelShown);

    auto* dialog = editor->getToolBar().getCurrentDialog();
    ASSERT_NE (dialog, nullptr);
    auto* save = dynamic_cast<vemto::SaveWindow*> (dialog->getContentComponent());
    ASSERT_NE (save, nullptr);

    // Whatever the view switch posted has run: the dialog keeps the keyboard.
    testing_support::pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_TRUE (save->getNameEditor().hasKeyboardFocus (false));
    EXPECT_FALSE (editor->getMainComponent().getMacroPanel().hasKeyboardFocus (true));

    // Escape closes it, and then the macro panel has the keys, wherever the focus came back to.
    dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return editor->getToolBar().getCurrentDialog() == nullptr; }, 2000));
    testing_support::pumpMessagesUntil ([] { return false; }, 300);
    // The digit goes to whatever in `window` holds the focus; the macro panel must take it and
    // open the edit dialog for macro 4.
    EXPECT_TRUE (window.getPeer()->handleKeyPress (juce::KeyPress ('4', {}, '4')));
    auto& macroPanel = editor->getMainComponent().getMacroPanel();
    ASSERT_NE (macroPanel.getMacroEditDialog(), nullptr);
    EXPECT_EQ (macroPanel.getMacroNumber(), 4);
}

TEST_F (EditorKeyboardTest, DigitKeysReachTheMacroPanelWhenTheWindowHoldsTheFocus)
{
    auto editor = showEditorInWindow();
    toMacroView (*editor);
    testing_support::pumpMessagesUntil ([] { return false; }, 100);

    // A late focus notice hands the focus to the window itself.
    window.grabKeyboardFocus();
    ASSERT_TRUE (window.hasKeyboardFocus (false));
    // Even though `window`, not the panel, holds the focus, the digit still reaches the macro
    // panel and opens macro 2.
    EXPECT_TRUE (window.getPeer()->handleKeyPress (juce::KeyPress ('2', {}, '2')));
    auto& macroPanel = editor->getMainComponent().getMacroPanel();
    ASSERT_NE (macroPanel.getMacroEditDialog(), nullptr);
    EXPECT_EQ (macroPanel.getMacroNumber(), 2);
}

TEST_F (EditorKeyboardTest, AClickedKnobTakesTheKeyboardAndNoOtherControlDoes)
{
    auto editor = showEditorInWindow();
    auto& strip = editor->getMainComponent();
    auto& viewport = editor->getViewport();
    // The snapshot lays the strip out, so the panels have their real positions before the view is
    // scrolled to them.
    strip.createComponentSnapshot ({ 0, 0, 4, 4 });

    for (auto* panel : { static_cast<juce::Component*> (&strip.getFilterPanel()),
                         static_cast<juce::Component*> (&strip.getOsc1Panel()) })
    {
        // The view is scrolled so the panel starts at its left edge, clamped so the view does not
        // run past the strip's end. For example, a panel at x 2500 gives 2690 - 800 = 1890.
        viewport.setViewPosition (juce::jmin (panel->getX(), strip.getWidth() - viewport.getViewWidth()), 0);
        auto* knob = firstKnobOf (*panel);
        ASSERT_NE (knob, nullptr);
        ASSERT_TRUE (window.getScreenBounds().contains (knob->getScreenBounds()));

        click (knob->getScreenBounds().getCentre());

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ (focused, knob) << (focused != nullptr ? focused->getName() : juce::String ("nothing"));

        // Its arrow keys move it, and only it.
        const auto before = knob->getValue();
        // The key goes in through the window's peer, so it reaches whatever the click gave the
        // focus to.
        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
        EXPECT_GT (knob->getValue(), before);
    }
}

// A click between a panel's controls hands the keyboard to nothing the user cannot see: Up and
// Down change no knob and leave the strip where it is; Left and Right scroll it. A knob of that
// panel clicked just before gives the keys up as well.
TEST_F (EditorKeyboardTest, AClickOnAPanelsBackgroundLeavesTheKeysWithTheStrip)
{
    auto editor = showEditorInWindow();
    auto& strip = editor->getMainComponent();
    auto& viewport = editor->getViewport();
    strip.createComponentSnapshot ({ 0, 0, 4, 4 });
    auto* peer = window.getPeer();

    // A first click gives the new window the keyboard; the system's late notice of that would
    // hand the keys to the window itself, away from what the test clicks next.
    click (viewport.getScreenBounds().getCentre());
    testing_support::pumpMessagesUntil ([] { return false; }, 300);

    for (auto* panel : { static_cast<juce::Component*> (&strip.getOsc1Panel()), static_cast<juce::Component*> (&strip.getMixerPanel()),
                         static_cast<juce::Component*> (&strip.getVcaPanel()), static_cast<juce::Component*> (&strip.getFilterPanel()) })
    {
        // The extra 200 keeps the view short of its right end, so the Right press below always has
        // room to scroll.
        viewport.setViewPosition (juce::jmin (panel->getX(), strip.getWidth() - viewport.getViewWidth() - 200), 0);
        const auto background = backgroundPointOf (*panel, viewport.getScreenBounds());
        ASSERT_TRUE (background.has_value()) << panel->getName();
        // A knob is clicked first, so the background click must take the focus away from a control
        // that already held it.
        click (firstKnobOf (*panel)->getScreenBounds().getCentre());

        click (*background);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (focused == panel) << panel->getName() << ": the keys went to "
                                       << (focused != nullptr ? focused->getName() : juce::String ("nothing"));

        const auto values = sliderValuesOf (strip);
        const auto scrolled = viewport.getViewPositionX();
        // Both keys are sent before the pump, so any scroll either one posts has run by the
        // checks.
        for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey })
            peer->handleKeyPress (juce::KeyPress (key));
        testing_support::pumpMessagesUntil ([] { return false; }, 50);
        // No slider anywhere in the strip may have changed, not just this panel's own sliders.
        EXPECT_EQ (sliderValuesOf (strip), values) << panel->getName();
        EXPECT_EQ (viewport.getViewPositionX(), scrolled) << panel->getName();

        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey));
        testing_support::pumpMessagesUntil ([] { return false; }, 50);
        EXPECT_GT (viewport.getViewPositionX(), scrolled) << panel->getName();
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey));
        testing_support::pumpMessagesUntil ([] { return false; }, 50);
        EXPECT_EQ (viewport.getViewPositionX(), scrolled) << panel->getName();
        EXPECT_EQ (sliderValuesOf (strip), values) << panel->getName();
    }
}

TEST_F (EditorKeyboardTest, TheMacroViewShowsOnlyTheMacroPanelAtAnyWidthAndZoomKeepsAWidenedWidth)
{
    auto editor = showEditorInWindow();
    toMacroView (*editor);
    auto& strip = editor->getMainComponent();

    // Both the window and the editor are widened, since the editor is a child of `window` and does
    // not size it.
    window.setSize (1500, 650);
    editor->setSize (1500, 650);
    strip.createComponentSnapshot ({ 0, 0, 4, 4 });
    EXPECT_TRUE (strip.getMacroPanel().isVisible());
    for (auto* panel : { static_cast<juce::Component*> (&strip.getOsc1Panel()), static_cast<juce::Component*> (&strip.getOsc2Panel()),
                         static_cast<juce::Component*> (&strip.getOutputPanel()) })
        EXPECT_FALSE (panel->isShowing());

    // What the window shows right of the macro panel is the editor's own background.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // These three points all lie right of the 803-wide macro panel.
    for (int x : { 900, 1200, 1450 })
        EXPECT_EQ (image.getPixelAt (x, 300), juce::Colour (0xff222a32)) << x;

    // The zoom keeps the width the window was widened to, both ways.
    auto& zoom = editor->getToolBar().getZoomToggle();
    zoom.setToggleState (true, juce::sendNotification);
    // The zoom scales the height to 975 but keeps the widened width of 1500 instead of setting it
    // to 1200.
    EXPECT_EQ (editor->getWidth(), 1500);
    EXPECT_EQ (editor->getHeight(), 975);
    zoom.setToggleState (false, juce::sendNotification);
    EXPECT_EQ (editor->getWidth(), 1500);
    EXPECT_EQ (editor->getHeight(), 650);

    // Back in Deep Edit the macro panel and its timers rest.
    auto* question = askToSwitch (*editor);
    ASSERT_NE (question, nullptr);
    question->getDontSaveButton().triggerClick();
    ASSERT_TRUE (answered (*editor));
    strip.createComponentSnapshot ({ 0, 0, 4, 4 });
    EXPECT_FALSE (strip.getMacroPanel().isVisible());
    EXPECT_TRUE (strip.getOsc1Panel().isShowing());
    // Leaving the macro view stops the panel's meter and visualizer from running, not only hides
    // them.
    EXPECT_FALSE (strip.getMacroPanel().getLevelMeter().isTicking());
    EXPECT_FALSE (strip.getMacroPanel().getAnimatedVisualizer().isAnimating());
}
