#pragma once

#include "DrovaSynthLiteAudioProcessor.h"
#include "ShowingWatcher.h"
#include "VisualizerPicture.h"
#include "WindowFrameTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace vemto
{

/** The macro panel's animated picture: fifteen translucent ellipses centred in a dark rounded
    square, breathing and turning with the frame counter, growing with the output level.

    It runs at 30 frames per second while it is showing, and not at all while it is hidden
    (the Deep Edit view, a window not on screen). Each frame advances the animation counter
    twice (once for the frame's update, once for its picture); a frame that finds it at 9 or
    more takes a new level reading (RMS x 1000), toggles the processor's scope-capture
    request and precomputes eased levels for the frames that follow. The counter therefore
    never indexes past entry 8 of the eased levels. Every frame is drawn, in silence too:
    the ellipses keep breathing and turning with the frame counter.

    The frames come from the window's own frame callback (no timer of its own), at most 30 a
    second. A frame repaints only the area its ellipses cover and the last frame's covered,
    and the picture keeps the rest from frame to frame (VisualizerPicture).

    Message thread only; the level and the capture flag are the processor's atomics. */
class Visualizer2 : public juce::Component
{
public:
    static constexpr int framesPerSecond = 30;
    static constexpr int refreshCount = 9;
    static constexpr int numEllipses = VisualizerPicture::numEllipses;
    static constexpr int numLevelSteps = 10;
    static constexpr float levelScale = 1000.0f;

    Visualizer2 (juce::AudioProcessorValueTreeState& state, DrovaSynthLiteAudioProcessor& processor);
    ~Visualizer2() override;

    /** One frame: update, then the picture's step, and a repaint. */
    void advanceFrame();

    /** Starts the frames when the component is showing, stops them when it is not; called
        whenever that may have changed. */
    void followShowing();

    bool isAnimating() const noexcept                 { return frames.isRunning(); }

    /** The frame's update: advances the animation counter. */
    void update();
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Frames since construction. */
    int getFrameCounter() const noexcept              { return frameCounter; }
    /** The frame and eased level that the picture shows. */
    int getShownFrame() const noexcept                { return shownFrame; }
    float getShownLevelStep() const noexcept          { return shownLevelStep; }

    /** The bounds of ellipse `index` (0 to 14) in a component `width` pixels wide at frame
        `frame`, with the eased level `levelStep` (RMS x 1000): radius
        R = (sin(0.5 i + 0.5 t) + width / 4 + levelStep) / 4 and angle a = 0.4 i + 0.05 t give
        the diameters rx = width / 2 + R sin(a) and ry = width / 2 + R cos(a), centred on
        (width / 2, width / 2). */
    static juce::Rectangle<float> ellipseBounds (int width, int index, int frame, float levelStep) noexcept;

    /** All fifteen, in drawing order. */
    static VisualizerPicture::Ellipses allEllipses (int width, int frame, float levelStep) noexcept;

    int getAnimationCounter() const noexcept          { return animationCounter; }
    float getLevelStep (int k) const noexcept         { return levelSteps[(size_t) juce::jlimit (0, numLevelSteps - 1, k)]; }
    float getCurrentLevel() const noexcept            { return currentLevel; }
    float getPreviousLevel() const noexcept           { return previousLevel; }

private:
    void refreshLevel();
    void advanceCounter() noexcept;

    DrovaSynthLiteAudioProcessor* processor;
    const std::atomic<bool>* midiSeenFlag;   // kept for the picture's owner; not drawn
    float previousLevel = 0.0f;
    float currentLevel = 0.0f;
    int animationCounter = 0;                // advanced by update and paint; index into levelSteps
    std::array<float, numLevelSteps> levelSteps {};
    int frameCounter = 0;
    int shownFrame = 0;                      // what paint draws
    float shownLevelStep = 0.0f;
    juce::Rectangle<int> shownArea;          // what the shown ellipses cover
    WindowFrameTicks frames { *this, 1000.0 / framesPerSecond, [this] { advanceFrame(); } };
    VisualizerPicture picture;
    ShowingWatcher showingWatcher { *this, [this] { followShowing(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visualizer2)
};

} // namespace vemto
