// Text buttons, toggle buttons and tick boxes of DrovaLookAndFeel.

#include "DrovaLookAndFeel.h"
#include "DrovaStyleNames.h"
#include "Palette.h"

namespace vemto
{
using namespace styleNames;

namespace
{
// Tick-box fills of the panels whose toggles are coloured blocks.
const juce::Colour waveguideTickColour { 0xff8c459d };
// Both the resonant filter's inset fill and the mixer's full-box fill use this colour.
const juce::Colour filterTickColour { 0xff3e2884 };
// Fills any button captioned "SAVE", whether or not it is toggled on.
const juce::Colour saveButtonColour { palette::blue };
// A 2-pixel ring drawn just inside a button that holds keyboard focus.
const juce::Colour focusOutlineColour { 0xffffffff };

/** Two thick strokes meeting at the bottom centre, stretched over the box less 5 pixels a side. */
juce::Path makeTick (float x, float y, float w, float h, float thickness)
{
    juce::Path tick;
    // The second stroke starts above the box (y - 0.8h), so the raw path is taller than the box.
    // scaleToFit below squeezes the whole shape back inside.
    tick.addLineSegment ({ x, y, x + 0.5f * w, y + h }, thickness);
    tick.addLineSegment ({ x + w, y - 0.8f * h, x + 0.5f * w, y + h }, thickness);
    // Proportions are not kept, so the tick fills the box less 5 px a side. jmax stops a box under
    // 10 px from giving a negative size.
    tick.scaleToFit (x + 5.0f, y + 5.0f, juce::jmax (0.0f, w - 10.0f), juce::jmax (0.0f, h - 10.0f), false);
    return tick;
}
} // namespace

// The colour JUCE passes is ignored: the fill comes only from the button text and its toggle
// state.
void DrovaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto text = button.getButtonText();
    const bool on = button.getToggleState();

    auto colour = controlColour;
    // Category colours apply only while the button is toggled on. An unselected BASS, CHORDS or
    // LEAD button shows the plain control colour.
    if (text == "CHORDS" && on)
        colour = chordsColour;
    else if (text == "BASS" && on)
        colour = bassColour;
    else if (text == "LEAD" && on)
        colour = leadColour;
    else if (text == "SAVE")
        colour = saveButtonColour;

    // Pressed wins over hovered, so a button that is both down and hovered gets the stronger 0.2
    // shift.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.05f);

    // The half-pixel inset puts a 1-pixel stroke on whole pixels. jmax keeps a 0- or 1-pixel
    // button from a negative size.
    const juce::Rectangle<float> bounds (0.5f, 0.5f,
                                         juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                         juce::jmax (0.0f, (float) button.getHeight() - 1.0f));
    // Corners scale with height: a 30-pixel button gets 5-pixel corners.
    const float corner = (float) button.getHeight() / 6.0f;

    g.setColour (colour);

    const bool flatLeft = button.isConnectedOnLeft();
    const bool flatRight = button.isConnectedOnRight();
    const bool flatTop = button.isConnectedOnTop();
    const bool flatBottom = button.isConnectedOnBottom();

    if (flatLeft || flatRight || flatTop || flatBottom)
    {
        juce::Path path;
        // A corner stays rounded only when neither side meeting it is connected. Joined on the
        // left, both left corners turn square.
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  corner, corner,
                                  ! (flatLeft || flatTop), ! (flatRight || flatTop),
                                  ! (flatLeft || flatBottom), ! (flatRight || flatBottom));
        g.fillPath (path);
        // Joined buttons also get an outline, in the combo-box outline colour found through the
        // button.
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.fillRoundedRectangle (bounds, corner);
    }

    // The button that Return would press.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (focusOutlineColour);
        g.drawRoundedRectangle (bounds.reduced (1.0f), corner, 2.0f);
    }
}

