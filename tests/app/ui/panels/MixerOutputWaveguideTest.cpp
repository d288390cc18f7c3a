/*
 * Tests the mixer, output and waveguide panels against a live parameter tree. Each test builds a
 * panel, checks which parameter every captioned slider is bound to, drives buttons with
 * triggerClick and pump, and reads or writes parameters through valueOf and setValue. Button rows
 * are checked both ways: from a click to the parameter, and from a direct parameter change back to
 * the toggle states. Layout tests size each panel at its default size and at 1.5 times that size
 * and compare exact pixel bounds.
 */
#include "MixerComponent.h"
#include "OutputComponent.h"
#include "PanelTestSupport.h"
#include "WaveguideComponent.h"

namespace vemto
{
namespace
{
using namespace panel_test;

class MixerPanel : public ParameterTreeTest
{
protected:
    /** The buttons named `name` in child order (octave "1" and LFO range "1" share a name). */
    static std::vector<juce::ToggleButton*> buttonsNamed (juce::Component& panel, const juce::String& name)
    {
        std::vector<juce::ToggleButton*> result;
        for (auto* b : childrenOfType<juce::ToggleButton> (panel))
            if (b->getName() == name)
                result.push_back (b);
        return result;
    }

    static juce::ToggleButton* octaveButton (juce::Component& panel, int number)
    {
        // Octave buttons are named 1 to 8, and only "1" also names an LFO range button, which
        // comes earlier in child order, so the last match is the octave button.
        return buttonsNamed (panel, juce::String (number)).back();
    }

