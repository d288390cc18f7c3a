// The file chooser that the library's IMPORT and EXPORT open where the desktop offers none of
// its own: the window manager's close request (WM_DELETE_WINDOW, what a title bar's close box
// sends) closes it as its Cancel button does. The request is sent as a window manager sends
// it, through the X server.

#include "EditorTestSupport.h"
#include "XConnection.h"

namespace
{
/** Sends WM_DELETE_WINDOW to `window` over a connection of its own. False when that was not
    possible. */
bool sendCloseRequest (::Window window)
{
    const testing_support::XConnection x;
    const auto internAtom = x.function<Atom (*) (Display*, const char*, Bool)> ("XInternAtom");
    const auto sendEvent = x.function<Status (*) (Display*, ::Window, Bool, long, XEvent*)> ("XSendEvent");
    if (x.get() == nullptr || internAtom == nullptr || sendEvent == nullptr)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = internAtom (x.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) internAtom (x.get(), "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    const auto sent = sendEvent (x.get(), window, False, NoEventMask, &event) != 0;
    return x.sync() && sent;
}

juce::Component* findWindowNamed (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->getName() == name && window->isShowing())
            return window;
    return nullptr;
}

TEST (FileChooserCloseBox, TheWindowManagersCloseRequestCancelsJucesOwnChooser)
{
    if (! editor_test::hasDisplay())
        GTEST_SKIP() << "choosers need a display";

    for (const auto flags : { juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories })
    {
        juce::FileChooser chooser ("Close box test", juce::File::getSpecialLocation (juce::File::tempDirectory), "*", false);
        int calls = 0;
        juce::File result ("/not/chosen");
        chooser.launchAsync (flags, [&] (const juce::FileChooser& closed)
        {
            ++calls;
            result = closed.getResult();
        });

        juce::Component* window = nullptr;
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&]
        {
            window = findWindowNamed ("Close box test");
            return window != nullptr && window->getPeer() != nullptr;
        }, 3000));
        ASSERT_NE (dynamic_cast<juce::FileChooserDialogBox*> (window), nullptr);

        ASSERT_TRUE (sendCloseRequest ((::Window) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle()));
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return calls > 0; }, 3000)) << "the chooser stayed open";
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (result, juce::File()); // cancelled: nothing chosen
        EXPECT_EQ (findWindowNamed ("Close box test"), nullptr);
    }
}
} // namespace