juce::Font DrovaLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto panel = parentName (button);

    // By default the font is half the button height, e.g. 15 for a 30-pixel button.
    float height = 0.5f * (float) buttonHeight;
    // Dialog buttons scale with the dialog's width instead: a 700-pixel dialog gives 700 ×
    // 0.034285713 = 24.
    if (panel == saveWindow || panel == loadWindow)
        height = (float) button.getParentComponent()->getWidth() * 0.034285713f;
    else if (panel == modeWindow)
        height = 20.0f;

    return labelFont.withHeight (height);
}

void DrovaLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Without a grandparent, the font keeps whatever height the last draw left on toggleFont.
    if (auto* outer = grandparent (button))
    {
        // The height follows the outer panel but never drops below 12: 650 px gives 12, and 975 px
        // gives 18.
        toggleFont.setHeight (juce::jmax (12.0f, (float) outer->getHeight() * 0.01846153846f));

        // Tool-bar toggles override that with 30 % of their direct parent's height, e.g. 12 for a
        // 40-pixel bar.
        if (parentName (button) == toolbar)
            toggleFont.setHeight (0.3f * (float) button.getParentComponent()->getHeight());
    }

    g.setFont (toggleFont);

    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    drawTickBox (g, button, 0.0f, 0.0f, width, height, button.getToggleState(), button.isEnabled(),
                 shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 12, 0.0f);

    // An unticked caption is white whatever the button's own text colour.
    if (! button.getToggleState())
    {
        g.setColour (juce::Colours::white);
        // This is painted over the first caption in the same place, so every unticked caption ends
        // up white.
        g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                          juce::Justification::centred, 12, 0.0f);
    }
}

// The enabled, hover and down flags are ignored; only the panel and the tick state choose the
// look.
void DrovaLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                    float h, bool ticked, bool, bool, bool)
{
    const auto panel = parentName (component);
    // Corners never go below 4 px: h = 21 gives 4, and h = 35 gives 5.
    const float corner = juce::jmax (h / 7.0f, 4.0f);
    const juce::Rectangle<float> box (x, y, w, h);
    // The inset is 20 % of the height on every side, so a 60 × 20 box becomes 52 × 12.
    const auto inset = box.reduced (0.2f * h);

    auto drawBlockTickBox = [&] (juce::Colour tickedColour, juce::Rectangle<float> tickedArea)
    {
        g.setColour (juce::Colour (0x00ffffff));
        g.fillRoundedRectangle (box, corner);

        if (ticked)
        {
            g.setColour (tickedColour);
            g.fillRoundedRectangle (tickedArea, corner);
        }
    };

    if (panel == waveguide)
    {
        drawBlockTickBox (waveguideTickColour, inset);
    }
    else if (panel == resonantFilter)
    {
        drawBlockTickBox (filterTickColour, inset);
    }
    else if (panel == mixer)
    {
        // The mixer fills the whole box rather than the inset.
        drawBlockTickBox (filterTickColour, box);
    }
    else if (isOscillatorPanel (panel))
    {
        // The oscillator toggles show only their captions.
    }
    else if (panel == toolbar)
    {
        auto fillShape = [&]
        {
            // A square toggle becomes a circle; any other shape becomes a pill with corners of
            // h/7.
            if (juce::approximatelyEqual (w, h))
                g.fillEllipse (box);
            else
                g.fillRoundedRectangle (box, h * 0.1428571429f);
        };

        g.setColour (controlColour);
        // The control-colour base is always drawn, and when ticked the dark fill covers it.
        fillShape();

        if (ticked)
        {
            g.setColour (darkColour);
            fillShape();
        }
    }
    else
    {
        // Default style: a white outline 0.2 × corner thick, plus a tick whose stroke is as thick
        // as the corner radius when ticked.
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (box, corner, 0.2f * corner);

        if (ticked)
            g.fillPath (makeTick (x, y, w, h, corner));
    }
}
} // namespace vemto
