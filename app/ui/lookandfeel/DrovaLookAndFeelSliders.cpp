// Sliders of DrovaLookAndFeel: knobs with a green-to-blue value arc, faders, horizontal
// weight sliders, and a layout whose track width scales with the panel height.

#include "DrovaLookAndFeel.h"
#include "DrovaStyleNames.h"
#include "Palette.h"

namespace vemto
{
using namespace styleNames;

namespace
{
// Green start of the value gradient used by knobs, linear sliders and faders.
const juce::Colour valueStartColour { 0xff16da4d };
// Blue end of the value gradient.
const juce::Colour valueEndColour { 0xff289ef4 };
const juce::Colour thumbColour { 0xffd3d3d3 };
// Track colours, one per panel, chosen by rotaryTrackColour and linearTrackColour.
const juce::Colour oscillatorTrackColour { palette::darkGround };
const juce::Colour mixerTrackColour { 0xff29195c };
const juce::Colour filterTrackColour { 0xff2c1c5e };
const juce::Colour waveguideTrackColour { 0xff643170 };
const juce::Colour envelopeTrackColour { 0xff192e73 };
const juce::Colour envelopeLightTrackColour { 0xff2341a2 };
const juce::Colour outputTrackColour { 0xff1d1141 };
const juce::Colour macroEditTrackColour { palette::darkGround };

// Signed patch bytes span -127..127; their knobs draw the value from the centre.
constexpr double signedByteMinimum = -127.0;

// Panel height (pixels) assumed for a slider that has no parent.
constexpr int defaultPanelHeight = 450;

// The final false makes the gradient linear; callers pass a horizontal line, so the colour runs
// left to right across the control.
juce::ColourGradient valueGradient (float x1, float y1, float x2, float y2)
{
    return juce::ColourGradient (valueStartColour, x1, y1, valueEndColour, x2, y2, false);
}

/** Track width: 8 pixels in a 650-pixel panel, never under 6. */
float trackWidthFor (int panelHeight)
{
    // 0.01230769231 × 650 = 8; the default height of 450 gives 5.54, which is raised to 6.
    return juce::jmax (6.0f, (float) panelHeight * 0.01230769231f);
}

int panelHeightOf (const juce::Slider& slider)
{
    auto* parent = slider.getParentComponent();
    // Without a parent the default gives a 6-pixel track.
    return parent != nullptr ? parent->getHeight() : defaultPanelHeight;
}

/** Envelope knobs are named by their patch byte: 34..40 are the first envelope, 48..54 the second. */
bool isKnobOfEnvelope (const juce::String& sliderName, int firstByte)
{
    // Checks the seven names firstByte to firstByte + 6 as decimal strings: 34 matches "34"
    // through "40".
    for (int byte = firstByte; byte <= firstByte + 6; ++byte)
        if (sliderName == juce::String (byte))
            return true;
    return false;
}

bool isTwoValue (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
}

bool isThreeValue (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;
}
} // namespace

juce::Colour DrovaLookAndFeel::rotaryTrackColour (const juce::Slider& slider) const
{
    // The first matching test wins; macro knobs share the oscillator colour.
    const auto panel = parentName (slider);

    if (isOscillatorPanel (panel) || panel == macro)
        return oscillatorTrackColour;
    if (panel == gestureMapping)
        return gestureBaseColour;
    if (panel == mixer)
        return mixerTrackColour;
    if (panel == resonantFilter)
        return filterTrackColour;
    if (panel == waveguide)
        return waveguideTrackColour;
    if (panel == vca)
    {
        // The unselected envelope's knobs are light; the selected one's sit dark on its light section.
        const int lightEnvelopeFirstByte = envelope1Selected ? 48 : 34;
        return isKnobOfEnvelope (slider.getName(), lightEnvelopeFirstByte) ? envelopeLightTrackColour
                                                                           : envelopeTrackColour;
    }
    if (panel == output)
        return outputTrackColour;

    // Any panel not listed gets white.
    return juce::Colours::white;
}

juce::Colour DrovaLookAndFeel::linearTrackColour (const juce::Slider& slider)
{
    const auto panel = parentName (slider);

    if (panel == mixer)
        return mixerTrackColour;
    if (panel == output)
        return outputTrackColour;
    if (panel == macroEditWindow)
        return macroEditTrackColour;

    // Fallback track colour for linear sliders in any other panel.
    return juce::Colour (0xff311d14);
}

void DrovaLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Set on every paint, so these settings hold for every knob this look-and-feel draws, whatever
    // the slider was given before.
    slider.setScrollWheelEnabled (false);
    slider.setTextBoxIsEditable (false);

