/*
 * Tests the main editor strip in two ways: how it lays its nine panels side by side from its width
 * and the macro panel's visibility, and how the synthMode and envSelect parameters stay in step
 * with the oscillator mode toggles and the mixer's VCA toggle pairs. Each test builds a fresh
 * strip over the fixture's processor, changes a parameter or a control, then pumps the message
 * loop so the posted notifications run before checking. A mixer click reaches envSelect only
 * through a paint, so those tests paint a small snapshot to push it through.
 */
#include "MainComponent.h"

#include "EditorTestSupport.h"
#include "LookAndFeelTestSupport.h"

using vemto::MainComponent;
using vemto::MixerComponent;

namespace
{
// The numbers passed to the fixture's setParameterValue and parameterValue to reach synthMode and
// envSelect.
constexpr int synthModeByte = 0;
constexpr int envSelectByte = 55;

class MainComponentTest : public editor_test::EditorFixture
{
protected:
    std::unique_ptr<MainComponent> makeStrip()
    {
        auto strip = std::make_unique<MainComponent> (processor.getParameterTree(), processor);
        // The first layout case's size, where the macro panel, shown by default, is 803 wide.
        strip->setSize (2690, 650);
        return strip;
    }

    /** Lets the posted notifications run (proxies, their attachments, the panels' boxes). */
    static void settle() { testing_support::pumpMessagesUntil ([] { return false; }, 60); }

    /** A paint of the strip, which reads the mixer's VCA pairs back into envSelect. */
    static void paintOnce (MainComponent& strip)
    {
        // Any snapshot area runs the strip's paint; only that side effect matters here, so a 10 by
        // 10 corner is enough.
        strip.createComponentSnapshot ({ 0, 0, 10, 10 });
        settle();
    }

    static bool vcaOn (MainComponent& strip, int index)
    {
        // The index is one of MixerComponent's pair enumerators, such as osc2Vca2.
        return strip.getMixerPanel().vcaToggles[index].toggle->getToggleState();
    }
};

// One expected layout: the strip's size, whether the macro panel shows, and each panel's
// horizontal span in the order of the comment below.
struct StripLayout
{
    int width, height;
    bool macroShown;
    std::array<juce::Range<int>, 9> spans; // macro, osc1, osc2, mixer, vca, filter, waveguide, gesture, output
};

TEST_F (MainComponentTest, LaysThePanelsSideBySideFromTheStripWidth)
{
    using R = juce::Range<int>;
    // At 2690 with the macro panel hidden, five 400-wide panels fill 0 to 2000 and three 230-wide
    // ones fill the rest. With it shown, the macro panel takes 803, the filter is cut to 287 at
    // the right edge, and the last three collapse to zero width. The 4035 cases use 600 and 345.
    const StripLayout cases[] {
        { 2690, 650, false, { R (0, 0), R (0, 400), R (400, 800), R (800, 1200), R (1200, 1600), R (1600, 2000),
                              R (2000, 2230), R (2230, 2460), R (2460, 2690) } },
        { 2690, 650, true, { R (0, 803), R (803, 1203), R (1203, 1603), R (1603, 2003), R (2003, 2403), R (2403, 2690),
                             R (2690, 2690), R (2690, 2690), R (2690, 2690) } },
        { 4035, 975, false, { R (0, 0), R (0, 600), R (600, 1200), R (1200, 1800), R (1800, 2400), R (2400, 3000),
                              R (3000, 3345), R (3345, 3690), R (3690, 4035) } },
        { 4035, 975, true, { R (0, 1203), R (1203, 1803), R (1803, 2403), R (2403, 3003), R (3003, 3603), R (3603, 4035),
                             R (4035, 4035), R (4035, 4035), R (4035, 4035) } },
    };

    auto strip = makeStrip();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + (c.macroShown ? " macro shown" : " macro hidden"));
        strip->macroPanelShown = c.macroShown;
        strip->setSize (c.width, c.height);
        // setSize does not relayout when the size is unchanged, as in the first case, so a flip of
        // macroPanelShown alone would keep the old spans.
        strip->resized();

        // In the same order as the spans.
        const juce::Component* panels[] { &strip->getMacroPanel(), &strip->getOsc1Panel(), &strip->getOsc2Panel(),
                                          &strip->getMixerPanel(), &strip->getVcaPanel(), &strip->getFilterPanel(),
                                          &strip->getWaveguidePanel(), &strip->getGesturePanel(), &strip->getOutputPanel() };
        for (size_t i = 0; i < 9; ++i)
        {
            SCOPED_TRACE (panels[i]->getName());
            EXPECT_EQ (panels[i]->getX(), c.spans[i].getStart());
            EXPECT_EQ (panels[i]->getRight(), c.spans[i].getEnd());
            EXPECT_EQ (panels[i]->getY(), 0);
            EXPECT_EQ (panels[i]->getHeight(), c.height);
        }
    }
}

