/*
 * Tests the tool bar on a processor from the shared editor fixture. They check where its five
 * controls sit for a given bar size, the controls' names and padlock pictures, how the mono toggle
 * tracks the processor's bass-mode flag, and the load and save dialogs it opens. Each test builds
 * its own bar. The on-screen tests place the bar inside a plain desktop component so dialogs have
 * an owner to centre on. The fixture's destructor cancels any dialog left open and resets the
 * default look-and-feel.
 */
#include "DrovaToolBarComponent.h"

#include "EditorTestSupport.h"
#include "LookAndFeelTestSupport.h"
#include "DialogWindows.h"
#include "ShowingWatcher.h"

using vemto::DrovaToolBarComponent;

namespace
{
// Adds a click-counting listener to the editor fixture's processor, scratch library and
// look-and-feel.
class ToolBarTest : public editor_test::EditorFixture
{
protected:
    /** Counts the clicks a button sends. */
    struct ClickCounter : juce::Button::Listener
    {
        // A counter is declared after the bar, so it is destroyed first. Tests must remove it from
        // the button before then, or the button keeps a dangling listener.
        void buttonClicked (juce::Button*) override { ++clicks; }
        int clicks = 0;
    };
};

// Expected bounds of every control for one bar size.
struct BarLayout
{
    int width, height;
    juce::Rectangle<int> load, save, mono, editorView, zoom;
};

TEST_F (ToolBarTest, HangsItsControlsFromTheRightEdge)
{
    // Checking the numbers: at width 800 the save button ends at 733 + 54 = 787, 13 px from the
    // right edge. Going from 800 to 1000 at the same height adds 200 to every x. Height 60 makes
    // each size about 1.5 times its height-40 value, e.g. 28 to 42 and 54 to 81.
    const BarLayout cases[] {
        { 800, 40, { 663, 5, 59, 28 }, { 733, 5, 54, 28 }, { 602, 5, 50, 28 }, { 522, 5, 28, 28 }, { 562, 5, 28, 28 } },
        { 1200, 60, { 994, 7, 88, 42 }, { 1099, 7, 81, 42 }, { 903, 7, 75, 42 }, { 783, 7, 42, 42 }, { 843, 7, 42, 42 } },
        // A wider editor moves every control right by the extra width.
        { 1000, 40, { 863, 5, 59, 28 }, { 933, 5, 54, 28 }, { 802, 5, 50, 28 }, { 722, 5, 28, 28 }, { 762, 5, 28, 28 } },
    };

    // One bar is reused, so each setSize relays out controls that already have bounds.
    DrovaToolBarComponent bar (&processor);
    for (const auto& c : cases)
    {
        // Labels any failure below with the size being tried.
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        bar.setSize (c.width, c.height);
        EXPECT_EQ (bar.getLoadButton().getBounds(), c.load);
        EXPECT_EQ (bar.getSaveButton().getBounds(), c.save);
        EXPECT_EQ (bar.getMonoToggle().getBounds(), c.mono);
        EXPECT_EQ (bar.getEditorViewButton().getBounds(), c.editorView);
        EXPECT_EQ (bar.getZoomToggle().getBounds(), c.zoom);
    }
}

TEST_F (ToolBarTest, BuildsItsControlsWithTheirNamesAndShowsTheViewSwitch)
{
    DrovaToolBarComponent bar (&processor);

    EXPECT_EQ (bar.getName(), "toolbar");
    // The view-change request is set as soon as the bar is constructed.
    EXPECT_TRUE (bar.viewChangeRequested);
    EXPECT_EQ (bar.getLoadButton().getName(), "LOAD");
    // Load and save carry pictures and no text, so their component names are what identify them.
    EXPECT_EQ (bar.getLoadButton().getButtonText(), "");
    EXPECT_EQ (bar.getSaveButton().getName(), "SAVE");
    EXPECT_EQ (bar.getSaveButton().getButtonText(), "");
    EXPECT_EQ (bar.getMonoToggle().getButtonText(), "MONO");
    EXPECT_EQ (bar.getZoomToggle().getButtonText(), "1.5x");
    EXPECT_EQ (bar.getEditorViewButton().getName(), "editorView");
    EXPECT_EQ (bar.getEditorViewButton().getParentComponent(), &bar);
    EXPECT_TRUE (bar.getEditorViewButton().isVisible());
    EXPECT_NE (bar.getEditorViewButton().getNormalImage(), nullptr);
    EXPECT_NE (bar.getEditorViewButton().getDownImage(), nullptr);

    // The padlock pictures: a filled disc of their colour with white inside.
    for (auto* picture : { bar.getEditorViewButton().getNormalImage(), bar.getEditorViewButton().getDownImage() })
    {
        // Draws the drawable stretched into a transparent 48 x 48 image.
        const auto image = vemto::testing::render (48, 48, [picture] (juce::Graphics& g) {
            picture->drawWithin (g, { 0.0f, 0.0f, 48.0f, 48.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
        });
        // Writes a PNG only when VEMTO_SNAPSHOT_DIR is set.
        vemto::testing::saveSnapshotIfAsked (image, picture == bar.getEditorViewButton().getNormalImage() ? "editorViewNormal" : "editorViewDown");
        // Pixel (24, 4) lies in the disc near its top and tells normal from down by colour. Pixel
        // (18, 26) lies in the white padlock.
        EXPECT_EQ (image.getPixelAt (24, 4), picture == bar.getEditorViewButton().getNormalImage() ? juce::Colour (0xff3a4651) : juce::Colour (0xff20252b));
        EXPECT_EQ (image.getPixelAt (18, 26), juce::Colours::white);
    }

    // A failed cast gives null. ASSERT ends the test before the pointers are dereferenced.
    auto* load = dynamic_cast<juce::ImageButton*> (&bar.getLoadButton());
    auto* save = dynamic_cast<juce::ImageButton*> (&bar.getSaveButton());
    ASSERT_NE (load, nullptr);
    ASSERT_NE (save, nullptr);
    // The two pictures are square but differ by one pixel: 56 and 57.
    EXPECT_EQ (load->getNormalImage().getBounds(), juce::Rectangle<int> (0, 0, 56, 56));
    EXPECT_EQ (save->getNormalImage().getBounds(), juce::Rectangle<int> (0, 0, 57, 57));
}

TEST_F (ToolBarTest, ZoomStartsOffWithoutClicks)
{
    DrovaToolBarComponent bar (&processor);
    ClickCounter counter;
    bar.getZoomToggle().addListener (&counter);

    // The condition is never true, so this pumps for the full 200 ms. Anything the construction
    // posted is delivered before the counts are checked.
    testing_support::pumpMessagesUntil ([] { return false; }, 200);
    EXPECT_EQ (counter.clicks, 0);
    EXPECT_FALSE (bar.getZoomToggle().getToggleState());
    bar.getZoomToggle().removeListener (&counter);
}

TEST_F (ToolBarTest, MonoFollowsTheToggleAndTheToggleFollowsTheFlagAtEachPaint)
{
    DrovaToolBarComponent bar (&processor);
    bar.setSize (800, 40);

    bar.getMonoToggle().triggerClick();
    // triggerClick only posts the click, so the toggle changes once messages are pumped.
    testing_support::pumpMessagesUntil ([&] { return bar.getMonoToggle().getToggleState(); });
    EXPECT_TRUE (processor.getEngine().isBassMode());
    EXPECT_TRUE (processor.bassModeShown);

    // The flag changed elsewhere (a preset loaded in bass mode, then a Lead one).
    processor.setBassMode (false);
    // The toggle reads the processor's flag only when the bar paints, and createComponentSnapshot
    // is such a paint.
    EXPECT_TRUE (bar.getMonoToggle().getToggleState()) << "until the bar paints";
    bar.createComponentSnapshot (bar.getLocalBounds());
    EXPECT_FALSE (bar.getMonoToggle().getToggleState());

    // Setting bassModeShown directly, without setBassMode, is enough for the next paint to turn
    // the toggle back on.
    processor.bassModeShown = true;
    bar.createComponentSnapshot (bar.getLocalBounds());
    EXPECT_TRUE (bar.getMonoToggle().getToggleState());
    // The engine still reports the bass mode that the earlier click set, after setBassMode(false)
    // and both paints.
    EXPECT_TRUE (processor.getEngine().isBassMode()) << "the toggle's click puts the engine in bass mode";
}

using ToolBarOnScreenTest = editor_test::OnScreen<ToolBarTest>;

TEST_F (ToolBarOnScreenTest, LoadAndSaveOpenOneDialogEachCentredOnTheEditorAndEscapeClosesThem)
{
    juce::Component editor;
    editor.setBounds (100, 80, 800, 650);
    DrovaToolBarComponent bar (&processor);
    editor.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 800, 40);
    // On the desktop the editor has screen bounds, so the dialog's centre can be compared with it.
    editor.addToDesktop (0);
    editor.setVisible (true);

    struct Case { juce::Button& button; juce::String title, contentName; int width, height; };
    const Case cases[] {
        { bar.getLoadButton(), "LOAD PRESET", "loadWindow", 350, 336 },
        { bar.getSaveButton(), "SAVE PRESET", "saveWindow", 350, 260 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.contentName);
        // Counting relative to before makes the check independent of modal components opened
        // elsewhere.
        const auto modalBefore = juce::ModalComponentManager::getInstance()->getNumModalComponents();
        c.button.triggerClick();
        // The click is posted, and the dialog appears only once messages are delivered.
        testing_support::pumpMessagesUntil ([&] { return bar.getCurrentDialog() != nullptr; });

        auto* dialog = bar.getCurrentDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), modalBefore + 1);
        EXPECT_TRUE (dialog->isCurrentlyModal());
        EXPECT_EQ (dialog->getName(), c.title);
        EXPECT_EQ (dialog->getContentComponent()->getName(), c.contentName);
        EXPECT_FALSE (dialog->getContentComponent()->isOpaque());
        EXPECT_EQ (dialog->getWidth(), c.width);
        EXPECT_EQ (dialog->getHeight(), c.height);
        // The editor at (100, 80), 800 x 650, is centred on (500, 405). The 350 x 336 load dialog
        // therefore starts at (325, 237), and the 260-high save dialog at (325, 275).
        EXPECT_EQ (dialog->getScreenBounds().getCentre(), editor.getScreenBounds().getCentre());

        // The cast reaches keyPressed through the Component base. Escape dismisses the dialog, and
        // the bar's current dialog becomes null once it is gone.
        static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return bar.getCurrentDialog() == nullptr; }));
    }

    // Takes the editor off the desktop before it is destroyed with the bar still inside it.
    editor.removeFromDesktop();
}

