#include "DisplayTestSupport.h"
#include "levelComponent.h"

#include "MacroUiTestSupport.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

using vemto::levelComponent;

namespace
{
/** A meter that counts the paints it gets. */
struct CountingMeter : levelComponent
{
    using levelComponent::levelComponent;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        levelComponent::paint (g);
    }
    int paints = 0;
};

class LevelMeterTest : public ::testing::Test
{
protected:
    LevelMeterTest() { meter.setSize (135, 33); }

    /** One 25 ms timer tick; the bar length that the next paint draws. */
    float tick()
    {
        meter.tick();
        return meter.getBarLength();
    }

    vemto::DrovaSynthLiteAudioProcessor processor;
    CountingMeter meter { processor };
};
} // namespace

TEST_F (LevelMeterTest, EasesTowardsANewLevelInFifthsAndTrailsByOneRefresh)
{
    // Construction is tick 0, a refresh that read silence.
    EXPECT_FLOAT_EQ (meter.getBarLength(), 0.0f);
    macro_ui_test::setSteadyLevel (processor, 0.2f); // 100 pixels
    for (int t = 1; t < 5; ++t)
        EXPECT_FLOAT_EQ (tick(), 0.0f);

    // Tick 5 refreshes: the bar starts from the previous reading and moves a fifth per tick.
    for (float expected : { 0.0f, 20.0f, 40.0f, 60.0f, 80.0f, 100.0f })
        EXPECT_FLOAT_EQ (tick(), expected);
    EXPECT_FLOAT_EQ (meter.getPreviousLevel(), 100.0f);
}

TEST_F (LevelMeterTest, SteadyLevelSettlesToFivePixelsPerHundredthOfRmsAndIsDrawnThatLong)
{
    macro_ui_test::setSteadyLevel (processor, 0.1f);
    for (int t = 0; t < 10; ++t)
        tick();
    EXPECT_FLOAT_EQ (meter.getBarLength(), 50.0f);

    juce::Image image (juce::Image::ARGB, 135, 33, true);
    {
        juce::Graphics g (image);
        meter.paint (g);
    }
    const auto background = juce::Colour (0xff242931);
    EXPECT_NE (image.getPixelAt (30, 16), background);
    EXPECT_EQ (image.getPixelAt (80, 16), background);
}

TEST_F (LevelMeterTest, EveryRefreshTogglesTheCaptureRequest)
{
    auto& scope = processor.getScopeCapture();
    EXPECT_TRUE (scope.isCaptureRequested()) << "the refresh at tick 0";

    for (int t = 1; t < 5; ++t)
        tick();
    EXPECT_TRUE (scope.isCaptureRequested()) << "ticks between refreshes leave the request";

    tick(); // the refresh at tick 5 withdraws the pending request
    EXPECT_FALSE (scope.isCaptureRequested());
}

using LevelMeterOnScreenTest = editor_test::OnScreen<LevelMeterTest>;

TEST_F (LevelMeterOnScreenTest, RepaintsOnlyWhileTheBarMoves)
{
    EXPECT_FALSE (meter.isTicking()) << "not on screen";
    meter.addToDesktop (0);
    meter.setVisible (true);
    EXPECT_TRUE (meter.isTicking());
    testing_support::pumpMessagesUntil ([] { return false; }, 100);

    // Silence: the ticks run, nothing new is drawn.
    meter.paints = 0;
    testing_support::pumpMessagesUntil ([] { return false; }, 400);
    EXPECT_EQ (meter.paints, 0);
    EXPECT_GE (meter.getTickCount(), 10) << "the ticks ran";

    // A new level: the bar eases towards it, a paint per tick, then rests again.
    macro_ui_test::setSteadyLevel (processor, 0.2f);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return meter.paints >= 4; }, 2000));
    testing_support::pumpMessagesUntil ([&] { return meter.getBarLength() == 100.0f; }, 2000);
    testing_support::pumpMessagesUntil ([] { return false; }, 60);
    meter.paints = 0;
    testing_support::pumpMessagesUntil ([] { return false; }, 400);
    EXPECT_EQ (meter.paints, 0) << "a steady level is not drawn again";

    // Hidden: no ticks at all.
    meter.setVisible (false);
    EXPECT_FALSE (meter.isTicking());
    const auto ticks = meter.getTickCount();
    testing_support::pumpMessagesUntil ([] { return false; }, 100);
    EXPECT_EQ (meter.getTickCount(), ticks);
    meter.removeFromDesktop();
}
