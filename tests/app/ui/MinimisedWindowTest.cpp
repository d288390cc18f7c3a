// A window nobody can see draws nothing. A window manager minimises a window by unmapping it and
// marking it iconic, which is no change of the window's place, size or visibility flag; the
// macro panel's animation and level meter, and the window's frame timer under them, must still
// stop, and start again when the window is restored. Under a window manager (the CTest entry
// ui_minimised_openbox runs this under openbox) the test minimises the window as a user does;
// without one, nobody could, so it unmaps the window from another client as a window manager
// would. Frames are counted, not timed, so a loaded machine only makes the waits longer.

#include "DisplayTestSupport.h"
#include "EditorTestSupport.h"
#include "MacroComponent.h"
#include "MessageLoop.h"
#include "ProcessDescriptors.h"
#include "XConnection.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

using testing_support::timerFdNumbers;

namespace
{
/** Whether the timer descriptor `fd` is armed to fire again and again. */
bool isArmedRepeatedly (int fd)
{
    std::ifstream info ("/proc/self/fdinfo/" + std::to_string (fd));
    for (std::string line; std::getline (info, line);)
    {
        long seconds = 0, nanoseconds = 0;
        if (std::sscanf (line.c_str(), "it_interval: (%ld, %ld)", &seconds, &nanoseconds) == 2)
            return seconds != 0 || nanoseconds != 0;
    }
    return false;
}

/** A window manager says it runs by a window named in this property of the root window. */
bool windowManagerRuns (const testing_support::XConnection& x)
{
    const auto internAtom = x.function<Atom (*) (Display*, const char*, Bool)> ("XInternAtom");
    const auto getProperty = x.function<int (*) (Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                                 unsigned long*, unsigned long*, unsigned char**)> ("XGetWindowProperty");
    const auto freeData = x.function<int (*) (void*)> ("XFree");
    const auto rootWindow = x.function<Window (*) (Display*, int)> ("XRootWindow");
    if (x.get() == nullptr || internAtom == nullptr || getProperty == nullptr || freeData == nullptr || rootWindow == nullptr)
        return false;

    const auto check = internAtom (x.get(), "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long items = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    const auto found = getProperty (x.get(), rootWindow (x.get(), 0), check, 0, 1, False, XA_WINDOW,
                                    &type, &format, &items, &bytesAfter, &data) == Success
                       && type == XA_WINDOW && items == 1;
    if (data != nullptr)
        freeData (data);
    return found;
}

class MinimisedWindowTest : public editor_test::OnScreen<editor_test::EditorFixture>
{
protected:
    void TearDown() override
    {
        if (window != nullptr)
            window->removeFromDesktop();
        OnScreen::TearDown();
    }

    /** The macro panel in a window of its own on the desktop; the window's frame timer. */
    int showPanel()
    {
        panel = std::make_unique<vemto::MacroComponent> (processor.getParameterTree(), processor);
        window = std::make_unique<juce::Component>();
        window->setBounds (100, 100, 500, 650);
        panel->setBounds (window->getLocalBounds());
        window->addAndMakeVisible (*panel);

        const auto timersBefore = timerFdNumbers();
        window->addToDesktop (0);
        window->setVisible (true);
        for (auto fd : timerFdNumbers())
            if (timersBefore.count (fd) == 0)
                return fd;
        return -1;
    }

    /** Pumps messages until the animation has drawn `frames` more frames. */
    bool animates (int frames)
    {
        const auto start = visualiser().getFrameCounter();
        const auto ticks = panel->getLevelMeter().getTickCount();
        return testing_support::pumpMessagesUntil ([&]
        {
            return visualiser().getFrameCounter() - start >= frames
                   && panel->getLevelMeter().getTickCount() - ticks >= frames;
        }, 15000);
    }

    bool isStopped() { return ! visualiser().isAnimating() && ! panel->getLevelMeter().isTicking(); }

    vemto::Visualizer2& visualiser() { return panel->getAnimatedVisualizer(); }

    testing_support::XConnection x;
    std::unique_ptr<vemto::MacroComponent> panel;
    std::unique_ptr<juce::Component> window;
};

TEST_F (MinimisedWindowTest, TheMacroPanelStopsAnimatingWhileItsWindowIsMinimisedAndAnimatesAgainWhenRestored)
{
    const auto iconify = x.function<Status (*) (Display*, Window, int)> ("XIconifyWindow");
    const auto unmap = x.function<int (*) (Display*, Window)> ("XUnmapWindow");
    const auto map = x.function<int (*) (Display*, Window)> ("XMapWindow");
    ASSERT_TRUE (x.get() != nullptr && iconify != nullptr && unmap != nullptr && map != nullptr);
    const auto byWindowManager = windowManagerRuns (x);

    const auto frameTimer = showPanel();
    ASSERT_GE (frameTimer, 0) << "the window's frame timer is no timer descriptor";
    const auto xWindow = (Window) (juce::pointer_sized_uint) window->getWindowHandle();

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round) + (byWindowManager ? ", minimised" : ", unmapped"));
        ASSERT_TRUE (animates (5)) << "the macro panel does not animate on screen";

        if (byWindowManager)
            iconify (x.get(), xWindow, 0);
        else
            unmap (x.get(), xWindow);
        x.sync();

        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return isStopped(); }, 15000))
            << "the animation still runs in a minimised window";
        EXPECT_FALSE (window->isShowing());
        EXPECT_FALSE (isArmedRepeatedly (frameTimer)) << "the minimised window still asks for frames";

        // No frame at all meanwhile, however long it stays minimised.
        const auto frames = visualiser().getFrameCounter();
        const auto ticks = panel->getLevelMeter().getTickCount();
        testing_support::pumpMessagesUntil ([] { return false; }, 500);
        EXPECT_EQ (visualiser().getFrameCounter(), frames);
        EXPECT_EQ (panel->getLevelMeter().getTickCount(), ticks);

        // A client restores an iconified window by mapping it.
        map (x.get(), xWindow);
        x.sync();
        EXPECT_TRUE (animates (5)) << "the restored window does not animate again";
        EXPECT_TRUE (window->isShowing());
    }
}
} // namespace
