#pragma once

// The one place that decides whether an editor test can use the display.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace editor_test
{
/** Windows, the keyboard focus and painting on screen need a display; the CI runs under Xvfb. */
inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** The fixture of tests that open windows, take the keyboard focus or paint on screen, on top
    of the fixture `Base` they need besides: each is skipped where there is no display. */
template <typename Base = ::testing::Test>
class OnScreen : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display";
    }
};
} // namespace editor_test
