/*
 * Checks how addLabelledParameterSlider fills a LabelledControl inside a bare panel built from the
 * shared parameter-tree fixture. The caption label is attached above the slider and follows its
 * bounds. The id "12" yields a slider with no attachment. A second call replaces the slider, its
 * attachment and its listener wiring. An empty caption can be kept off the panel entirely.
 */
#include "LabelledControl.h"
#include "PanelTestSupport.h"

namespace vemto
{
namespace
{
using namespace panel_test;

// control is declared after panel, so it is destroyed first, while panel still exists.
class LabelledControlTest : public ParameterTreeTest
{
protected:
    juce::Component panel;
    LabelledControl control;
};

TEST_F (LabelledControlTest, CaptionSitsAboveTheSliderAtItsWidth)
{
    addLabelledParameterSlider (panel, control, tree, "CUTOFF", nullptr, "77", {});
    EXPECT_EQ (control.label.getText(), "CUTOFF");
    EXPECT_EQ (control.label.getAttachedComponent(), control.slider.get());
    EXPECT_FALSE (control.label.isAttachedOnLeft());
    EXPECT_EQ (control.label.getJustificationType(), juce::Justification::centredBottom);
    EXPECT_EQ (control.slider->getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (control.label.getWidth(), 0); // never given bounds: neither is visible

    // Attachment makes the label follow the slider: bounds (10, 100, 80, 80) put the label at x
    // 10, width 80, with its bottom at 100, the slider's top.
    control.slider->setBounds (10, 100, 80, 80);
    EXPECT_EQ (control.label.getWidth(), 80);
    EXPECT_EQ (control.label.getBottom(), 100);
    EXPECT_EQ (control.label.getX(), 10);
}

TEST_F (LabelledControlTest, ReservedByteGivesAnUnboundSlider)
{
    addLabelledParameterSlider (panel, control, tree, "SPARE", nullptr, "12", {});
    ASSERT_NE (control.slider, nullptr);
    EXPECT_EQ (control.attachment, nullptr);
    EXPECT_TRUE (control.slider->isVisible());
    EXPECT_EQ (control.label.getText(), "SPARE");
}

TEST_F (LabelledControlTest, FillingTwiceReplacesSliderAndAttachment)
{
    struct Counter : juce::Slider::Listener
    {
        int calls = 0;
        void sliderValueChanged (juce::Slider*) override { ++calls; }
    } listener;

    addLabelledParameterSlider (panel, control, tree, "A", &listener, "77", {});
    // A SafePointer clears itself when its slider is deleted, which is how the test sees that the
    // second call destroyed the first slider.
    juce::Component::SafePointer<juce::Slider> first (control.slider.get());

    ParameterSliderStyle fader;
    fader.sliderStyle = juce::Slider::LinearVertical;
    fader.captionJustification = juce::Justification::centredTop;
    // With nameSliderByByteIndex set, the slider takes the parameter id "78" as its name, checked
    // below.
    fader.nameSliderByByteIndex = true;
    addLabelledParameterSlider (panel, control, tree, "B", &listener, "78", fader);

    EXPECT_EQ (first.getComponent(), nullptr); // the first slider is gone
    EXPECT_EQ (captionedSliders (panel).size(), 1u);
    EXPECT_EQ (control.slider->getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (control.slider->getName(), "78");
    EXPECT_EQ (control.label.getText(), "B");

    // Only the new binding is live, and the listener hears only the new slider.
    setValue ("0.77", 30.0f);
    // The old id is set first and the new one second. The slider ends at 40 and the listener
    // counts one change, so neither the old attachment nor the old slider reacts.
    setValue ("0.78", 40.0f);
    EXPECT_DOUBLE_EQ (control.slider->getValue(), 40.0);
    EXPECT_EQ (listener.calls, 1);
}

TEST_F (LabelledControlTest, EmptyCaptionMayLeaveTheLabelOut)
{
    ParameterSliderStyle weights;
    weights.captionOnlyWhenNotEmpty = true;
    // The caption is empty, so with captionOnlyWhenNotEmpty the label never joins the panel, while
    // the slider is still attached to "105".
    addLabelledParameterSlider (panel, control, tree, {}, nullptr, "105", weights);
    EXPECT_EQ (control.label.getParentComponent(), nullptr);
    EXPECT_NE (control.attachment, nullptr);
}
} // namespace
} // namespace vemto
