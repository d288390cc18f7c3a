#include "levelComponent.h"

#include "Palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vemto
{

namespace
{
    const juce::Colour backgroundColour { palette::macroGround };
    const juce::Colour outlineColour { palette::macroBox };
    const juce::Colour greenColour { palette::green };
    const juce::Colour blueColour { palette::blue };
}

levelComponent::levelComponent (DrovaSynthLiteAudioProcessor& p)
    : processor (&p)
{
    // Tick 0 is a refresh, as the first paint would have made it.
    refreshLevel();
}

void levelComponent::followShowing()
{
    // A meter nobody sees reads nothing.
    if (isShowing())
        ticks.start();
    else
        ticks.stop();
}

levelComponent::~levelComponent() = default;

void levelComponent::tick()
{
    // Wraps long before overflow; the refresh test only needs the count modulo 5.
    tickCount = (tickCount + 1) % (ticksPerRefresh * 1000000);

    if (paintCount < std::numeric_limits<int>::max())
        ++paintCount;

    if (tickCount % ticksPerRefresh == 0)
        refreshLevel();

    // A bar that stays as it is (silence, a steady level) is not drawn again.
    if (getBarLength() != drawnBarLength)
        repaint();
}

int levelComponent::stepIndex() const noexcept
{
    // More paints than table entries between two refreshes (extra repaints arriving faster
    // than the ticks) hold the last entry rather than reading past the table.
    return std::min (paintCount, numLevelSteps - 1);
}

float levelComponent::getBarLength() const noexcept
{
    return levelSteps[(size_t) stepIndex()];
}

void levelComponent::refreshLevel()
{
    paintCount = 0;
    processor->getScopeCapture().toggleCaptureRequest();

    previousLevel = currentLevel;
    const auto level = processor->getScopeCapture().getLevel();
    currentLevel = std::isfinite (level) ? std::abs (level * pixelsPerUnitRms) : 0.0f;

    for (int k = 0; k < numLevelSteps; ++k)
        levelSteps[(size_t) k] = previousLevel + (currentLevel - previousLevel) * (float) k / (float) ticksPerRefresh;
}

void levelComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (backgroundColour);
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.1f * w);

    barGradient = juce::ColourGradient (greenColour, 0.0f, h, blueColour, w / 1.5f, h, false);
    g.setGradientFill (barGradient);

    juce::Path bar;
    bar.startNewSubPath (0.0f, 0.5f * h);

    // A stroke as thick as the component: the bar fills its height and is clipped by it.
    drawnBarLength = getBarLength();
    bar.lineTo (drawnBarLength, 0.5f * h);
    g.strokePath (bar, juce::PathStrokeType (h, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (outlineColour);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h, 0.1f * w);
}

} // namespace vemto
