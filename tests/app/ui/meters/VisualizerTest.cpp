/*
 * Tests the two level visualisers that draw from the synth processor: the animated ellipse
 * visualiser (Visualizer2) and the scope-image visualiser (Visualizer). The geometry tests call
 * Visualizer2's static ellipseBounds directly with a width, ellipse index, frame and level. The
 * fixture tests build a processor and its parameter tree, feed it a steady level or one block
 * through the macro_ui_test helpers, then step the visualiser by hand with advanceFrame or
 * timerCallback and read back its counters, eased levels and pixels. Along the way they check how
 * each refresh sets or withdraws the processor's capture request. The on-screen tests pump the
 * message loop to show that frames run only while the visualiser and its parent are showing.
 */
#include "DisplayTestSupport.h"
#include "Visualizer.h"
#include "Visualizer2.h"

#include "MacroUiTestSupport.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

using vemto::Visualizer;
using vemto::Visualizer2;

namespace
{
// Each test gets a fresh processor. Members are initialised in declaration order, so processor
// exists before state binds to its parameter tree; swapping the two lines would bind a reference
// into an unconstructed object.
class VisualizerTest : public ::testing::Test
{
protected:
    vemto::DrovaSynthLiteAudioProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.getParameterTree();
};

/** The radius that ellipseBounds used, recovered from the two diameters' distance to W / 2. */
double radiusOf (const juce::Rectangle<float>& bounds, int width)
{
    // Treats width and height as W / 2 plus the two parts of a radius vector. Example: W = 381
    // gives half = 190.5, and bounds of 200.5 x 190.5 give a radius of hypot (10, 0) = 10.
    const auto half = width / 2.0;
    return std::hypot (bounds.getWidth() - half, bounds.getHeight() - half);
}
} // namespace

//==============================================================================================
// Animated level visualiser

TEST (Visualizer2Geometry, InSilenceEllipsesStayAboutHalfTheWidthAndCentred)
{
    const int width = 381;
    // Integer division first: 381 / 4 = 95, so the limit is (95 + 1) / 4 = 24 pixels. The 1.0e-3
    // added below only absorbs float error.
    const double maxRadius = (width / 4 + 1) / 4.0;

    // Every seventh frame up to 294 samples the animation across many frames without checking all
    // 300, and every ellipse index is checked at each.
    for (int frame = 0; frame < 300; frame += 7)
        for (int i = 0; i < Visualizer2::numEllipses; ++i)
        {
            const auto bounds = Visualizer2::ellipseBounds (width, i, frame, 0.0f);
            EXPECT_LE (radiusOf (bounds, width), maxRadius + 1.0e-3);
            // Centred means the centre sits at W / 2 = 190.5 on both axes, whatever the radius.
            EXPECT_NEAR (bounds.getCentreX(), width / 2.0, 1.0e-3);
            EXPECT_NEAR (bounds.getCentreY(), width / 2.0, 1.0e-3);
        }

    // ... and they move with the frame counter.
    EXPECT_NE (Visualizer2::ellipseBounds (width, 3, 0, 0.0f), Visualizer2::ellipseBounds (width, 3, 10, 0.0f));
}

// The size of the change in (width, height) between level 0 and level 50 must be 12.5 pixels, a
// quarter of the reading, for each ellipse at each tested frame.
TEST (Visualizer2Geometry, LevelReadingOfFiftyAddsTwelveAndAHalfPixelsToTheRadius)
{
    const int width = 381;
    for (int frame : { 0, 5, 61 })
        for (int i = 0; i < Visualizer2::numEllipses; ++i)
        {
            const auto quiet = Visualizer2::ellipseBounds (width, i, frame, 0.0f);
            const auto loud = Visualizer2::ellipseBounds (width, i, frame, 50.0f);
            EXPECT_NEAR (std::hypot (loud.getWidth() - quiet.getWidth(), loud.getHeight() - quiet.getHeight()), 12.5, 1.0e-3);
        }
}