    const int w3 = (int) (width * 0.75);
    const int h3 = (int) (height * 0.75);
    // Example: a 60×80 area gives w3 = 45, h3 = 60 and radius min (30, 22) = 22.
    const float radius = (float) juce::jmin (h3 / 2, w3 / 2);
    // The centre uses the slider's own size, not the width and height passed in.
    const float cx = (float) x + 0.5f * (float) slider.getWidth();
    const float cy = (float) y + 0.5f * (float) slider.getHeight();
    // Linear between the end angles: sliderPos 0.5 lands halfway round the sweep.
    const float toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float lineW = radius * 0.3f;
    // Pulls the arc in by half the stroke so its outer edge stays at radius: radius 22 gives a 6.6
    // line on an 18.7 arc.
    const float arcRadius = radius - 0.5f * lineW;

    juce::Path background;
    background.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (rotaryTrackColour (slider));
    g.strokePath (background, { lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    juce::Path valueArc;
    // The gradient spans 0..w3 at mid-height, so the value arc shades green to blue from left to
    // right.
    g.setGradientFill (valueGradient (0.0f, (float) (h3 / 2), (float) w3, (float) (h3 / 2)));

    // An exact match on a minimum of -127 selects the centre-out style; any other minimum fills
    // from the start angle.
    if (slider.getMinimum() == signedByteMinimum)
    {
        // Signed values grow from the top centre; butt ends leave the centre value empty.
        const float middleAngle = (rotaryStartAngle + rotaryEndAngle) / 2.0f;
        // Runs from the value to the middle angle, so at the centre value the arc has no length.
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, toAngle, middleAngle, true);
        g.strokePath (valueArc, { lineW, juce::PathStrokeType::curved, juce::PathStrokeType::butt });
    }
    else
    {
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, toAngle, true);
        g.strokePath (valueArc, { lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    // JUCE's rotary angles start at 12 o'clock and run clockwise, so half pi is subtracted for
    // cos/sin; toAngle 0 puts the thumb at (cx, cy − arcRadius).
    const juce::Point<float> thumb (cx + arcRadius * std::cos (toAngle - juce::MathConstants<float>::halfPi),
                                    cy + arcRadius * std::sin (toAngle - juce::MathConstants<float>::halfPi));
    g.setColour (thumbColour);
    // Thumb diameter is 1.5 times the line width, so it overhangs the arc on both sides.
    g.fillEllipse (juce::Rectangle<float> (1.5f * lineW, 1.5f * lineW).withCentre (thumb));
}

namespace
{
// Rounded caps extend the stroke half the track width beyond both points.
void strokeTrack (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float trackWidth)
{
    juce::Path track;
    track.startNewSubPath (from);
    track.lineTo (to);
    g.strokePath (track, { trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

/** Where a linear slider's track and value line lie: the track from `start` to `end`, the
    value from `minPoint` to `maxPoint` (a three-value slider's to `thumbPoint`, where its
    thumb is; a single value's thumb is at `maxPoint`). */
struct LinearSliderPoints
{
    juce::Point<float> start, end, minPoint, thumbPoint, maxPoint;
};

LinearSliderPoints linearSliderPoints (int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                       float maxSliderPos, bool horizontal, bool rangeStyle)
{
    // Horizontal tracks start at the left; vertical ones start at the bottom, so the value grows
    // upward.
    const float midX = (float) x + 0.5f * (float) width;
    const float midY = (float) y + 0.5f * (float) height;
    LinearSliderPoints points;
    points.start = horizontal ? juce::Point<float> ((float) x, midY) : juce::Point<float> (midX, (float) (y + height));
    points.end = horizontal ? juce::Point<float> ((float) (x + width), midY) : juce::Point<float> (midX, (float) y);

    auto pointAt = [&] (float position)
    {
        return horizontal ? juce::Point<float> (position, 0.5f * (float) height)
                          : juce::Point<float> (0.5f * (float) width, position);
    };

    // Range styles take all three points from the positions JUCE supplies.
    if (rangeStyle)
    {
        points.minPoint = pointAt (minSliderPos);
        points.thumbPoint = pointAt (sliderPos);
        points.maxPoint = pointAt (maxSliderPos);
    }
    else
    {
        // A single value runs from the track start to sliderPos.
        points.minPoint = points.start;
        points.maxPoint = horizontal ? juce::Point<float> (sliderPos, midY) : juce::Point<float> (midX, sliderPos);
    }
    return points;
}
} // namespace

void DrovaLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    slider.setTextBoxIsEditable (false);

    // Bar styles bypass the track drawing entirely.
    if (slider.isBar())
    {
        drawFaderSlider (g, x, y, width, height, sliderPos, maxSliderPos, slider);
        return;
    }

    const float trackWidth = trackWidthFor (panelHeightOf (slider));
    const bool twoValue = isTwoValue (style);
    const bool threeValue = isThreeValue (style);
    const auto points = linearSliderPoints (x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                            slider.isHorizontal(), twoValue || threeValue);

    g.setColour (linearTrackColour (slider));
    strokeTrack (g, points.start, points.end, trackWidth);

    g.setGradientFill (valueGradient (0.0f, (float) (height / 2), (float) width, (float) (height / 2)));
    // Two-value sliders fill from min to max; three-value sliders fill from min to their thumb.
    strokeTrack (g, points.minPoint, threeValue ? points.thumbPoint : points.maxPoint, trackWidth);

    // Two-value sliders get no round thumb, only the range pointers below.
    if (! twoValue)
    {
        g.setColour (thumbColour);
        g.fillEllipse (juce::Rectangle<float> (1.5f * trackWidth, 1.5f * trackWidth)
                           .withCentre (threeValue ? points.thumbPoint : points.maxPoint));
    }

    if (twoValue || threeValue)
        drawRangePointers (g, { x, y, width, height }, minSliderPos, maxSliderPos, trackWidth, slider);
}

void DrovaLookAndFeel::drawRangePointers (juce::Graphics& g, juce::Rectangle<int> bounds, float minSliderPos,
                                          float maxSliderPos, float trackWidth, juce::Slider& slider)
{
    const auto x = bounds.getX(), y = bounds.getY(), width = bounds.getWidth(), height = bounds.getHeight();
    const bool horizontal = slider.isHorizontal();
    // Pointer offset is the track width, capped at 40% of the slider's cross size: track 8 and
    // height 15 give 6.
    const float sr = juce::jmin (trackWidth, (horizontal ? (float) height : (float) width) * 0.4f);
    const auto pointerColour = slider.findColour (juce::Slider::thumbColourId);
    // Each pointer is twice the track width.
    const float size = 2.0f * trackWidth;

    if (horizontal)
    {
        // The min pointer sits above the centre line and is kept from going above 0.
        drawPointer (g, minSliderPos - sr, juce::jmax (0.0f, (float) y + (float) height * 0.5f - size), size,
                     pointerColour, 2);
        // The max pointer sits below the centre line and is kept inside the bottom edge.
        drawPointer (g, maxSliderPos - trackWidth,
                     juce::jmin ((float) (y + height) - size, (float) y + (float) height * 0.5f), size,
                     pointerColour, 4);
    }
    else
    {
        // In vertical sliders the min pointer sits left of the centre line and is kept from going
        // past 0; the max pointer sits right of it, within the right edge.
        drawPointer (g, juce::jmax (0.0f, (float) x + (float) width * 0.5f - size), minSliderPos - trackWidth,
                     size, pointerColour, 1);
        drawPointer (g, juce::jmin ((float) (x + width) - size, (float) x + (float) width * 0.5f),
                     maxSliderPos - sr, size, pointerColour, 3);
    }
}

/** Bar styles become a vertical fader: an 8-pixel track, the value line from the bottom and
    a ring thumb, whose ends follow fixed proportions of the slider height. */
void DrovaLookAndFeel::drawFaderSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float maxSliderPos, juce::Slider& slider)
{
    // Text box height is clamped to 0..slider height.
    const int textBoxHeight = juce::jmax (0, juce::jmin (slider.getHeight(), slider.getTextBoxHeight()));
    // Integer division of x + width, then conversion to float.
    const float cx = (float) ((x + width) / 2);
    const float bottom = (float) (height - textBoxHeight);
    // For height 580 the top sits 5 pixels down.
    const float top = (float) y + (float) height * 0.00862069f;
    const float range = bottom - top;
    const float h = (float) height;

    juce::Path track;
    track.startNewSubPath (cx, bottom);
    track.lineTo (cx, top);
    // Mixer faders use the mixer colour; others use the slider's trackColourId.
    g.setColour (parentName (slider) == mixer ? mixerTrackColour : slider.findColour (juce::Slider::trackColourId));
    g.strokePath (track, { 8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    // Worked case: y 0, height 100, no text box, maxSliderPos 100, sliderPos 50 gives bottom 100,
    // range 99.14 and valueEnd ≈ 49.7.
    const float valueEnd = range / (h * 0.0057471f + maxSliderPos) * sliderPos - (bottom - h * 0.0229885f) + range - 1.0f;
    juce::Path value;
    value.startNewSubPath (cx, bottom);
    value.lineTo (cx, valueEnd);
    g.setGradientFill (valueGradient (0.0f, 0.0f, (float) width, h));
    g.strokePath (value, { 8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    // Same inputs give ringY ≈ 45.2, so the 8-pixel ring spans about 45 to 53 around the value
    // line's end.
    const float ringY = range / (h * 0.0067471f + maxSliderPos) * sliderPos - (bottom - h * 0.0329885f) + range - 6.5f;
    g.setColour (thumbColour);
    // The ring is 8×8 at width/2 − 4, stroked 4 pixels thick.
    g.drawEllipse ((float) (width / 2 - 4), ringY, 8.0f, 8.0f, 4.0f);
}

// Only JUCE's own linear-slider drawing calls this, and drawLinearSlider above replaces that.
void DrovaLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                   float sliderPos, float, float, juce::Slider::SliderStyle,
                                                   juce::Slider& slider)
{
    // Bar thickness is the thumb radius less 2.
    const float r = (float) (getSliderThumbRadius (slider) - 2);
    const double minimum = slider.getMinimum();
    const double maximum = slider.getMaximum();
    const bool spansZero = minimum < 0.0 && maximum > 0.0;
    // Fraction of the travel where zero lies: a range of −10..30 gives 0.25.
    const float zeroFraction = spansZero ? (float) (-minimum / (maximum - minimum)) : 0.0f;

    juce::Path outline, fill;

    if (slider.isHorizontal())
    {
        const float iy = (float) y + (float) height / 2.0f - r / 2.0f;
        outline.addRoundedRectangle ((float) x - 3.0f, iy, (float) width + 6.0f, r, 5.0f);

        if (spansZero)
        {
            const float zero = (float) width * zeroFraction;
            // Fills between zero and sliderPos in whichever direction the value lies.
            fill.addRectangle ((float) x + juce::jmin (zero, sliderPos), iy, std::abs (sliderPos - zero), r);
        }
        else
        {
            // A range not crossing zero fills from the left end to sliderPos.
            fill.addRoundedRectangle ((float) x - 2.0f, iy, sliderPos + 3.0f, r, 5.0f);
        }
    }
    else
    {
        const float ix = (float) x + (float) width / 2.0f - r / 2.0f;
        outline.addRoundedRectangle (ix, (float) y - 3.0f, r, (float) height + 6.0f, 5.0f);

        if (spansZero)
        {
            // Flipped because vertical values grow upward from the bottom.
            const float zero = (float) height * (1.0f - zeroFraction);
            fill.addRectangle (ix, (float) y + juce::jmin (zero, sliderPos), r, std::abs (sliderPos - zero));
        }
        else
        {
            // Fills from sliderPos down to the bottom.
            fill.addRoundedRectangle (ix, (float) y + sliderPos - 2.0f, r, (float) height + 3.0f - sliderPos, 5.0f);
        }
    }

    const bool hot = slider.isMouseOverOrDragging();

    if (slider.isEnabled())
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (hot ? 1.0f : 0.7f));
    else
        g.setColour (juce::Colour (0xc0808080));
    g.fillPath (fill);

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    // Outline thickness is 0.3 when disabled, 2 when hovered or dragged, 1.5 otherwise.
    g.strokePath (outline, juce::PathStrokeType (! slider.isEnabled() ? 0.3f : (hot ? 2.0f : 1.5f)));
}

juce::Slider::SliderLayout DrovaLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // The track width also serves as padding around the text box and track.
    const float h = trackWidthFor (panelHeightOf (slider));
    const int W = slider.getWidth();
    const int H = slider.getHeight();
    const auto position = slider.getTextBoxPosition();
    const bool textBeside = position == juce::Slider::TextBoxLeft || position == juce::Slider::TextBoxRight;
    // Keeps at least 30 pixels beside a left or right text box, and 15 pixels of height for one
    // above or below.
    const int minX = textBeside ? 30 : 0;
    const int minY = textBeside ? 0 : 15;

    // The text box is h wider than asked.
    const int tbH = juce::jmax (0, juce::jmin (H - minY, slider.getTextBoxHeight()));
    // Example: W 100, textBoxWidth 50, h 8 gives min (100 + 8, 50 + 8) = 58.
    const float tbW = juce::jmax (0.0f, juce::jmin ((float) (W - minX) + h, (float) slider.getTextBoxWidth() + h));
    const int tbWInt = (int) tbW;

    juce::Slider::SliderLayout layout;

    if (position != juce::Slider::NoTextBox)
    {
        juce::Point<int> origin;
        // Bar sliders always put the text box at the bottom left, whatever position was asked for.
        if (slider.isBar())
            origin = { 0, H - tbH };
        else if (position == juce::Slider::TextBoxLeft)
            origin = { 0, (H - tbH) / 2 };
        else if (position == juce::Slider::TextBoxRight)
            origin = { (int) ((float) W - tbW), (H - tbH) / 2 };
        else if (position == juce::Slider::TextBoxAbove)
            origin = { (int) (((float) W - tbW) * 0.5f), 0 };
        else
            origin = { (int) (((float) W - tbW) * 0.5f), H - tbH };

        // Set only when a text box exists; otherwise textBoxBounds keeps its default.
        layout.textBoxBounds = { origin.x, origin.y, tbWInt, tbH };
    }

    layout.sliderBounds = { 0, 0, W, H };

    if (slider.isBar())
    {
        // Bars shrink by h/6 on every side: h 8 gives 1 pixel.
        layout.sliderBounds = layout.sliderBounds.reduced ((int) (h / 6.0f));
        return layout;
    }

    // Removes the text box's strip from the slider area on the side it occupies.
    if (position == juce::Slider::TextBoxLeft)
        layout.sliderBounds.removeFromLeft (tbWInt);
    else if (position == juce::Slider::TextBoxRight)
        layout.sliderBounds.removeFromRight (tbWInt);
    else if (position == juce::Slider::TextBoxAbove)
        layout.sliderBounds.removeFromTop (tbH);
    else if (position == juce::Slider::TextBoxBelow)
        layout.sliderBounds.removeFromBottom (tbH);

    // Leaves h pixels at each end of travel, more than the thumb's 0.75 h radius, so a thumb at
    // either extreme stays inside the bounds.
    if (slider.isHorizontal())
        layout.sliderBounds = layout.sliderBounds.reduced ((int) h, 0);
    else if (slider.isVertical())
        layout.sliderBounds = layout.sliderBounds.reduced (0, (int) h);

    return layout;
}
} // namespace vemto