// Runs launchDialog once with each focus mode.
TEST_F (ToolBarOnScreenTest, ADialogWindowIsFirstShownAtItsFinalSizeAndPlace)
{
    // A window manager may keep the size a window had when it was first shown, so the window
    // must already have its final bounds then.
    juce::Component editor;
    editor.setBounds (100, 80, 800, 650);
    editor.addToDesktop (0);
    editor.setVisible (true);

    for (auto focus : { vemto::dialogWindows::DialogFocus::window, vemto::dialogWindows::DialogFocus::firstControl })
    {
        // A new probe for each mode. The dialog does not own it (setNonOwned), so the unique_ptr
        // frees it after the dialog is deleted.
        auto probe = std::make_unique<juce::Component>();
        probe->setSize (400, 300);
        juce::Rectangle<int> firstShownAt;
        // Records the top-level window's screen bounds on the probe's first showing only. The
        // isEmpty test ignores later calls.
        vemto::ShowingWatcher watcher (*probe, [&] {
            if (firstShownAt.isEmpty() && probe->isShowing())
                firstShownAt = probe->getTopLevelComponent()->getScreenBounds();
        });

        juce::DialogWindow::LaunchOptions options;
        options.content.setNonOwned (probe.get());
        options.useNativeTitleBar = false;
        // The SafePointer turns null if the dialog deletes itself.
        juce::Component::SafePointer<juce::DialogWindow> dialog (vemto::dialogWindows::launchDialog (options, &editor, 350, 260, focus));
        ASSERT_NE (dialog.getComponent(), nullptr);

        // A 350 x 260 box centred on (500, 405), i.e. (325, 275, 350, 260).
        const auto expected = juce::Rectangle<int> (350, 260).withCentre (editor.getScreenBounds().getCentre());
        EXPECT_EQ (firstShownAt, expected);
        EXPECT_EQ (dialog->getScreenBounds(), expected);
        EXPECT_EQ (probe->getBounds(), dialog->getContentComponentBorder().subtractedFrom (dialog->getLocalBounds()))
            << "the content fills the window less its title bar and border";
        EXPECT_TRUE (dialog->isCurrentlyModal());
        // The explicit delete is needed because nothing else deletes the dialog in this test. It
        // must come before the probe is freed at the end of the iteration.
        delete dialog.getComponent();
    }

    editor.removeFromDesktop();
}

