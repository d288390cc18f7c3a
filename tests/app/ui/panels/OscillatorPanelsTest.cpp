/*
 * Tests the two oscillator panels, OscillatorComponent and Osc2, against the fixture's parameter
 * tree. It checks which parameter ids their captioned knobs bind in creation order, and where
 * knobs, captions and preview components land at the default size. It also checks how the mode
 * toggle switches captions and pulse previews, and which knob changes reach which preview.
 * Previews are fetched by type with childrenOfType, so ramps, pulses and saws are indexed in the
 * order that helper returns.
 */
#include "Osc2.h"
#include "OscillatorComponent.h"
#include "PanelTestSupport.h"

namespace vemto
{
namespace
{
using namespace panel_test;

class OscillatorPanels : public ParameterTreeTest
{
protected:
    // Lists the panel's children of one preview type, in the order childrenOfType returns them.
    template <typename Preview>
    static std::vector<Preview*> previews (juce::Component& panel) { return childrenOfType<Preview> (panel); }
};

TEST_F (OscillatorPanels, KnobsAreBoundToTheirOscillatorsBytesInCreationOrder)
{
    OscillatorComponent osc1 (tree);
    EXPECT_EQ (osc1.getName(), "osc1");
    // Osc1 binds its ramp knobs in three groups of start, end and time: ids 0.19 to 0.21 first,
    // then 0.16 to 0.18, then 0.22 to 0.24. RampKnobsFeedTheirPreviews calls 0.16 ramp 1 and 0.19
    // ramp 2.
    expectControlsBoundTo (osc1, tree,
                           { { "FREQ MULTIPLIER", "0.2" }, { "DETUNE", "0.3" }, { "VIBRATO", "0.10" },
                             { "START", "0.19" }, { "END", "0.20" }, { "TRANSITION TIME", "0.21" },
                             { "START", "0.16" }, { "END", "0.17" }, { "TRANSITION TIME", "0.18" },
                             { "START", "0.22" }, { "END", "0.23" }, { "TRANSITION TIME", "0.24" } });

    Osc2 osc2 (tree);
    EXPECT_EQ (osc2.getName(), "osc2");
    // Osc2's first knob is bound to "0.1", the same id the mixer's octave row drives.
    expectControlsBoundTo (osc2, tree,
                           { { "OCTAVE", "0.1" }, { "DETUNE", "0.6" }, { "FREQ MULTIPLIER", "0.5" }, { "VIBRATO", "0.11" },
                             { "START", "0.28" }, { "END", "0.29" }, { "TRANSITION TIME", "0.30" },
                             { "START", "0.25" }, { "END", "0.26" }, { "TRANSITION TIME", "0.27" },
                             { "START", "0.31" }, { "END", "0.32" }, { "TRANSITION TIME", "0.33" } });
}

TEST_F (OscillatorPanels, LayoutAtTheDefaultWidth)
{
    OscillatorComponent osc1 (tree);
    osc1.setSize (400, 650);
    const auto sliders = captionedSliders (osc1);

    // Row 1 in column order DETUNE, FREQ MULTIPLIER, VIBRATO; rows 2-4 START, END, TIME; e = 100.
    EXPECT_EQ (sliders[1].slider->getBounds(), juce::Rectangle<int> (0, 50, 100, 100));   // DETUNE
    EXPECT_EQ (sliders[0].slider->getBounds(), juce::Rectangle<int> (100, 50, 100, 100)); // FREQ MULTIPLIER
    EXPECT_EQ (sliders[2].slider->getBounds(), juce::Rectangle<int> (200, 50, 100, 100));
    // Row 2 (sliders 3 to 5) is at y 190, row 3 at 340 and row 4 at 490. Row 1 is at 50, so the
    // first gap is 140 and the others 150.
    EXPECT_EQ (sliders[3].slider->getBounds(), juce::Rectangle<int> (0, 190, 100, 100));
    EXPECT_EQ (sliders[8].slider->getBounds(), juce::Rectangle<int> (200, 340, 100, 100));
    EXPECT_EQ (sliders[11].slider->getBounds(), juce::Rectangle<int> (200, 490, 100, 100));

    // The caption sits above its knob at the knob's width.
    for (auto& s : sliders)
        for (auto* child : osc1.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && l->getAttachedComponent() == s.slider)
            {
                EXPECT_EQ (l->getWidth(), s.slider->getWidth());
                EXPECT_EQ (l->getBottom(), s.slider->getY());
            }

    // Ramp previews fill the fourth column from x 300, one per ramp row: ramps[0] in row 2,
    // ramps[2] in row 4.
    const auto ramps = previews<RampComp> (osc1);
    ASSERT_EQ (ramps.size(), 3u);
    EXPECT_EQ (ramps[0]->getBounds(), juce::Rectangle<int> (300, 205, 87, 70));
    EXPECT_EQ (ramps[2]->getBounds(), juce::Rectangle<int> (300, 505, 87, 70));

    const auto pulses = previews<pulseVisualComponent> (osc1);
    ASSERT_EQ (pulses.size(), 3u); // two previews and the mode icon
    // The two pulse previews sit centred under row 3's first two knobs: 35 + 15 = 50, the middle
    // of a 100-wide knob at x 0.
    EXPECT_EQ (pulses[0]->getBounds(), juce::Rectangle<int> (35, 380, 30, 20));
    EXPECT_EQ (pulses[1]->getBounds(), juce::Rectangle<int> (135, 380, 30, 20));
    EXPECT_EQ (pulses[2]->getBounds(), juce::Rectangle<int> (322, 85, 40, 30));

    const auto saws = previews<SawTriangleVisualComponent> (osc1);
    EXPECT_EQ (saws[0]->getBounds(), juce::Rectangle<int> (35, 229, 30, 20)); // 0.575 W truncates to 229 in double precision
    EXPECT_EQ (saws[1]->getBounds(), juce::Rectangle<int> (135, 229, 30, 20));

    // The mode toggle takes row 1's preview column.
    EXPECT_EQ (osc1.modeToggle->getBounds(), juce::Rectangle<int> (300, 65, 87, 70));
    EXPECT_FALSE (osc1.modeComboBox.isVisible());

    Osc2 osc2 (tree);
    osc2.setSize (400, 650);
    const auto octave = captionedSliders (osc2)[0];
    EXPECT_EQ (octave.caption, "OCTAVE");
    EXPECT_TRUE (octave.slider->getBounds().isEmpty()); // attached, never shown
}

TEST_F (OscillatorPanels, ModeToggleSwitchesCaptionsAndPreviews)
{
    OscillatorComponent osc1 (tree);
    Osc2 osc2 (tree);
    EXPECT_EQ (osc1.modeToggle->getName(), "OSC1MODE");
    EXPECT_EQ (osc2.modeToggle->getName(), "OSC2MODE");

    // The mode is checked through both captions and the syncMode flag of every pulse preview, the
    // mode icon included.
    auto expectMode = [] (OscillatorPanel& panel, bool sync)
    {
        EXPECT_EQ (panel.getShapeCaption(), sync ? "SYNC SHAPE" : "PULSE WIDTH");
        EXPECT_EQ (panel.getMixCaption(), sync ? "SYNC MIX" : "PULSE MIX");
        for (auto* p : childrenOfType<pulseVisualComponent> (panel))
            EXPECT_EQ (p->syncMode, sync);
    };

    expectMode (osc1, false);
    expectMode (osc2, true);

    osc1.modeToggle->setToggleState (true, juce::sendNotification);
    // Turning both toggles on puts osc1 in sync mode and osc2 in pulse mode, so the same toggle
    // state means opposite modes on the two panels.
    osc2.modeToggle->setToggleState (true, juce::sendNotification);
    expectMode (osc1, true);
    expectMode (osc2, false);

    // A click is only posted, so pump is needed before the captions change back.
    osc1.modeToggle->triggerClick();
    pump();
    expectMode (osc1, false);
}

TEST_F (OscillatorPanels, RampKnobsFeedTheirPreviews)
{
    setValue ("0.16", 254.0f); // ramp 1 start, before construction
    OscillatorComponent osc1 (tree);
    const auto sliders = captionedSliders (osc1);
    const auto ramps = previews<RampComp> (osc1);
    const auto pulses = previews<pulseVisualComponent> (osc1);
    const auto saws = previews<SawTriangleVisualComponent> (osc1);

    // Ramp previews divide by 255, so 254 gives about 99.6. Pulse shapes divide by 254, so 254
    // gives exactly 100.
    EXPECT_FLOAT_EQ (ramps[1]->start, 100.0f / 255.0f * 254.0f);
    EXPECT_FLOAT_EQ (pulses[0]->shape, 100.0f); // pulse shapes scale by 254

    setValue ("0.17", 255.0f);
    // 255 on ramp 1's end gives 255 / 254 * 100, about 100.39, on the right pulse and exactly 100
    // on the ramp.
    EXPECT_NEAR (pulses[1]->shape, 100.39f, 0.01f);
    EXPECT_FLOAT_EQ (ramps[1]->end, 100.0f);

    setValue ("0.19", 51.0f); // ramp 2 start: ramp preview and left saw/triangle
    EXPECT_FLOAT_EQ (ramps[0]->start, 20.0f);
    EXPECT_FLOAT_EQ (saws[0]->shape, 20.0f);
    // The right saw follows ramp 2's end "0.20", whatever value the tree holds there.
    EXPECT_FLOAT_EQ (saws[1]->shape, static_cast<float> (tree.getRawParameterValue ("0.20")->load() / 255.0 * 100.0));

    setValue ("0.23", 102.0f); // ramp 3 end: right pulse preview's opacity
    EXPECT_FLOAT_EQ (ramps[2]->end, 40.0f);
    EXPECT_FLOAT_EQ (pulses[1]->mix, 40.0f);

    // A transition time changes only its ramp preview.
    const float leftShape = pulses[0]->shape, rightMix = pulses[1]->mix;
    // 127 gives exactly 50 only if the time divides by 254, since 127 / 255 * 100 is about 49.8.
    setValue ("0.18", 127.0f);
    EXPECT_FLOAT_EQ (ramps[1]->time, 50.0f);
    EXPECT_FLOAT_EQ (pulses[0]->shape, leftShape);
    EXPECT_FLOAT_EQ (pulses[1]->mix, rightMix);

    // The mode icon is always drawn fully.
    EXPECT_FLOAT_EQ (pulses[2]->mix, 100.0f);
    Osc2 osc2 (tree);
    // Osc2's third pulse preview, its mode icon, is drawn fully as well.
    EXPECT_FLOAT_EQ (childrenOfType<pulseVisualComponent> (osc2)[2]->mix, 100.0f);
}

TEST_F (OscillatorPanels, RowOneKnobsFeedNoPreview)
{
    OscillatorComponent osc1 (tree);
    const auto ramps = previews<RampComp> (osc1);
    // The captured ramp starts are compared exactly, so any write from DETUNE or VIBRATO would
    // show.
    const float before[] = { ramps[0]->start, ramps[1]->start, ramps[2]->start };
    setValue ("0.3", 20.0f);
    setValue ("0.10", 20.0f);
    EXPECT_EQ (ramps[0]->start, before[0]);
    EXPECT_EQ (ramps[1]->start, before[1]);
    EXPECT_EQ (ramps[2]->start, before[2]);
}
} // namespace
} // namespace vemto
