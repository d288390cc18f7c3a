// A window's frames come at the display's refresh rate; a display that reports none (a virtual
// X server, some remote desktops) gets the rate of the common display, not more: the frames of
// an animated component wake the whole process each time.

#include "DisplayTestSupport.h"
#include "MessageLoop.h"

namespace
{
using WindowFramesTest = editor_test::OnScreen<>;

TEST_F (WindowFramesTest, ADisplayWithoutARefreshRateGetsAtMostSixtyFramesASecond)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display->verticalFrequencyHz.value_or (0.0) >= 1.0)
        GTEST_SKIP() << "the display reports its refresh rate";

    juce::Component window;
    window.setBounds (0, 0, 100, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    int frames = 0;
    const juce::VBlankAttachment attachment (&window, [&frames] { ++frames; });
    testing_support::pumpMessagesUntil ([&frames] { return frames > 0; }, 1000);

    // A load can only make frames late, never more frequent, so the bound holds on a busy machine.
    frames = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    testing_support::pumpMessagesUntil ([] { return false; }, 1000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    EXPECT_GT (frames, 0) << "the frames ran";
    EXPECT_LE (frames / seconds, 64.0) << frames << " frames in " << seconds << " s";
    window.removeFromDesktop();
}
} // namespace