TEST_F (ToolBarOnScreenTest, ClosesItsOpenDialogsWhenItGoes)
{
    juce::Component::SafePointer<juce::DialogWindow> load, save;
    {
        DrovaToolBarComponent bar (&processor);
        // Called directly, without a click, the dialog exists at once. Both dialogs stay open
        // together, and getCurrentDialog returns the latest.
        bar.showLoadWindow();
        load = bar.getCurrentDialog();
        bar.showSaveWindow();
        save = bar.getCurrentDialog();
        ASSERT_NE (load.getComponent(), nullptr);
        ASSERT_NE (save.getComponent(), nullptr);
    }
    // Both pointers being null shows the bar's destructor deleted both dialogs.
    EXPECT_EQ (load.getComponent(), nullptr);
    EXPECT_EQ (save.getComponent(), nullptr);
}

TEST_F (ToolBarTest, PaintsTheTitleOnTheBarColour)
{
    DrovaToolBarComponent bar (&processor);
    bar.setSize (800, 40);
    const auto image = vemto::testing::snapshot (bar);
    vemto::testing::saveSnapshotIfAsked (image, "toolbar");

    // The centre shows the bar's fill, and x = 1 shows the outline. White anywhere in the left
    // half is taken as the title text.
    EXPECT_EQ (image.getPixelAt (400, 20), juce::Colour (0xff2b353e));
    EXPECT_EQ (image.getPixelAt (1, 20), juce::Colour (0xff1e252c)) << "the outline";
    EXPECT_TRUE (vemto::testing::containsColour (image.getClippedImage ({ 0, 0, 400, 40 }), juce::Colours::white));
}
} // namespace