TEST_F (MainComponentTest, KeepsItsProxiesUnseenAndCollapsesTheMacroPanelWhenPaintedInDeepEdit)
{
    auto strip = makeStrip();
    EXPECT_TRUE (strip->macroPanelShown);
    EXPECT_EQ (strip->getOsc1ModeBox().getName(), "osc1Mode");
    EXPECT_EQ (strip->getOsc1ModeBox().getNumItems(), 4);
    EXPECT_EQ (strip->getEnvelopeSelectSlider().getName(), "envelopeSelect");
    // The mode box and envelope slider are proxies with empty bounds, so they are never seen.
    EXPECT_TRUE (strip->getOsc1ModeBox().getBounds().isEmpty());
    EXPECT_TRUE (strip->getEnvelopeSelectSlider().getBounds().isEmpty());
    EXPECT_EQ (strip->getMacroPanel().getWidth(), 803);

    // No resized call here: the paint of the snapshot must collapse the panel on its own.
    strip->macroPanelShown = false;
    // Snapshot point (10, 5) is strip point (2000, 645), the waveguide panel's left edge in the
    // hidden layout.
    const auto image = strip->createComponentSnapshot ({ 1990, 640, 20, 10 });
    EXPECT_EQ (strip->getMacroPanel().getWidth(), 0);
    EXPECT_EQ (strip->getOsc1Panel().getX(), 0);
    EXPECT_EQ (strip->getOutputPanel().getRight(), 2690);
    EXPECT_EQ (image.getPixelAt (10, 5), juce::Colour (0xff222a32)) << "the strip's own ground between panels";

    vemto::testing::saveSnapshotIfAsked (vemto::testing::snapshot (*strip), "mainComponent");
}

TEST_F (MainComponentTest, SynthModeAndTheOscillatorModeTogglesFollowEachOther)
{
    auto strip = makeStrip();
    auto& osc1Toggle = *strip->getOsc1Panel().modeToggle;
    auto& osc2Toggle = *strip->getOsc2Panel().modeToggle;

    // As the expectations show, 1 is osc2 alone, 2 is osc1 alone, and 3 is both; the mode box's id
    // is the value plus one.
    setParameterValue (synthModeByte, 3.0f);
    settle();
    EXPECT_EQ (strip->getOsc1ModeBox().getSelectedId(), 4);
    EXPECT_TRUE (osc1Toggle.getToggleState());
    EXPECT_TRUE (osc2Toggle.getToggleState());

    setParameterValue (synthModeByte, 0.0f);
    settle();
    EXPECT_EQ (strip->getOsc1ModeBox().getSelectedId(), 1);
    EXPECT_FALSE (osc1Toggle.getToggleState());
    EXPECT_FALSE (osc2Toggle.getToggleState());

    osc2Toggle.triggerClick();
    settle();
    EXPECT_TRUE (osc2Toggle.getToggleState());
    EXPECT_EQ (parameterValue (synthModeByte), 1.0f);

    osc1Toggle.triggerClick();
    settle();
    EXPECT_EQ (parameterValue (synthModeByte), 3.0f);
}

TEST_F (MainComponentTest, EnvSelectAndTheMixerVcaPairsFollowEachOther)
{
    auto strip = makeStrip();

    // Value 5 turns on osc2Vca2, ringModVca2 and noiseVca1.
    setParameterValue (envSelectByte, 5.0f);
    settle();
    EXPECT_TRUE (vcaOn (*strip, MixerComponent::osc2Vca2));
    EXPECT_TRUE (vcaOn (*strip, MixerComponent::ringModVca2));
    EXPECT_TRUE (vcaOn (*strip, MixerComponent::noiseVca1));
    EXPECT_FALSE (vcaOn (*strip, MixerComponent::noiseVca2));

    // A click reaches the byte at the strip's next paint.
    strip->getMixerPanel().vcaToggles[MixerComponent::noiseVca2].toggle->triggerClick();
    settle();
    EXPECT_TRUE (vcaOn (*strip, MixerComponent::noiseVca2));
    EXPECT_FALSE (vcaOn (*strip, MixerComponent::noiseVca1));
    EXPECT_EQ (parameterValue (envSelectByte), 5.0f);
    // Only now is the clicked noise pair read back, moving envSelect from 5 to 7.
    paintOnce (*strip);
    EXPECT_EQ (parameterValue (envSelectByte), 7.0f);

    // A pair with neither toggle on changes nothing.
    strip->getMixerPanel().vcaToggles[MixerComponent::osc2Vca2].toggle->setToggleState (false, juce::dontSendNotification);
    paintOnce (*strip);
    EXPECT_EQ (parameterValue (envSelectByte), 7.0f);
}

TEST_F (MainComponentTest, OpeningTheStripKeepsTheSoundsEnvSelectAndSynthMode)
{
    setParameterValue (envSelectByte, 6.0f);
    setParameterValue (synthModeByte, 2.0f);

    auto strip = makeStrip();
    // The paint reads the pairs back into envSelect, so the checks below show that opening the
    // strip sets the toggles from the sound rather than overwriting it.
    settle();
    paintOnce (*strip);

    EXPECT_EQ (parameterValue (envSelectByte), 6.0f);
    EXPECT_EQ (parameterValue (synthModeByte), 2.0f);
    EXPECT_TRUE (vcaOn (*strip, MixerComponent::osc2Vca1));
    EXPECT_TRUE (vcaOn (*strip, MixerComponent::noiseVca2));
    EXPECT_TRUE (vcaOn (*strip, MixerComponent::ringModVca2));
    EXPECT_TRUE (strip->getOsc1Panel().modeToggle->getToggleState());
    EXPECT_FALSE (strip->getOsc2Panel().modeToggle->getToggleState());
}
} // namespace
