/*
 * Tests for StandaloneFilterWindow, each built over a fresh settings file from TemporarySettings
 * with the test hooks. The window reads its saved place from the "windowX" and "windowY" keys when
 * it is built and writes its place back when it is destroyed, so the settings object must outlive
 * the window. The tests check the first-start layout, opacity, how saved places are restored or
 * brought back onto the display, following the editor's size, opening the settings dialog from the
 * gear, and which keys a first run writes. Tests that wait on asynchronous work pump the message
 * loop with pumpMessagesUntil.
 */
#include "HostTestSupport.h"
#include "MainContentComponent.h"
#include "MessageLoop.h"
#include "StandaloneFilterApp.h"

#include <gtest/gtest.h>

namespace
{
using host_test::TemporarySettings;
using testing_support::pumpMessagesUntil;
using vemto::StandaloneFilterWindow;

// Builds a window over the caller's settings and shows it; the caller keeps ownership of the
// settings, which the window writes to again when it is destroyed.
std::unique_ptr<StandaloneFilterWindow> openWindow (juce::PropertySet* settings)
{
    auto window = std::make_unique<StandaloneFilterWindow> ("Vemtosynth", juce::Colours::darkgrey, settings, false,
                                                            host_test::testHooks());
    window->setVisible (true);
    return window;
}

juce::Rectangle<int> mainUserArea()
{
    // The primary display's user area, which excludes the platform's task bars and docks; the
    // tests measure centring and containment against it.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

StandaloneFilterWindow::MainContentComponent& contentOf (StandaloneFilterWindow& window)
{
    // Precondition: the window's content component is a MainContentComponent, because the cast
    // result is dereferenced directly.
    return *dynamic_cast<StandaloneFilterWindow::MainContentComponent*> (window.getContentComponent());
}

TEST (StandaloneFilterWindow, FirstStartIsCentredWithoutTitleAndWithGearAndTitleBarButtons)
{
    TemporarySettings files;
    auto settings = files.open();
    auto window = openWindow (settings.get());

    // The title bar shows no text, even though "Vemtosynth" is passed to the constructor.
    EXPECT_EQ (window->getName(), "");
    // A tolerance of one pixel allows for a centre that falls on a half pixel when the difference
    // in width or height is odd.
    EXPECT_LE (std::abs (window->getBounds().getCentreX() - mainUserArea().getCentreX()), 1);
    EXPECT_LE (std::abs (window->getBounds().getCentreY() - mainUserArea().getCentreY()), 1);

    auto& gear = window->getOptionsButton();
    // The gear is a child of the window itself, not of the content component, so it is laid out
    // with the title bar buttons.
    EXPECT_EQ (gear.getParentComponent(), window.get()) << "the gear sits in the title bar";
    EXPECT_EQ (gear.getBounds(), juce::Rectangle<int> (73, 7, 14, 14));
    EXPECT_TRUE (gear.isVisible());
    EXPECT_EQ (gear.getName(), "");
    EXPECT_EQ (gear.getNormalImage().getWidth(), 56);

    // ASSERT rather than EXPECT, because the lines below dereference both buttons.
    ASSERT_NE (window->getCloseButton(), nullptr);
    ASSERT_NE (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);
    // The close button is right of minimise, and minimise is in the right half, so both sit at the
    // right end of the title bar.
    EXPECT_GT (window->getCloseButton()->getX(), window->getMinimiseButton()->getX());
    EXPECT_GT (window->getMinimiseButton()->getX(), window->getWidth() / 2);

    // The content holds the processor's editor and no notice (this processor cannot feed back).
    auto& content = contentOf (*window);
    ASSERT_NE (content.getEditor(), nullptr);
    EXPECT_FALSE (content.isShowingNotification());
    // With no notice shown, the content is exactly as wide as the editor.
    EXPECT_EQ (content.getBounds().getWidth(), content.getEditor()->getWidth());
}

TEST (StandaloneFilterWindow, BackgroundIsOpaqueWhereThePlatformCannotShowTransparency)
{
    TemporarySettings files;
    auto settings = files.open();
    auto window = openWindow (settings.get());

    const auto background = window->findColour (juce::ResizableWindow::backgroundColourId);

    // The expected result depends on the platform: transparency is used only where the desktop can
    // show it, and an opaque colour is used elsewhere.
    if (juce::Desktop::canUseSemiTransparentWindows())
    {
        EXPECT_FALSE (window->isOpaque());
        EXPECT_EQ (background, juce::Colour (0x00ffffff));
    }
    else
    {
        EXPECT_TRUE (window->isOpaque());
        EXPECT_TRUE (background.isOpaque());
    }
}

// The saved coordinates are held as text, so non-numeric settings such as "left" can also be
// written to the file.
struct SavedPosition
{
    juce::String x, y;
    bool expectCentred;
};

class StandaloneFilterWindowPosition : public ::testing::TestWithParam<SavedPosition>
{
};

TEST_P (StandaloneFilterWindowPosition, IsRestoredFromSettingsAndSavedOnClose)
{
    TemporarySettings files;
    auto settings = files.open();
    // The place is written before the window is built, because the window reads it only on
    // construction.
    settings->setValue ("windowX", GetParam().x);
    settings->setValue ("windowY", GetParam().y);

    auto window = openWindow (settings.get());
    const auto position = window->getPosition();

    // getIntValue turns text that is not a number into 0, so the "left"/"top" case expects the
    // window at (0, 0).
    const auto saved = juce::Point<int> (GetParam().x.getIntValue(), GetParam().y.getIntValue());
    // Only the horizontal centre is compared, which is enough to tell a centred window from one at
    // its saved place.
    const auto centred = std::abs (window->getBounds().getCentreX() - mainUserArea().getCentreX()) <= 1;
    EXPECT_EQ (centred, GetParam().expectCentred);
    if (! GetParam().expectCentred)
    {
        EXPECT_EQ (position, saved);
    }

    // Destroying the window writes its position into the settings that are still alive here.
    window = nullptr;
    EXPECT_EQ (settings->getIntValue ("windowX"), position.x);
    EXPECT_EQ (settings->getIntValue ("windowY"), position.y);
}

// While a window manager takes the new window in and places it, the window can hear of a place
// it never showed at (the frame's first corner): a quit then saves the place it was put at.
// Once settled, the place saved is where the window is, however it was moved there.
TEST (StandaloneFilterWindow, SavesWhereItIsOnceSettledAndThePlaceItWasPutAtBefore)
{
    // The loop runs the same moves twice: once straight after showing the window, and once after
    // the window has settled.
    for (const auto settled : { false, true })
    {
        TemporarySettings files;
        auto settings = files.open();
        settings->setValue ("windowX", 200);
        settings->setValue ("windowY", 150);

        auto window = openWindow (settings.get());
        ASSERT_EQ (window->getPosition(), juce::Point<int> (200, 150));

        // The predicate never holds, so the loop runs for the full 700 ms, which gives the window
        // manager time to place the window.
        if (settled)
            pumpMessagesUntil ([] { return false; }, 700);

        window->setTopLeftPosition (0, 0);
        window = nullptr;
        // Just shown, the move to (0, 0) is not saved and the place the window was put at (200,
        // 150) is kept; once settled, (0, 0) is saved.
        const auto expected = settled ? juce::Point<int> (0, 0) : juce::Point<int> (200, 150);
        EXPECT_EQ (juce::Point<int> (settings->getIntValue ("windowX"), settings->getIntValue ("windowY")), expected)
            << (settled ? "settled" : "just shown");
    }
}

// Saved places off every edge come back with the start of the title bar (the close, minimise
// and gear buttons) and as much of the window as fits on the display.
TEST (StandaloneFilterWindow, ASavedPlaceMostlyOffTheDisplayComesBackOnIt)
{
    const auto area = mainUserArea();

    // The four saved places are near the bottom right corner, 790 pixels left of the display, 670
    // above its top, and 5 above its bottom edge.
    for (const auto saved : { juce::Point<int> (area.getRight() - 20, area.getBottom() - 30),
                              juce::Point<int> (area.getX() - 790, 300), juce::Point<int> (300, area.getY() - 670),
                              juce::Point<int> (300, area.getBottom() - 5) })
    {
        TemporarySettings files;
        auto settings = files.open();
        settings->setValue ("windowX", saved.x);
        settings->setValue ("windowY", saved.y);

        auto window = openWindow (settings.get());
        // The whole window must lie within the user area, not just its title bar.
        EXPECT_TRUE (area.contains (window->getBounds())) << saved.toString() << " came back at " << window->getBounds().toString();
    }
}

// A place on the display is kept, while a negative coordinate or a place far off every display
// gives the first-start centring; non-numeric text reads as (0, 0), which lies on the display and
// is kept.
INSTANTIATE_TEST_SUITE_P (Saved, StandaloneFilterWindowPosition,
                          ::testing::Values (SavedPosition { "200", "150", false },
                                             SavedPosition { "-100", "150", true },
                                             SavedPosition { "200", "-100", true },
                                             SavedPosition { "100000", "-80000", true },
                                             SavedPosition { "left", "top", false }));

TEST (StandaloneFilterWindow, FollowsTheEditorSize)
{
    TemporarySettings files;
    auto settings = files.open();
    auto window = openWindow (settings.get());
    auto& content = contentOf (*window);
    auto* editor = content.getEditor();

    // The editor grows by 50 by 20, and the content and window must follow it without an explicit
    // resize.
    editor->setSize (editor->getWidth() + 50, editor->getHeight() + 20);
    EXPECT_EQ (content.getWidth(), editor->getWidth());
    EXPECT_EQ (content.getHeight(), editor->getHeight());
    // The window is the editor's size plus the content border on each side.
    const auto border = window->getContentComponentBorder();
    EXPECT_EQ (window->getWidth(), editor->getWidth() + border.getLeftAndRight());
    EXPECT_EQ (window->getHeight(), editor->getHeight() + border.getTopAndBottom());

    // A zoomed editor takes more room on screen than its own bounds say.
    editor->setTransform (juce::AffineTransform::scale (1.5f));
    EXPECT_EQ (content.getWidth(), juce::roundToInt (editor->getWidth() * 1.5f));
}

TEST (StandaloneFilterWindow, GearOpensTheSettingsDialog)
{
    TemporarySettings files;
    auto settings = files.open();
    auto window = openWindow (settings.get());

    // Clicking posts the dialog asynchronously, so the test pumps messages until it appears as a
    // modal component.
    window->getOptionsButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; }));
    auto* dialog = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    EXPECT_EQ (dialog->getName(), "Audio/MIDI Settings");

    // The dialog is closed and the test waits for it to go, so no modal component is left over for
    // later tests.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST (StandaloneFilterWindow, FirstRunWithTheApplicationsSettingsFileWritesEveryKey)
{
    // The application's settings file sits under the user's application-data folder, is stored as
    // XML, and is saved 3000 ms after a change.
    const auto options = vemto::StandaloneFilterApp::getSettingsOptions();
    EXPECT_EQ (options.getDefaultFile(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vemtosynth/Vemtosynth.settings"));
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);

    TemporarySettings files;
    auto settings = files.open();
    {
        auto window = openWindow (settings.get());
        // The block ends by destroying the window, which adds windowX and windowY after the plugin
        // state is written.
        window->getPluginHolder()->savePluginState(); // as the close button does
    }
    // Flushes now instead of waiting for the 3000 ms save delay.
    ASSERT_TRUE (settings->saveIfNeeded());

    // The raw file is parsed to confirm that it is XML and not the binary format.
    const auto xml = juce::parseXML (files.getFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    const auto reread = files.open();
    for (const auto* key : { "audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY" })
        EXPECT_TRUE (reread->containsKey (key)) << key;
    // "0." is the size-point-base64 text of an empty memory block: a processor with no state yet.
    EXPECT_EQ (reread->getValue ("filterState"), "0.");
    // The input is muted by default, stored as "1".
    EXPECT_EQ (reread->getValue ("shouldMuteInput"), "1");
}

} // namespace