// advanceFrame adds two counts per frame, so after four frames the counter stands at 8 and the
// fifth takes it past 9, refreshes and resets it to 0. The refresh reads the level, requests a
// capture and fills the eased steps.
TEST_F (VisualizerTest, AnimatedVisualiserRefreshesEveryNinthCountAndEasesInTenths)
{
    Visualizer2 visualiser (state, processor);
    visualiser.setSize (381, 381);
    EXPECT_TRUE (visualiser.isOpaque());
    auto& scope = processor.getScopeCapture();

    // An RMS of 0.05 reads as 50, as getCurrentLevel confirms once the refresh has run.
    macro_ui_test::setSteadyLevel (processor, 0.05f);   // reading 50

    // Two counts per frame: the fifth frame finds the counter at 9 or more and refreshes.
    for (int frame = 0; frame < 5; ++frame)
    {
        visualiser.advanceFrame();
        EXPECT_LE (visualiser.getAnimationCounter(), 8);
    }

    EXPECT_EQ (visualiser.getAnimationCounter(), 0);
    EXPECT_TRUE (scope.isCaptureRequested());
    EXPECT_FLOAT_EQ (visualiser.getCurrentLevel(), 50.0f);
    // The first refresh eases from the previous reading 0 to 50 in tenths: step k is 5 x k, so 0,
    // 5, 10 and so on up to 45 at step 9.
    for (int k = 0; k < Visualizer2::numLevelSteps; ++k)
        EXPECT_FLOAT_EQ (visualiser.getLevelStep (k), 5.0f * (float) k);

    // The next frames show the eased levels 10, 20, 30, 40 of entries 2, 4, 6, 8.
    for (float expected : { 10.0f, 20.0f, 30.0f, 40.0f })
    {
        // Each frame moves two steps along the eased table, matching its two counts, so the frames
        // after the refresh show steps 2, 4, 6 and 8. The shown frame must equal the frame
        // counter, meaning every frame is drawn with the current animation frame.
        visualiser.advanceFrame();
        EXPECT_FLOAT_EQ (visualiser.getShownLevelStep(), expected);
        EXPECT_EQ (visualiser.getShownFrame(), visualiser.getFrameCounter());
    }

    // The next refresh eases from 50 and withdraws the pending request.
    visualiser.advanceFrame();
    // The second refresh comes five frames after the first, finds the request still pending and
    // withdraws it, as in the level meter.
    EXPECT_FALSE (scope.isCaptureRequested());
    // Previous and new readings are both 50, so the eased table is flat: both ends hold 50.
    EXPECT_FLOAT_EQ (visualiser.getLevelStep (0), 50.0f);
    EXPECT_FLOAT_EQ (visualiser.getLevelStep (9), 50.0f);

    // The picture: a dark square, translucent ellipses building up towards the centre.
    const auto image = visualiser.createComponentSnapshot (visualiser.getLocalBounds());
    // (2, 378) lies in the bottom-left corner, outside the rounded square, so it keeps the
    // background colour.
    EXPECT_EQ (image.getPixelAt (2, 378), juce::Colour (0xff242931)) << "corner outside the rounded square";
    EXPECT_EQ (image.getPixelAt (20, 190), juce::Colour (0xff2d343e)) << "inside the square, outside the ellipses";
    EXPECT_NE (image.getPixelAt (190, 190), juce::Colour (0xff2d343e));
}

// Runs at 100 x 100 so that a 2-pixel sampling grid of every snapshot stays cheap.
TEST_F (VisualizerTest, AnimatedVisualiserBreathesInSilenceAndGrowsWithSound)
{
    Visualizer2 visualiser (state, processor);
    visualiser.setSize (100, 100);

    // Silence: every frame is drawn, the ellipses moving with the frame counter.
    auto previous = visualiser.createComponentSnapshot (visualiser.getLocalBounds());
    int framesThatMoved = 0;
    for (int frame = 0; frame < 30; ++frame)
    {
        visualiser.advanceFrame();
        EXPECT_EQ (visualiser.getShownFrame(), visualiser.getFrameCounter());
        EXPECT_FLOAT_EQ (visualiser.getShownLevelStep(), 0.0f);
        const auto image = visualiser.createComponentSnapshot (visualiser.getLocalBounds());
        // The outer loop condition framesThatMoved <= frame stops scanning once this frame has
        // been counted; the break only leaves the inner x loop. At most one count is added per
        // frame.
        for (int y = 0; y < 100 && framesThatMoved <= frame; y += 2)
            for (int x = 0; x < 100; x += 2)
                if (image.getPixelAt (x, y) != previous.getPixelAt (x, y))
                {
                    ++framesThatMoved;
                    break;
                }
        previous = image;
    }
    // At least 25 of 30 frames, not all, because a change may fall between the sampled pixels.
    EXPECT_GE (framesThatMoved, 25) << "the picture changes from frame to frame in silence";

    // Sound: from the refresh that reads it, the eased level grows the ellipses.
    macro_ui_test::setSteadyLevel (processor, 0.05f);
    // 25 frames are 50 counts, enough for several refreshes that read 50 and start easing the
    // shown level up from 0.
    for (int frame = 0; frame < 25; ++frame)
        visualiser.advanceFrame();
    EXPECT_GT (visualiser.getShownLevelStep(), 1.0f);
    EXPECT_EQ (visualiser.getShownFrame(), visualiser.getFrameCounter());
}

