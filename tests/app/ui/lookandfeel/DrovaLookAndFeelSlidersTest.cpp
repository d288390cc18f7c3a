/*
 * Checks the colours, drawing side effects and layout that DrovaLookAndFeel gives sliders. Colours
 * come straight from rotaryTrackColour and the static linearTrackColour, for sliders placed in a
 * testing::NamedPanel. The panel's name picks the colour and is matched case-sensitively, as Mixer
 * shows. Drawing tests render single knobs and faders off-screen and probe pixels on the arc or
 * across a row. getSliderLayout is checked under a plain parent of a given height or with no
 * parent, and the public envelope1Selected flag swaps which vca knob names are drawn light.
 */
#include "LookAndFeelTestSupport.h"

namespace vemto
{
namespace
{
using testing::coloursNear;

// Builds a 50×50 rotary knob named sliderName inside a panel named panelName and returns the track
// colour chosen for it; the slider name matters only in the vca cases below.
juce::Colour rotaryColourIn (DrovaLookAndFeel& laf, const juce::String& panelName, const juce::String& sliderName = {})
{
    testing::NamedPanel panel (panelName, 200, 200);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setName (sliderName);
    panel.hold (knob, { 0, 0, 50, 50 });
    return laf.rotaryTrackColour (knob);
}

TEST (DrovaLookAndFeelSliders, RotaryTrackColourByPanel)
{
    DrovaLookAndFeel laf;
    // The oscillator and macro panels share one colour; names without an entry, including Mixer
    // with a capital M and the empty name, fall back to white.
    const std::pair<const char*, juce::uint32> cases[] = {
        { "osc1", 0xff222a32 },   { "osc2", 0xff222a32 },      { "macro", 0xff222a32 },
        { "gestureMapping", 0xff311d14 }, { "mixer", 0xff29195c }, { "resonantFilter", 0xff2c1c5e },
        { "waveguide", 0xff643170 }, { "output", 0xff1d1141 },  { "Mixer", 0xffffffff },
        { "", 0xffffffff },
    };
    for (const auto& [panel, colour] : cases)
        EXPECT_EQ (rotaryColourIn (laf, panel), juce::Colour (colour)) << panel;
}

TEST (DrovaLookAndFeelSliders, EnvelopeKnobsOfTheUnselectedEnvelopeAreLight)
{
    DrovaLookAndFeel laf;
    const juce::Colour light (0xff2341a2), dark (0xff192e73);

    // With envelope 1 not selected, knobs named 34, 36 and 40 are light; the other vca names
    // tried, including 41 and the empty name, stay dark.
    laf.envelope1Selected = false;
    for (auto* name : { "34", "36", "40" })
        EXPECT_EQ (rotaryColourIn (laf, "vca", name), light) << name;
    for (auto* name : { "33", "41", "48", "50", "54", "" })
        EXPECT_EQ (rotaryColourIn (laf, "vca", name), dark) << name;

    // Selecting envelope 1 moves the light set to 48, 50 and 54; 34, 36 and 40 turn dark, and
    // neighbours such as 47 and 55 stay dark.
    laf.envelope1Selected = true;
    for (auto* name : { "48", "50", "54" })
        EXPECT_EQ (rotaryColourIn (laf, "vca", name), light) << name;
    for (auto* name : { "34", "36", "40", "41", "47", "55" })
        EXPECT_EQ (rotaryColourIn (laf, "vca", name), dark) << name;
}

TEST (DrovaLookAndFeelSliders, LinearTrackColourByPanel)
{
    // Unlike rotary knobs, an unmatched panel name such as unnamed takes the same colour as
    // gestureMapping rather than white.
    const std::pair<const char*, juce::uint32> cases[] = {
        { "mixer", 0xff29195c }, { "output", 0xff1d1141 }, { "macroEditWindow", 0xff222a32 },
        { "gestureMapping", 0xff311d14 }, { "unnamed", 0xff311d14 },
    };
    for (const auto& [panelName, colour] : cases)
    {
        testing::NamedPanel panel (panelName, 200, 200);
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        panel.hold (slider, { 0, 0, 100, 20 });
        // linearTrackColour is static, so no DrovaLookAndFeel instance is needed; it is given only
        // the slider.
        EXPECT_EQ (DrovaLookAndFeel::linearTrackColour (slider), juce::Colour (colour)) << panelName;
    }
}

TEST (DrovaLookAndFeelSliders, DrawingLeavesKnobsWithoutWheelAndTextBoxesReadOnly)
{
    DrovaLookAndFeel laf;
    testing::NamedPanel panel ("mixer", 300, 300);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
    for (auto* s : { &knob, &fader })
    {
        s->setLookAndFeel (&laf);
        // Both sliders start with editable text boxes, so the drawing step can be seen turning
        // that off.
        s->setTextBoxIsEditable (true);
    }
    panel.hold (knob, { 0, 0, 80, 100 });
    panel.hold (fader, { 100, 0, 40, 200 });
    // The wheel starts enabled, so a false reading later comes from painting.
    ASSERT_TRUE (knob.isScrollWheelEnabled());

    // The snapshots are thrown away; they are taken only so that the look-and-feel paints each
    // slider and changes its settings.
    testing::snapshot (knob);
    testing::snapshot (fader);

    // After painting, the rotary knob has lost its wheel and both text boxes are read-only, while
    // the fader keeps its wheel.
    EXPECT_FALSE (knob.isScrollWheelEnabled());
    EXPECT_FALSE (knob.isTextBoxEditable());
    EXPECT_FALSE (fader.isTextBoxEditable());
    EXPECT_TRUE (fader.isScrollWheelEnabled());

    knob.setLookAndFeel (nullptr);
    fader.setLookAndFeel (nullptr);
}

/** A knob in the mixer drawn directly with its arc from -2.5 to 2.5 radians (0 at the top). */
juce::Image drawKnob (DrovaLookAndFeel& laf, double minimum, float sliderPos)
{
    testing::NamedPanel panel ("mixer", 200, 200);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // A minimum of -127 gives a signed range from -127 to 127. sliderPos goes to drawRotarySlider
    // as given, so 0.5 lands at angle 0, 0.7 at -2.5 + 0.7 × 5 = 1.0, and 0.3 at -1.0.
    knob.setRange (minimum, 127.0, 1.0);
    panel.hold (knob, { 0, 0, 100, 100 });
    return testing::render (100, 100, [&] (juce::Graphics& g) {
        laf.drawRotarySlider (g, 0, 0, 100, 100, sliderPos, -2.5f, 2.5f, knob);
    });
}

/** The pixel on the arc (radius 31.45 around the centre) at `angle` radians from the top. */
juce::Colour arcPixel (const juce::Image& image, float angle)
{
    // A radius of 31.45 puts angle 0 at (50, 19), since 50 − 31.45 = 18.55 rounds to 19; x grows
    // with sin, so positive angles lie to the right of the top.
    const float r = 31.45f;
    return image.getPixelAt ((int) std::lround (50.0f + r * std::sin (angle)), (int) std::lround (50.0f - r * std::cos (angle)));
}

TEST (DrovaLookAndFeelSliders, SignedKnobsDrawTheirValueFromTheTopCentre)
{
    DrovaLookAndFeel laf;
    const juce::Colour track (0xff29195c), thumb (0xffd3d3d3);
    // A value pixel is any colour clear of the track (tolerance 8) with green above 100, so the
    // test does not need the exact fill colour.
    auto isValueColour = [&] (juce::Colour c) { return ! coloursNear (c, track, 8) && c.getGreen() > 100; };

    // An unsigned knob at 0.5 fills from the arc start up to the thumb at the top, so -0.4 is lit
    // and 0.4 is still track.
    const auto unsignedMiddle = drawKnob (laf, 0.0, 0.5f);
    EXPECT_TRUE (isValueColour (arcPixel (unsignedMiddle, -0.4f)));
    EXPECT_TRUE (coloursNear (arcPixel (unsignedMiddle, 0.4f), track));
    EXPECT_TRUE (coloursNear (arcPixel (unsignedMiddle, 0.0f), thumb));

    // For a signed knob, 0.5 is zero, so nothing is filled on either side of the top.
    const auto signedMiddle = drawKnob (laf, -127.0, 0.5f);
    EXPECT_TRUE (coloursNear (arcPixel (signedMiddle, -0.4f), track));
    EXPECT_TRUE (coloursNear (arcPixel (signedMiddle, 0.4f), track));

    const auto signedUp = drawKnob (laf, -127.0, 0.7f);   // value at 1.0 radian
    EXPECT_TRUE (isValueColour (arcPixel (signedUp, 0.4f)));
    EXPECT_TRUE (coloursNear (arcPixel (signedUp, -0.4f), track));
    // 1.8 lies past the value at 1.0, so the fill stops before it.
    EXPECT_TRUE (coloursNear (arcPixel (signedUp, 1.8f), track));

    const auto signedDown = drawKnob (laf, -127.0, 0.3f); // value at -1.0 radian
    EXPECT_TRUE (isValueColour (arcPixel (signedDown, -0.4f)));
    EXPECT_TRUE (coloursNear (arcPixel (signedDown, 0.4f), track));
}

/** Number of painted pixels across row y of the image. */
int paintedWidth (const juce::Image& image, int y)
{
    // Only pixels more than half opaque (alpha above 128) count, so faint anti-aliased edges are
    // left out.
    int count = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        count += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    return count;
}

TEST (DrovaLookAndFeelSliders, LinearTrackWidthScalesWithPanelHeight)
{
    DrovaLookAndFeel laf;
    // A track width of 8 at a 650 panel and 12 at 975 keeps the 2:3 ratio of the heights; at 400
    // the expected width is 6, more than 400/650 × 8 ≈ 4.9.
    for (auto [panelHeight, expected] : { std::pair { 650, 8 }, { 400, 6 }, { 975, 12 } })
    {
        testing::NamedPanel panel ("output", 100, panelHeight);
        juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        panel.hold (fader, { 0, 0, 40, 300 });
        // Value at the bottom: the row at y = 100 crosses only the background track.
        const auto image = testing::render (40, 300, [&] (juce::Graphics& g) {
            // The slider area runs from y 10 to 290, and sliderPos 288 sits 2 px above its bottom.
            laf.drawLinearSlider (g, 0, 10, 40, 280, 288.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, fader);
        });
        EXPECT_NEAR (paintedWidth (image, 100), expected, 1) << panelHeight;
        // The centre of that row shows the output track colour.
        EXPECT_TRUE (coloursNear (image.getPixelAt (20, 100), juce::Colour (0xff1d1141))) << panelHeight;
    }
}

/** Text boxes asked for: 40 wide under faders, 50 beside weights, 60 under knobs. */
int textBoxWidthFor (juce::Slider::SliderStyle style)
{
    if (style == juce::Slider::LinearBarVertical)
        return 40;
    return style == juce::Slider::LinearHorizontal ? 50 : 60;
}

TEST (DrovaLookAndFeelSliders, LayoutInsetsAndTextBoxes)
{
    DrovaLookAndFeel laf;
    struct Case
    {
        const char* what;
        int panelHeight; // 0: no parent
        juce::Slider::SliderStyle style;
        juce::Slider::TextEntryBoxPosition textBox;
        juce::Rectangle<int> size;
        juce::Rectangle<int> sliderBounds, textBoxBounds;
    };
    // Faders are inset top and bottom by 8 under a 650 panel and by 6 under a 400 panel or with no
    // parent. Weights get a 58-wide text box centred in the 30 height and an 8-px gap on the other
    // side of the track: 58 + 8 = 66 for text on the left, 142 − 8 = 134 for text on the right.
    // Knob text boxes are 68 wide, centred at (80 − 68) / 2 = 6. The bar fader keeps its whole
    // area inset by 1 px, with a 48-wide text box in its bottom 20 rows.
    const Case cases[] = {
        { "fader, 650 panel", 650, juce::Slider::LinearVertical, juce::Slider::NoTextBox, { 40, 300 }, { 0, 8, 40, 284 }, {} },
        { "fader, 400 panel", 400, juce::Slider::LinearVertical, juce::Slider::NoTextBox, { 40, 300 }, { 0, 6, 40, 288 }, {} },
        { "fader, no parent", 0, juce::Slider::LinearVertical, juce::Slider::NoTextBox, { 40, 300 }, { 0, 6, 40, 288 }, {} },
        { "weight, text left", 650, juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft, { 200, 30 }, { 66, 0, 126, 30 }, { 0, 5, 58, 20 } },
        { "weight, text right", 650, juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight, { 200, 30 }, { 8, 0, 126, 30 }, { 142, 5, 58, 20 } },
        { "knob, text below", 650, juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow, { 80, 100 }, { 0, 0, 80, 80 }, { 6, 80, 68, 20 } },
        { "knob, text above", 650, juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxAbove, { 80, 100 }, { 0, 20, 80, 80 }, { 6, 0, 68, 20 } },
        { "bar fader", 650, juce::Slider::LinearBarVertical, juce::Slider::TextBoxBelow, { 40, 300 }, { 1, 1, 38, 298 }, { 0, 280, 48, 20 } },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, c.textBox);
        // The widths asked for through textBoxWidthFor differ from the widths the layout returns,
        // which the cases record.
        slider.setTextBoxStyle (c.textBox, false, textBoxWidthFor (c.style), 20);
        slider.setSize (c.size.getWidth(), c.size.getHeight());
        // With panelHeight 0 the parent is left unused and the slider has no parent.
        juce::Component parent;
        if (c.panelHeight > 0)
        {
            parent.setSize (300, c.panelHeight);
            parent.addAndMakeVisible (slider);
        }

        const auto layout = laf.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.sliderBounds) << c.what;
        // Text box bounds are compared only when the slider has a text box.
        if (c.textBox != juce::Slider::NoTextBox)
        {
            EXPECT_EQ (layout.textBoxBounds, c.textBoxBounds) << c.what;
        }
    }
}

TEST (DrovaLookAndFeelSliders, MixerFaderDrawsTrackValueAndRing)
{
    DrovaLookAndFeel laf;
    testing::NamedPanel panel ("mixer", 200, 650);
    juce::Slider fader (juce::Slider::LinearBarVertical, juce::Slider::TextBoxBelow);
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 20);
    fader.setRange (0.0, 127.0, 1.0);
    fader.setValue (64.0);
    fader.setLookAndFeel (&laf);
    panel.hold (fader, { 0, 0, 40, 300 });

    // The snapshot paints the fader through laf; the image must hold the mixer track colour and
    // the knob test's thumb colour, and painting leaves the text box read-only.
    const auto image = testing::snapshot (fader);
    EXPECT_TRUE (testing::containsColour (image, juce::Colour (0xff29195c)));
    EXPECT_TRUE (testing::containsColour (image, juce::Colour (0xffd3d3d3)));
    EXPECT_FALSE (fader.isTextBoxEditable());
    testing::saveSnapshotIfAsked (image, "mixer-fader");

    fader.setLookAndFeel (nullptr);
}
} // namespace
} // namespace vemto
