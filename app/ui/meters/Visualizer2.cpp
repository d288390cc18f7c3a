#include "Visualizer2.h"

#include <algorithm>
#include <cmath>

namespace vemto
{

namespace
{
    // While hidden, update keeps counting without paints; the first paint after that refreshes
    // whatever the count, so it only needs to stay clear of overflow.
    constexpr int counterLimit = 1000000;
}

Visualizer2::Visualizer2 (juce::AudioProcessorValueTreeState&, DrovaSynthLiteAudioProcessor& p)
    : processor (&p),
      midiSeenFlag (&p.getMidiSeenFlag())
{
    juce::ignoreUnused (midiSeenFlag);
    setOpaque (true);
}

void Visualizer2::followShowing()
{
    // Frames only while the picture can be seen.
    if (isShowing())
        frames.start();
    else
        frames.stop();
}

Visualizer2::~Visualizer2() = default;

void Visualizer2::advanceCounter() noexcept
{
    if (animationCounter < counterLimit)
        ++animationCounter;
}

void Visualizer2::update()
{
    advanceCounter();
}

void Visualizer2::advanceFrame()
{
    frameCounter = (frameCounter + 1) % counterLimit;
    update();
    advanceCounter();

    if (animationCounter >= refreshCount)
        refreshLevel();

    // In silence too the ellipses keep breathing with the frame counter.
    shownFrame = frameCounter;
    shownLevelStep = levelSteps[(size_t) animationCounter];

    // Only where the ellipses are or were changes; the square's outside shows the picture as is.
    // One rectangle, though the middle stays the same: each rectangle is an image put to the
    // X server, whose completion event wakes the message thread once more.
    juce::Rectangle<float> covered;
    for (const auto& ellipse : allEllipses (getWidth(), shownFrame, shownLevelStep))
        covered = covered.getUnion (ellipse);
    const auto area = covered.getSmallestIntegerContainer().getIntersection (getLocalBounds());
    repaint (area.getUnion (shownArea));
    shownArea = area;
}

void Visualizer2::resized()
{
}

void Visualizer2::refreshLevel()
{
    animationCounter = 0;
    processor->getScopeCapture().toggleCaptureRequest();

    previousLevel = currentLevel;
    const auto level = processor->getScopeCapture().getLevel();
    currentLevel = std::isfinite (level) ? std::abs (level * levelScale) : 0.0f;

    levelSteps[0] = previousLevel;
    for (int k = 1; k < numLevelSteps; ++k)
        levelSteps[(size_t) k] = std::max (0.0f, previousLevel + (currentLevel - previousLevel) * (float) k / 10.0f);
}

juce::Rectangle<float> Visualizer2::ellipseBounds (int width, int index, int frame, float levelStep) noexcept
{
    const auto i = (double) index;
    const auto t = (double) frame;
    const auto radius = (std::sin (0.5 * i + 0.5 * t) + (double) (width / 4) + (double) levelStep) * 0.25;
    const auto angle = 0.4 * i + 0.05 * t;
    const auto half = (double) width / 2.0;
    const auto rx = half + radius * std::sin (angle);
    const auto ry = half + radius * std::cos (angle);

    return { (float) (((double) width - rx) / 2.0), (float) (((double) width - ry) / 2.0),
             (float) std::abs (rx), (float) std::abs (ry) };
}

VisualizerPicture::Ellipses Visualizer2::allEllipses (int width, int frame, float levelStep) noexcept
{
    VisualizerPicture::Ellipses ellipses;
    for (int i = 0; i < numEllipses; ++i)
        ellipses[(size_t) i] = ellipseBounds (width, i, frame, levelStep);
    return ellipses;
}

void Visualizer2::paint (juce::Graphics& g)
{
    // The ellipses overlap, so the translucent fill builds up towards the centre.
    picture.update (getWidth(), getHeight(), g.getInternalContext().getPhysicalPixelScaleFactor(),
                    allEllipses (getWidth(), shownFrame, shownLevelStep));
    picture.draw (g);
}

} // namespace vemto