    static juce::ToggleButton* lfoRangeButton (juce::Component& panel, int range)
    {
        // Range "0" is unique, and range "1" is the first of the two buttons named "1".
        return buttonsNamed (panel, juce::String (range)).front();
    }
};

TEST_F (MixerPanel, SlidersAndProxiesAreBoundToTheirParameters)
{
    MixerComponent mixer (tree);
    EXPECT_EQ (mixer.getName(), "mixer");
    // octave and lfoMode are the sixth and seventh captioned sliders, the ones the layout test
    // shows are never given an area.
    expectControlsBoundTo (mixer, tree,
                           { { "LFO RATE", "0.86" }, { "OSC 1", "0.4" }, { "OSC 2", "0.7" }, { "RING MOD", "0.8" },
                             { "NOISE", "0.9" }, { "octave", "0.1" }, { "lfoMode", "0.87" } });

    const auto sliders = captionedSliders (mixer);
    // sliders[0] is LFO RATE, a rotary knob; sliders[1] is the first level fader.
    EXPECT_EQ (sliders[0].slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (sliders[1].slider->getSliderStyle(), juce::Slider::LinearVertical);
}

TEST_F (MixerPanel, OctaveRowFollowsAndDrivesTheOctaveParameter)
{
    setValue ("0.1", 3.0f);
    MixerComponent mixer (tree);
    pump(); // the posted click shows the patch's octave
    EXPECT_TRUE (octaveButton (mixer, 6)->getToggleState());
    // Showing the patch's octave at construction leaves the parameter at 3.
    EXPECT_FLOAT_EQ (valueOf ("0.1"), 3.0f);
    // Not pressed: a pressed button runs a timer until it is drawn, and the panel is unseen.
    EXPECT_EQ (octaveButton (mixer, 6)->getState(), juce::Button::buttonNormal);

    // Each click target with the octave it must write: 1 gives -2, 8 gives 5 and 3 gives 0, so the
    // octave is the button number minus 3, which is why button 6 stands for 3 above.
    const struct { int button; float octave; } clicks[] = { { 1, -2.0f }, { 8, 5.0f }, { 3, 0.0f } };
    for (const auto& c : clicks)
    {
        octaveButton (mixer, c.button)->triggerClick();
        // triggerClick only posts the click, so pump must run before the parameter or the toggles
        // change.
        pump();
        EXPECT_FLOAT_EQ (valueOf ("0.1"), c.octave) << c.button;
        // Exactly one octave button is on after every click, so the row acts as a single choice.
        for (int b = 1; b <= 8; ++b)
            EXPECT_EQ (octaveButton (mixer, b)->getToggleState(), b == c.button);
    }

    setValue ("0.1", 3.0f); // a preset load switches the row without a click
    EXPECT_TRUE (octaveButton (mixer, 6)->getToggleState());
    EXPECT_FALSE (octaveButton (mixer, 3)->getToggleState());
}

TEST_F (MixerPanel, LfoRangeRowDrivesTheLfoModeParameter)
{
    setValue ("0.87", 1.0f);
    MixerComponent mixer (tree);
    pump();
    // The row follows the parameter only from its next change.
    EXPECT_TRUE (lfoRangeButton (mixer, 0)->getToggleState());

    lfoRangeButton (mixer, 1)->triggerClick();
    pump();
    // After a click on range 1 the parameter reads 1 and range 0 is off.
    EXPECT_FLOAT_EQ (valueOf ("0.87"), 1.0f);
    EXPECT_FALSE (lfoRangeButton (mixer, 0)->getToggleState());

    lfoRangeButton (mixer, 0)->triggerClick();
    pump();
    EXPECT_FLOAT_EQ (valueOf ("0.87"), 0.0f);

    // A direct parameter change now moves the toggles, unlike at construction.
    setValue ("0.87", 1.0f);
    EXPECT_TRUE (lfoRangeButton (mixer, 1)->getToggleState());
}

TEST_F (MixerPanel, VcaPairsAreRadioPairsStartingAtVcaOne)
{
    juce::Component strip;
    MixerComponent mixer (tree);
    strip.addAndMakeVisible (mixer);

    using T = MixerComponent;
    // Each consecutive pair shares one radio group id, so a source's two VCA choices exclude each
    // other. Even indices are VCA 1 and start switched on.
    const int groups[] = { 5005, 5005, 1001, 1001, 2002, 2002, 3003, 3003 };
    for (int i = 0; i < 8; ++i)
    {
        auto& toggle = *mixer.vcaToggles[i].toggle;
        EXPECT_EQ (toggle.getRadioGroupId(), groups[i]);
        EXPECT_EQ (toggle.getButtonText(), i % 2 == 0 ? "VCA 1" : "VCA 2");
        EXPECT_EQ (toggle.getToggleState(), i % 2 == 0);
    }

    // Clicking noise VCA 2 turns noise VCA 1 off, while osc 2's pair, in another group, keeps its
    // VCA 1.
    mixer.vcaToggles[T::noiseVca2].toggle->triggerClick();
    pump();
    EXPECT_TRUE (mixer.vcaToggles[T::noiseVca2].toggle->getToggleState());
    EXPECT_FALSE (mixer.vcaToggles[T::noiseVca1].toggle->getToggleState());
    EXPECT_TRUE (mixer.vcaToggles[T::osc2Vca1].toggle->getToggleState());
}

TEST_F (MixerPanel, LayoutAtTheDefaultAndTheEnlargedWidth)
{
    MixerComponent mixer (tree);
    mixer.setSize (400, 650);
    const auto s = captionedSliders (mixer);
    EXPECT_EQ (s[0].slider->getBounds(), juce::Rectangle<int> (250, 57, 90, 90)); // LFO RATE
    EXPECT_EQ (octaveButton (mixer, 1)->getBounds(), juce::Rectangle<int> (25, 195, 35, 18));
    EXPECT_EQ (octaveButton (mixer, 8)->getBounds(), juce::Rectangle<int> (340, 195, 35, 18));
    EXPECT_EQ (lfoRangeButton (mixer, 0)->getBounds(), juce::Rectangle<int> (45, 85, 60, 35));
    EXPECT_EQ (lfoRangeButton (mixer, 1)->getBounds(), juce::Rectangle<int> (105, 85, 60, 35));
    // At width 400 the fader x positions step by 101 or 102 pixels, all at y 345 and 75 by 230.
    const int faderXs[] = { 10, 111, 213, 315 };
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ (s[1 + f].slider->getBounds(), juce::Rectangle<int> (faderXs[f], 345, 75, 230)) << s[1 + f].caption;
    EXPECT_EQ (mixer.vcaToggles[MixerComponent::osc1Vca1].toggle->getBounds(), juce::Rectangle<int> (25, 280, 45, 22));
    EXPECT_EQ (mixer.vcaToggles[MixerComponent::osc2Vca1].toggle->getBounds(), juce::Rectangle<int> (126, 270, 45, 20));
    EXPECT_EQ (mixer.vcaToggles[MixerComponent::ringModVca2].toggle->getBounds(), juce::Rectangle<int> (228, 290, 45, 20));
    EXPECT_EQ (mixer.vcaToggles[MixerComponent::noiseVca1].toggle->getX(), 330);
    // osc1Vca2 is given no area at all.
    EXPECT_TRUE (mixer.vcaToggles[MixerComponent::osc1Vca2].toggle->getBounds().isEmpty());
    EXPECT_TRUE (s[5].slider->getBounds().isEmpty()); // the proxies stay unseen
    EXPECT_TRUE (s[6].slider->getBounds().isEmpty());

    // 600 by 975 is 1.5 times the default. OSC 2's fader goes from (111, 345, 75, 230) to about
    // 1.5 times each value: 166.5 to 167, 517.5 to 517, 112.5 to 112, and exactly 345.
    mixer.setSize (600, 975);
    EXPECT_EQ (s[2].slider->getBounds(), juce::Rectangle<int> (167, 517, 112, 345)); // OSC 2 fader
}

TEST (OutputPanel, GainMovesTheMixerLevelAndTheLayoutFollowsTheWidth)
{
    // Builds its own processor instead of using the fixture and takes the parameter tree from it.
    auto processor = std::make_unique<DrovaSynthLiteAudioProcessor>();
    auto& tree = processor->getParameterTree();
    OutputComponent output (tree);
    EXPECT_EQ (output.getName(), "output");

    // Creation order: REVERB, DELAY, then the GAIN fader on the mixer's Lead level.
    expectControlsBoundTo (output, tree, { { "REVERB", "0.94" }, { "DELAY", "0.95" }, { "GAIN", "4.0" } });
    const auto s = captionedSliders (output);
    EXPECT_EQ (s[2].slider->getSliderStyle(), juce::Slider::LinearVertical);

    output.setSize (230, 650);
    // At 230 wide the GAIN fader takes the right 100 pixels from x 130, and REVERB and DELAY share
    // the left 130.
    EXPECT_EQ (s[2].slider->getBounds(), juce::Rectangle<int> (130, 100, 100, 450));
    EXPECT_EQ (s[0].slider->getBounds(), juce::Rectangle<int> (0, 150, 130, 100));
    EXPECT_EQ (s[1].slider->getBounds(), juce::Rectangle<int> (0, 400, 130, 100));

    output.setSize (345, 975);
    // At 345 by 975 every bound is exactly 1.5 times the one above, for example 130 to 195 and 450
    // to 675.
    EXPECT_EQ (s[2].slider->getBounds(), juce::Rectangle<int> (195, 150, 150, 675));
    EXPECT_EQ (s[0].slider->getBounds(), juce::Rectangle<int> (0, 225, 195, 150));
    EXPECT_EQ (s[1].slider->getBounds(), juce::Rectangle<int> (0, 600, 195, 150));

    output.setSize (230, 100); // too short: sizes stay non-negative
    for (const auto& c : s)
        EXPECT_GE (c.slider->getHeight(), 0);
}

// Adds nothing to ParameterTreeTest; it only gives the waveguide tests their own suite name.
class WaveguidePanel : public ParameterTreeTest
{
};

TEST_F (WaveguidePanel, KnobsAreBoundAndModeButtonsFollowTheParameter)
{
    WaveguideComponent waveguide (tree);
    EXPECT_EQ (waveguide.getName(), "waveguide");
    expectControlsBoundTo (waveguide, tree,
                           { { "PITCH", "0.69" }, { "REGENERATION", "0.70" }, { "HOLD DAMP", "0.71" },
                             { "RELEASE DAMP", "0.72" }, { "DRY MIX", "0.73" }, { "CHORUS MIX", "0.74" },
                             { "CHORUS DEPTH", "0.75" } });

    auto* pipe = childNamed<juce::ToggleButton> (waveguide, "PIPE");
    auto* string = childNamed<juce::ToggleButton> (waveguide, "STRING");
    ASSERT_TRUE (pipe != nullptr && string != nullptr);

    string->triggerClick();
    pump();
    // STRING writes 0 to "0.68" and PIPE writes 1, and the two buttons stay mutually exclusive.
    EXPECT_FLOAT_EQ (valueOf ("0.68"), 0.0f);
    EXPECT_TRUE (string->getToggleState());
    EXPECT_FALSE (pipe->getToggleState());

    pipe->triggerClick();
    pump();
    EXPECT_FLOAT_EQ (valueOf ("0.68"), 1.0f);
    EXPECT_FALSE (string->getToggleState());

    setValue ("0.68", 0.0f); // a preset load flips both
    EXPECT_TRUE (string->getToggleState());
    EXPECT_FALSE (pipe->getToggleState());
}

TEST_F (WaveguidePanel, PipeModeAtConstruction)
{
    // Unlike the LFO range row, the mode buttons read the parameter at construction.
    setValue ("0.68", 1.0f);
    WaveguideComponent waveguide (tree);
    EXPECT_TRUE (childNamed<juce::ToggleButton> (waveguide, "PIPE")->getToggleState());
    EXPECT_FALSE (childNamed<juce::ToggleButton> (waveguide, "STRING")->getToggleState());
}

TEST_F (WaveguidePanel, LayoutAtTheDefaultAndTheEnlargedWidth)
{
    WaveguideComponent waveguide (tree);
    waveguide.setSize (230, 650);
    const auto s = captionedSliders (waveguide);
    // At 230 wide, STRING and PIPE split the width into two 115-pixel halves, 40 high at y 40.
    EXPECT_EQ (childNamed (waveguide, "STRING")->getBounds(), juce::Rectangle<int> (0, 40, 115, 40));
    EXPECT_EQ (childNamed (waveguide, "PIPE")->getBounds(), juce::Rectangle<int> (115, 40, 115, 40));
    EXPECT_EQ (s[4].slider->getBounds(), juce::Rectangle<int> (10, 100, 210, 110)); // DRY MIX
    EXPECT_EQ (s[0].slider->getBounds(), juce::Rectangle<int> (10, 230, 95, 110));  // PITCH
    EXPECT_EQ (s[1].slider->getBounds(), juce::Rectangle<int> (125, 230, 95, 110)); // REGENERATION
    EXPECT_EQ (s[2].slider->getY(), 360);                                            // HOLD DAMP
    EXPECT_EQ (s[6].slider->getBounds(), juce::Rectangle<int> (10, 490, 95, 110));  // CHORUS DEPTH
    EXPECT_EQ (s[5].slider->getX(), 125);                                            // CHORUS MIX

    waveguide.setSize (345, 975); // c = 60, e = 15
    // At 345 wide each half is 172, which is 172.5 truncated, and DRY MIX scales by exactly 1.5
    // from (10, 100, 210, 110).
    EXPECT_EQ (childNamed (waveguide, "STRING")->getBounds(), juce::Rectangle<int> (0, 60, 172, 60));
    EXPECT_EQ (s[4].slider->getBounds(), juce::Rectangle<int> (15, 150, 315, 165));
}
} // namespace
} // namespace vemto
