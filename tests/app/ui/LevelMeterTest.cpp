#include "levelComponent.h"

#include "MacroUiTestSupport.h"

#include <gtest/gtest.h>

using vemto::levelComponent;

namespace
{
class LevelMeterTest : public ::testing::Test
{
protected:
    LevelMeterTest() { meter.setSize (135, 33); }

    /** One timer tick followed by one paint, as the 25 ms timer drives the meter. */
    float tickAndPaint()
    {
        meter.timerCallback();
        return paintOnce();
    }

    float paintOnce()
    {
        juce::Graphics g (image);
        meter.paint (g);
        return meter.getBarLength();
    }

    vemto::DrovaSynthLiteAudioProcessor processor;
    levelComponent meter { processor };
    juce::Image image { juce::Image::ARGB, 135, 33, true };
};
} // namespace

TEST_F (LevelMeterTest, EasesFromSilenceTowardsANewLevelInFifths)
{
    macro_ui_test::setSteadyLevel (processor, 0.2f);   // 100 pixels

    // Tick 0 is a refresh: it starts from the previous reading (silence).
    EXPECT_FLOAT_EQ (paintOnce(), 0.0f);
    for (float expected : { 20.0f, 40.0f, 60.0f, 80.0f })
        EXPECT_FLOAT_EQ (tickAndPaint(), expected);

    // Tick 5 refreshes again, from the reading now complete.
    EXPECT_FLOAT_EQ (tickAndPaint(), 100.0f);
    EXPECT_FLOAT_EQ (meter.getPreviousLevel(), 100.0f);
}

TEST_F (LevelMeterTest, SteadyLevelSettlesToFivePixelsPerHundredthOfRms)
{
    macro_ui_test::setSteadyLevel (processor, 0.1f);
    paintOnce();
    for (int tick = 0; tick < 10; ++tick)
        tickAndPaint();

    EXPECT_FLOAT_EQ (meter.getBarLength(), 50.0f);

    // The bar is drawn that long, in the middle row, and the rest stays background.
    const auto background = juce::Colour (0xff242931);
    EXPECT_NE (image.getPixelAt (30, 16), background);
    EXPECT_EQ (image.getPixelAt (80, 16), background);
}

TEST_F (LevelMeterTest, EveryRefreshTogglesTheCaptureRequest)
{
    auto& scope = processor.getScopeCapture();
    ASSERT_FALSE (scope.isCaptureRequested());

    paintOnce();   // refresh at tick 0
    EXPECT_TRUE (scope.isCaptureRequested());

    for (int tick = 1; tick < 5; ++tick)
        tickAndPaint();
    EXPECT_TRUE (scope.isCaptureRequested()) << "paints between refreshes leave the request";

    tickAndPaint();   // refresh at tick 5 withdraws the pending request
    EXPECT_FALSE (scope.isCaptureRequested());
}

TEST_F (LevelMeterTest, ExtraPaintsBetweenRefreshesStayInsideTheTable)
{
    macro_ui_test::setSteadyLevel (processor, 0.2f);
    paintOnce();
    meter.timerCallback();

    // Nine paints after the refresh reach the table's last entry (1.8 x the change); more
    // paints before the next tick keep showing it.
    float length = 0.0f;
    for (int paint = 0; paint < 15; ++paint)
        length = paintOnce();
    EXPECT_FLOAT_EQ (length, 180.0f);
}
