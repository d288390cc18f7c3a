/*
 * Turns seven normalised envelope fields into three paths and paints them in a style chosen by the
 * parent's name. createOutlines maps the fields to points inside margins and builds the
 * full-velocity and lowest-velocity outlines, plus a region that runs along one and back along the
 * other. paint only reads the fields and the highlighted flag. The owner writes them and then
 * repaints.
 */
#include "EnvComponent.h"

#include "PreviewColours.h"

namespace vemto
{
namespace
{
const juce::Colour faintGreen { 0x403bb45f };
const juce::Colour faintBlue { 0x401eb2ec };
const juce::Colour dimOutline { 0xff2341a2 };
const juce::Colour filterBackground { 0xff3e2884 };
const juce::Colour filterInset { 0xff29195c };

// Returns false when there is no parent, so a preview without a parent gets neither the filter
// background nor the envelope panel's styles.
bool parentIsNamed (const juce::Component& component, const juce::String& name)
{
    const auto* parent = component.getParentComponent();
    return parent != nullptr && parent->getName() == name;
}
} // namespace

EnvComponent::Outlines EnvComponent::createOutlines() const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // f: drawing height; g: both the top margin (full level) and the left margin (start).
    const float f = h - h * 0.16f;
    const float g = f * 0.12f;
    const float base = g + f;
    // The drawing width is 96% of the width. For h = 100: f = 84, g = 10.08 and base = 94.08.
    const float w0 = w - w * 0.04f;
    const float unit = w0 * 0.3f; // width of one unit of attack or decay

    // For attack = 1, the peak sits one unit (0.3 of w0) right of the left margin; decay adds its
    // own units after it.
    const float xPeak = attack * unit + g;
    const float xDecayEnd = (attack + decay) * unit + g;
    // The release always starts at 70% of w0, whatever the times are. It ends between 0.73·w0 + g
    // (release 0) and w0 + g (release 1).
    const float xReleaseStart = w0 * 0.7f;
    const float xReleaseEnd = (release * 0.27f + 0.73f) * w0 + g;

    // For sustain = 1 the level sits on the top margin g; for sustain = 0 it sits on base.
    const float ySustain = (1.0f - sustain) * f + g;
    // For velocityPeak = 0 the low peak is at full level, matching A; for velocityPeak = 1 it
    // falls to base.
    const float yPeakLow = velocityPeak * f + g;
    // For velocitySustain = 0 the low sustain level equals ySustain; for velocitySustain = 1 it
    // falls to base.
    const float ySustainLow = (1.0f - (1.0f - velocitySustain) * sustain) * f + g;

    // r runs from -1 to 1. For r = 0 (field 0.5) the level is sustain; it rises to 1 at r = 1 and
    // falls to 0 at r = -1. Example: sustain 0.5 and field 0.75 give r = 0.5 and level 0.75.
    const float r = velocityRelease * 2.0f - 1.0f;
    const float level = r >= 0.0f ? (1.0f - sustain) * r + sustain : (r + 1.0f) * sustain;
    const float yRelease = (1.0f - level) * f + g;

    // The repeated and zero-length segments below (a line to the point a curve just ended at,
    // a line or a curve given twice) are meant: they are part of the outlines' drawing, and
    // a stroke's joins follow every segment, so taking one out can move pixels of the
    // previews.
    Outlines o;
    auto& a = o.fullVelocity;
    a.startNewSubPath (g, base);
    a.lineTo (xPeak, g);
    a.quadraticTo (xPeak, ySustain, xDecayEnd, ySustain);
    a.lineTo (xDecayEnd, ySustain);
    a.lineTo (xReleaseStart, ySustain);
    a.lineTo (xReleaseStart, yRelease);
    a.quadraticTo (xReleaseStart, base, xReleaseEnd, base);

    // B's release starts from its own sustain level, not from yRelease.
    auto& b = o.lowestVelocity;
    b.startNewSubPath (g, base);
    b.lineTo (xPeak, yPeakLow);
    b.quadraticTo (xPeak, ySustainLow, xDecayEnd, ySustainLow);
    b.lineTo (xDecayEnd, ySustainLow);
    b.lineTo (xReleaseStart, ySustainLow);
    b.lineTo (xReleaseStart, ySustainLow);
    b.quadraticTo (xReleaseStart, base, xReleaseEnd, base);

    // C copies A, then runs back along B to the start point, which encloses the band between the
    // two outlines for fillPath.
    auto& c = o.between;
    c = a;
    c.quadraticTo (xReleaseStart, base, xReleaseStart, ySustainLow);
    c.quadraticTo (xReleaseStart, base, xReleaseStart, ySustainLow);
    c.lineTo (xDecayEnd, ySustainLow);
    c.quadraticTo (xPeak, ySustainLow, xDecayEnd, ySustainLow);
    c.quadraticTo (xPeak, ySustainLow, xPeak, yPeakLow);
    c.lineTo (g, base);
    return o;
}

void EnvComponent::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // Only inside the filter panel is a background and an inset painted.
    if (parentIsNamed (*this, "resonantFilter"))
    {
        g.fillAll (filterBackground);
        g.setColour (filterInset);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.02f * w);
    }

    const auto o = createOutlines();
    const auto stroke = previewColours::outlineStroke (2.0f);
    const juce::ColourGradient full (previewColours::green, 0.0f, 0.0f, previewColours::blue, w, h, false);
    const juce::ColourGradient faint (faintGreen, 0.0f, 0.0f, faintBlue, w, h, false);

    // The filter panel's style: both outlines drawn in the full gradient, with the band filled in
    // the faint one.
    if (! parentIsNamed (*this, "vca"))
    {
        g.setGradientFill (full);
        g.strokePath (o.fullVelocity, stroke);
        g.setGradientFill (faint);
        g.fillPath (o.between);
        g.setGradientFill (full);
        g.strokePath (o.lowestVelocity, stroke);
        g.setGradientFill (faint);
        g.fillPath (o.between);
    }
    else if (highlighted)
    {
        g.setGradientFill (faint);
        g.strokePath (o.fullVelocity, stroke);
        g.strokePath (o.lowestVelocity, stroke);
        g.fillPath (o.between);
        g.setGradientFill (full);
        g.strokePath (o.fullVelocity, stroke);
        g.strokePath (o.lowestVelocity, stroke);
        g.setGradientFill (faint);
        g.fillPath (o.between);
    }
    else
    {
        // The unselected envelope's style: outlines only, in a single dim colour, with no fill.
        g.setColour (dimOutline);
        g.strokePath (o.fullVelocity, stroke);
        g.strokePath (o.lowestVelocity, stroke);
        g.strokePath (o.lowestVelocity, stroke);
        g.strokePath (o.fullVelocity, stroke);
    }
}
} // namespace vemto