using VisualizerOnScreenTest = editor_test::OnScreen<VisualizerTest>;

TEST_F (VisualizerOnScreenTest, AnimatedVisualiserRunsItsFramesOnlyWhileShowing)
{
    // Counts paints, so the test can tell drawing apart from advancing frames.
    struct CountingVisualiser : Visualizer2
    {
        using Visualizer2::Visualizer2;
        void paint (juce::Graphics& g) override { ++paints; Visualizer2::paint (g); }
        int paints = 0;
    };

    // Inside a window, as in the macro panel: hiding the parent must stop the frames too.
    juce::Component window;
    window.setBounds (0, 0, 120, 120);
    CountingVisualiser visualiser (state, processor);
    visualiser.setBounds (10, 10, 100, 100);
    window.addAndMakeVisible (visualiser);
    EXPECT_FALSE (visualiser.isAnimating()) << "not on screen yet";

    // The visualiser is a child of the window, so it reaches the screen only when the window is
    // placed on the desktop and made visible.
    window.addToDesktop (0);
    window.setVisible (true);
    EXPECT_TRUE (visualiser.isAnimating());

    // Silence: still animating at its frame rate.
    testing_support::pumpMessagesUntil ([] { return false; }, 100);
    visualiser.paints = 0;
    const auto framesBefore = visualiser.getFrameCounter();
    testing_support::pumpMessagesUntil ([] { return false; }, 500);
    // At least 8 frames and 5 paints in 500 ms; the bounds are loose because timer delivery in a
    // test loop varies.
    EXPECT_GE (visualiser.getFrameCounter() - framesBefore, 8) << "the frames ran";
    EXPECT_GE (visualiser.paints, 5) << "drawn in silence";

    window.setVisible (false);
    EXPECT_FALSE (visualiser.isAnimating()) << "parent hidden";
    const auto framesWhileHidden = visualiser.getFrameCounter();
    testing_support::pumpMessagesUntil ([] { return false; }, 200);
    // No frame advances while the parent is hidden, not only while the visualiser itself is
    // hidden.
    EXPECT_EQ (visualiser.getFrameCounter(), framesWhileHidden);

    window.setVisible (true);
    EXPECT_TRUE (visualiser.isAnimating());
    visualiser.setVisible (false);
    EXPECT_FALSE (visualiser.isAnimating()) << "itself hidden";
    window.removeFromDesktop();
}

//==============================================================================================
// Scope image visualiser

