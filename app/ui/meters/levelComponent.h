#pragma once

#include "DrovaSynthLiteAudioProcessor.h"
#include "ShowingWatcher.h"
#include "WindowFrameTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vemto
{

/** The macro panel's horizontal output-level bar: the RMS of the processor's output channel 0
    as a green-to-blue bar, one unit of RMS being 500 pixels.

    A tick every 25 ms, taken from the window's frames while the meter is showing, is counted. Every fifth tick takes a new reading and precomputes the bar
    lengths for the ticks that follow, so the bar eases from the previous reading to the new
    one in steps of 20 % and trails the level by one refresh. A tick repaints only when the bar
    length changes, so a silent or steady meter costs no drawing. Every refresh also toggles
    the processor's scope-capture request (a request still pending from the last refresh is
    withdrawn).

    Message thread only; the level and the capture flag are the processor's atomics. */
class levelComponent : public juce::Component
{
public:
    static constexpr int tickIntervalMs = 25;
    static constexpr int ticksPerRefresh = 5;
    static constexpr float pixelsPerUnitRms = 500.0f;
    static constexpr int numLevelSteps = 10;

    explicit levelComponent (DrovaSynthLiteAudioProcessor& processor);
    ~levelComponent() override;

    void paint (juce::Graphics& g) override;
    /** One tick: counts, refreshes every fifth, repaints when the bar changes. */
    void tick();
    bool isTicking() const noexcept          { return ticks.isRunning(); }

    /** Starts the ticks when the meter is showing, stops them when it is not; called
        whenever that may have changed. */
    void followShowing();

    /** The bar length in pixels for the current tick: what the next paint draws. */
    float getBarLength() const noexcept;

    float getCurrentLevel() const noexcept   { return currentLevel; }
    float getPreviousLevel() const noexcept  { return previousLevel; }
    int getTickCount() const noexcept        { return tickCount; }

private:
    void refreshLevel();
    int stepIndex() const noexcept;

    float currentLevel = 0.0f;      // last reading, pixels
    float previousLevel = 0.0f;     // the reading before it, pixels
    int tickCount = 0;              // timer ticks since construction
    int paintCount = 0;             // ticks since the last refresh: index into levelSteps
    float drawnBarLength = 0.0f;    // what the last paint drew (nothing drawn yet: an empty bar)
    std::array<float, numLevelSteps> levelSteps {};   // bar lengths for the paints after a refresh
    juce::ColourGradient barGradient;
    DrovaSynthLiteAudioProcessor* processor;
    WindowFrameTicks ticks { *this, (double) tickIntervalMs, [this] { tick(); } };
    ShowingWatcher showingWatcher { *this, [this] { followShowing(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (levelComponent)
};

} // namespace vemto
