/*
 * Tests the VCA panel, which holds two envelopes, and the resonant filter panel, both built on the
 * parameter tree that ParameterTreeTest provides. Parameters are addressed by string IDs such as
 * "0.34"; setValue writes one into the tree and valueOf reads it back, so each test can check that
 * knobs, mode toggles and envelope previews follow the tree both ways. The VCA tests also check
 * that moving a knob selects its envelope and brings its preview to the front. The layout tests
 * index captionedSliders in the order the binding tests establish and pin the pixel bounds at the
 * default 400 x 650 size.
 */
#include "DrovaLookAndFeel.h"
#include "PanelTestSupport.h"
#include "ResonantFilterComponent.h"
#include "vcaComponent.h"

namespace vemto
{
namespace
{
using namespace panel_test;

class EnvelopePanels : public ParameterTreeTest
{
protected:
    // Returns the EnvComponent children in child-list order, so a later entry is painted in front
    // of an earlier one.
    static std::vector<EnvComponent*> previewsOf (juce::Component& panel) { return childrenOfType<EnvComponent> (panel); }

    static DrovaLookAndFeel& panelLookAndFeel (juce::Component& panel)
    {
        // A reference dynamic_cast throws std::bad_cast if the first slider's look-and-feel is not
        // a DrovaLookAndFeel, so the test fails there; the panel must have at least one captioned
        // slider.
        return dynamic_cast<DrovaLookAndFeel&> (captionedSliders (panel)[0].slider->getLookAndFeel());
    }
};

TEST_F (EnvelopePanels, VcaKnobsAreBoundAndNamedByTheirBytes)
{
    vcaComponent vca (tree);
    EXPECT_EQ (vca.getName(), "vca");
    // The list gives each control's caption and parameter ID in child order: envelope 1's four
    // time knobs, then its three velocity knobs, then the same seven for envelope 2.
    expectControlsBoundTo (vca, tree,
                           { { "ATTACK", "0.34" }, { "DECAY", "0.36" }, { "SUSTAIN", "0.37" }, { "RELEASE", "0.39" },
                             { "VELOCITY PEAK", "0.35" }, { "VELOCITY SUSTAIN", "0.38" }, { "VELOCITY RELEASE", "0.40" },
                             { "ATTACK", "0.48" }, { "DECAY", "0.50" }, { "SUSTAIN", "0.51" }, { "RELEASE", "0.53" },
                             { "VELOCITY PEAK", "0.49" }, { "VELOCITY SUSTAIN", "0.52" }, { "VELOCITY RELEASE", "0.54" } });

    juce::StringArray names;
    for (const auto& s : captionedSliders (vca))
    {
        // Each slider is named by its ID without the "0." prefix, as the joined string below
        // shows.
        names.add (s.slider->getName());
        EXPECT_EQ (&s.slider->getLookAndFeel(), &panelLookAndFeel (vca)); // one instance draws them all
    }
    EXPECT_EQ (names.joinIntoString (" "), "34 36 37 39 35 38 40 48 50 51 53 49 52 54");
}

TEST_F (EnvelopePanels, VcaLayoutAtTheDefaultWidth)
{
    vcaComponent vca (tree);
    // At 400 pixels wide the time row holds four knobs of 100 pixels and the velocity row three of
    // 133 (400 / 3, rounded down), at x = 0, 133 and 266.
    vca.setSize (400, 650);
    const auto s = captionedSliders (vca);

    EXPECT_EQ (s[0].slider->getBounds(), juce::Rectangle<int> (0, 85, 100, 62));
    EXPECT_EQ (s[3].slider->getBounds(), juce::Rectangle<int> (300, 85, 100, 62));
    EXPECT_EQ (s[4].slider->getBounds(), juce::Rectangle<int> (0, 167, 133, 62));
    EXPECT_EQ (s[6].slider->getBounds(), juce::Rectangle<int> (266, 167, 133, 62));
    EXPECT_EQ (s[7].slider->getBounds(), juce::Rectangle<int> (0, 436, 100, 62));  // ENVELOPE 2 time row
    EXPECT_EQ (s[11].slider->getBounds(), juce::Rectangle<int> (0, 518, 133, 62)); // its velocity row
    // Both previews share the same bounds and overlap completely, so which one is in front decides
    // what is seen.
    for (auto* preview : previewsOf (vca))
        EXPECT_EQ (preview->getBounds(), juce::Rectangle<int> (20, 250, 360, 120));
}

TEST_F (EnvelopePanels, MovingAKnobSelectsItsEnvelope)
{
    // Set before construction, so the panel's first read of the tree must already give envelope 1
    // a velocity release of 1.
    setValue ("0.40", 127.0f);
    vcaComponent vca (tree);
    vca.setSize (400, 650);
    auto previews = previewsOf (vca);
    ASSERT_EQ (previews.size(), 2u);
    // Envelope 1 starts selected: highlighted and brought in front of envelope 2.
    auto& env2 = *previews[0];
    auto& env1 = *previews[1];
    auto& laf = panelLookAndFeel (vca);
    EXPECT_TRUE (env1.highlighted);
    EXPECT_FALSE (env2.highlighted);
    EXPECT_FLOAT_EQ (env1.velocityRelease, 1.0f);

    // Release values are read as fractions of 255: 51 / 255 = 0.2. Touching an envelope 2 knob
    // moves the highlight and the look-and-feel flag to envelope 2.
    setValue ("0.53", 51.0f); // ENVELOPE 2 RELEASE
    EXPECT_TRUE (env2.highlighted);
    EXPECT_FALSE (env1.highlighted);
    EXPECT_FALSE (laf.envelope1Selected);
    EXPECT_GT (vca.getIndexOfChildComponent (&env2), vca.getIndexOfChildComponent (&env1));
    EXPECT_FLOAT_EQ (env2.release, 0.2f);

    // Velocity release runs from -127 to 127 and maps to 0 to 1: (value + 127) / 254, so 0 gives
    // 0.5.
    const struct { float value, expected; } releaseVelocities[] = { { -127.0f, 0.0f }, { 0.0f, 0.5f }, { 127.0f, 1.0f } };
    for (const auto& c : releaseVelocities)
    {
        setValue ("0.40", c.value);
        EXPECT_FLOAT_EQ (env1.velocityRelease, c.expected);
    }
    EXPECT_TRUE (vca.isEnvelope1Selected());
    EXPECT_TRUE (laf.envelope1Selected);

    // The first paint sets the look-and-feel's flag from the selection too.
    laf.envelope1Selected = false;
    juce::Image image (juce::Image::ARGB, 400, 650, true);
    juce::Graphics g (image);
    vca.paintEntireComponent (g, false);
    EXPECT_TRUE (laf.envelope1Selected);
}

TEST_F (EnvelopePanels, FilterKnobsAndModeToggles)
{
    ResonantFilterComponent filter (tree);
    EXPECT_EQ (filter.getName(), "resonantFilter");
    // The filter has one envelope, so its knobs come in a different order: the four time knobs,
    // then velocity SUSTAIN, PEAK and RELEASE, then the five filter knobs.
    expectControlsBoundTo (filter, tree,
                           { { "ATTACK", "0.41" }, { "DECAY", "0.43" }, { "SUSTAIN", "0.44" }, { "RELEASE", "0.46" },
                             { "SUSTAIN", "0.45" }, { "PEAK", "0.42" }, { "RELEASE", "0.47" },
                             { "CUTOFF", "0.77" }, { "CUTOFF KEY", "0.78" }, { "ENVELOPE MOD", "0.79" },
                             { "RESONANCE", "0.80" }, { "RES VCA2 MOD", "0.81" } });

    auto* lo = childNamed<juce::ToggleButton> (filter, "LO PASS");
    auto* hi = childNamed<juce::ToggleButton> (filter, "HI PASS");
    ASSERT_NE (lo, nullptr);
    ASSERT_NE (hi, nullptr);
    EXPECT_EQ (lo->getButtonText(), "LO PASS");
    EXPECT_EQ (lo->getRadioGroupId(), 1001);

    // Mode parameter "0.76": 0 is low pass, 1 is high pass, shown by two radio toggles in group
    // 1001.
    setValue ("0.76", 0.0f);
    EXPECT_TRUE (lo->getToggleState());
    EXPECT_FALSE (hi->getToggleState());

    hi->triggerClick();
    // The value is checked only after pump(), so messages posted by the click are handled first.
    pump();
    EXPECT_FLOAT_EQ (valueOf ("0.76"), 1.0f);
    EXPECT_FALSE (lo->getToggleState());

    lo->triggerClick();
    pump();
    EXPECT_FLOAT_EQ (valueOf ("0.76"), 0.0f);
    EXPECT_TRUE (lo->getToggleState());
    EXPECT_FALSE (hi->getToggleState());

    // Clicking the radio button that is already on leaves it on, and the parameter keeps its
    // value.
    lo->triggerClick(); // a radio button that is on stays on
    pump();
    EXPECT_TRUE (lo->getToggleState());

    // A change from the tree, such as a preset load, must move the toggles as well.
    setValue ("0.76", 1.0f); // a preset load
    EXPECT_TRUE (hi->getToggleState());
    EXPECT_FALSE (lo->getToggleState());
    setValue ("0.76", 0.0f);
    EXPECT_FALSE (hi->getToggleState());
    EXPECT_TRUE (lo->getToggleState());
}

TEST_F (EnvelopePanels, FilterModeOneAtConstructionShowsHighPass)
{
    // The mode is set before the panel exists, so the constructor must read it.
    setValue ("0.76", 1.0f);
    ResonantFilterComponent filter (tree);
    EXPECT_TRUE (childNamed<juce::ToggleButton> (filter, "HI PASS")->getToggleState());
    EXPECT_FALSE (childNamed<juce::ToggleButton> (filter, "LO PASS")->getToggleState());
}

TEST_F (EnvelopePanels, FilterEnvelopeKnobsFeedThePreview)
{
    setValue ("0.41", 51.0f);
    ResonantFilterComponent filter (tree);
    // at() throws if the filter has no preview. Its only envelope starts highlighted.
    auto& preview = *previewsOf (filter).at (0);
    EXPECT_FLOAT_EQ (preview.attack, 0.2f);
    EXPECT_TRUE (preview.highlighted);

    // PEAK and velocity SUSTAIN are also read over 255: 255 gives 1 and 102 gives 0.4; velocity
    // release -127 gives 0.
    setValue ("0.42", 255.0f); // PEAK
    EXPECT_FLOAT_EQ (preview.velocityPeak, 1.0f);
    setValue ("0.45", 102.0f); // velocity SUSTAIN
    EXPECT_FLOAT_EQ (preview.velocitySustain, 0.4f);
    setValue ("0.47", -127.0f);
    EXPECT_FLOAT_EQ (preview.velocityRelease, 0.0f);

    const float attack = preview.attack;
    // CUTOFF is not an envelope knob, so the preview's attack must stay unchanged.
    setValue ("0.77", 10.0f); // CUTOFF feeds nothing
    EXPECT_FLOAT_EQ (preview.attack, attack);
}

TEST_F (EnvelopePanels, FilterLayoutAtTheDefaultWidth)
{
    ResonantFilterComponent filter (tree);
    filter.setSize (400, 650);
    const auto s = captionedSliders (filter);

    // The two mode toggles split the 400-pixel width in halves, at y = 40.
    EXPECT_EQ (childNamed (filter, "LO PASS")->getBounds(), juce::Rectangle<int> (0, 40, 200, 40));
    EXPECT_EQ (childNamed (filter, "HI PASS")->getBounds(), juce::Rectangle<int> (200, 40, 200, 40));
    EXPECT_EQ (s[7].slider->getBounds(), juce::Rectangle<int> (0, 110, 100, 100));    // CUTOFF
    EXPECT_EQ (s[10].slider->getBounds(), juce::Rectangle<int> (200, 110, 100, 100)); // RESONANCE
    EXPECT_EQ (s[11].slider->getBounds(), juce::Rectangle<int> (300, 110, 100, 100)); // RES VCA2 MOD
    EXPECT_EQ (s[4].slider->getBounds(), juce::Rectangle<int> (0, 520, 133, 80));     // velocity SUSTAIN
    EXPECT_EQ (s[6].slider->getBounds(), juce::Rectangle<int> (266, 520, 133, 80));
    EXPECT_EQ (s[0].slider->getBounds(), juce::Rectangle<int> (0, 410, 100, 80));     // ATTACK
    EXPECT_EQ (s[3].slider->getBounds(), juce::Rectangle<int> (300, 410, 100, 80));
    EXPECT_EQ (previewsOf (filter)[0]->getBounds(), juce::Rectangle<int> (20, 230, 260, 160));
    // ENVELOPE MOD sits to the right of the 260-pixel-wide preview rather than in the knob row.
    EXPECT_EQ (s[9].slider->getBounds(), juce::Rectangle<int> (310, 260, 80, 100)); // ENVELOPE MOD
}
} // namespace
} // namespace vemto