TEST_F (VisualizerTest, ScopeVisualiserReactsOnlyToItsNamedSliders)
{
    // A fresh scope visualiser has no size and no running timer.
    Visualizer visualiser (state, processor);
    EXPECT_TRUE (visualiser.getBounds().isEmpty());
    EXPECT_FALSE (visualiser.isTimerRunning());

    // A slider with no name: its value change must leave both the fuzz amount and the gradient
    // centre at their starting values.
    juce::Slider octave;
    octave.setRange (-2.0, 5.0, 1.0);
    octave.addListener (&visualiser);
    octave.setValue (3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (visualiser.getFuzzAmount(), 0.0f);
    EXPECT_EQ (visualiser.getGradientCentre(), juce::Point<int> (200, 200));

    juce::Slider fuzz ("FUZZ");
    fuzz.setRange (0.0, 255.0);
    fuzz.addListener (&visualiser);
    // FUZZ is read as a fraction of 255: 127.5 / 255 = 0.5.
    fuzz.setValue (127.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (visualiser.getFuzzAmount(), 0.5f);

    macro_ui_test::setSteadyLevel (processor, 0.1f);
    juce::Slider wobble ("WOBBLE");
    wobble.setRange (0.0, 100.0);
    wobble.addListener (&visualiser);
    wobble.setValue (10.0, juce::sendNotificationSync);
    // With RMS 0.1, WOBBLE 10 moves the gradient centre to (15, 25) and gives a gradient fill of
    // opacity about 0.4.
    EXPECT_EQ (visualiser.getGradientCentre(), juce::Point<int> (15, 25));
    EXPECT_TRUE (visualiser.getTransformedFill().isGradient());
    EXPECT_NEAR (visualiser.getTransformedFill().getOpacity(), 0.4f, 0.01f);

    // Loud output would ask for more than full opacity: held at 1.
    macro_ui_test::setSteadyLevel (processor, 0.5f);
    // A louder level raises the opacity past 1, so it is held at 1.
    wobble.setValue (20.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (visualiser.getTransformedFill().getOpacity(), 1.0f);
}

TEST_F (VisualizerTest, ScopeVisualiserScrollsAndWritesServedCaptures)
{
    Visualizer visualiser (state, processor);
    auto& scope = processor.getScopeCapture();
    const auto& waterfall = visualiser.getWaterfall();

    // A served capture of 0.01 everywhere in its first block: bytes of int (0.01 x 400) = 4.
    scope.requestCapture();
    // Feeding one block after the request serves it, so the request flag is cleared before the
    // visualiser looks.
    macro_ui_test::feedBlock (processor, 0.01f);
    ASSERT_FALSE (scope.isCaptureRequested());

    // The callback reads the served capture into row 0 of the waterfall and asks for the next
    // capture.
    visualiser.timerCallback();
    EXPECT_TRUE (scope.isCaptureRequested());
    {
        juce::Image::BitmapData pixels (waterfall, juce::Image::BitmapData::readOnly);
        const auto* row = pixels.getLinePointer (0);
        // 0.01 x 400 = 4 across the first blockSize bytes; the byte just past the block stays 0,
        // so only the block's samples are written.
        EXPECT_EQ (row[0], 4);
        EXPECT_EQ (row[macro_ui_test::blockSize - 1], 4);
        EXPECT_EQ (row[macro_ui_test::blockSize], 0);
    }

    // A request that no block has served writes no new row: the old one scrolls down.
    visualiser.timerCallback();
    {
        juce::Image::BitmapData pixels (waterfall, juce::Image::BitmapData::readOnly);
        EXPECT_EQ (pixels.getLinePointer (1)[0], 4);
        // With no served capture the rows still scroll: row 1 receives the old row 0, and row 0
        // keeps its content rather than being cleared.
        EXPECT_EQ (pixels.getLinePointer (0)[0], 4) << "row 0 keeps its copy";
        EXPECT_EQ (pixels.getLinePointer (2)[0], 0);
    }

    // Quiet output keeps the activity count at 0.
    EXPECT_EQ (visualiser.getActivityCount(), 0);
    // Both callbacks saw quiet output, so both count as idle.
    EXPECT_EQ (visualiser.getIdleTicks(), 2);
}

TEST (VisualizerBytes, SamplesBecomeTheLowByteOfFourHundredTimesTheirValue)
{
    struct Case { float sample; int byte; };
    // Each case is the low byte of int (400 x sample): 1.0 gives 400 & 0xff = 144, and -0.01 gives
    // -4, whose low byte is 0xfc. NaN gives 0, and 1.0e30 gives the low byte of 1000000, so
    // neither follows the 400 times rule.
    const Case cases[] = { { 0.0f, 0 }, { 0.01f, 4 }, { 0.5f, 200 }, { 1.0f, 400 & 0xff }, { -0.01f, 0xfc },
                           { std::nanf (""), 0 }, { 1.0e30f, (int) ((unsigned) 1000000 & 0xffu) } };
    for (const auto& c : cases)
        EXPECT_EQ ((int) Visualizer::sampleToByte (c.sample), c.byte) << c.sample;
}
