/*
 * Builds the panel for two envelopes: fourteen knobs, seven per envelope, each named by its byte
 * index, and two previews that overlap. The constructor creates the sliders with this component as
 * their listener, then feeds every knob's current value into its preview. When a knob moves, its
 * envelope becomes the selected one (preview in front, highlighted, look-and-feel flag set), its
 * preview field is updated and the panel repaints. paint reads the previews' highlighted flags to
 * frame the selected section. resized lays out envelope 1's rows from the top and envelope 2's
 * from the bottom, and both previews share one rectangle.
 */
#include "vcaComponent.h"

#include "Palette.h"
#include "PanelTypeface.h"

namespace vemto
{
namespace
{
// One table entry: the knob's caption, where its byte sits within an envelope, and which preview
// field it drives.
struct EnvelopeKnob
{
    const char* caption;
    int byteOffset; // from the envelope's first byte (attack)
    EnvelopeField field;
};

// In creation and layout order: the time row, then the velocity row.
const EnvelopeKnob envelopeKnobs[vcaComponent::knobsPerEnvelope] = {
    { "ATTACK", 0, EnvelopeField::attack },
    { "DECAY", 2, EnvelopeField::decay },
    { "SUSTAIN", 3, EnvelopeField::sustain },
    { "RELEASE", 5, EnvelopeField::release },
    { "VELOCITY PEAK", 1, EnvelopeField::velocityPeak },
    { "VELOCITY SUSTAIN", 4, EnvelopeField::velocitySustain },
    { "VELOCITY RELEASE", 6, EnvelopeField::velocityRelease },
};
// The first four table entries make up the time row of four cells; the other three make up the
// velocity row of three cells.
constexpr int timeKnobs = 4;
// The first byte of each envelope. Adding the offsets 0 to 6 gives bytes 34-40 for envelope 1 and
// 48-54 for envelope 2; for example, envelope 2's DECAY is 48 + 2 = 50.
constexpr int firstBytes[2] = { 34, 48 };

const juce::Colour panelColour { 0xff2341a2 };
const juce::Colour sectionColour { 0xff192e73 };
const juce::Colour dimTitleColour { 0xffb6b6b6 };
} // namespace

// The font is built from typeface, which is declared before it, so the typeface already exists
// when the font is constructed.
vcaComponent::vcaComponent (juce::AudioProcessorValueTreeState& parameters)
    : typeface (createPanelTitleTypeface()), font (typeface), state (parameters)
{
    envelope2Preview.highlighted = false;
    setName ("vca");

    addAndMakeVisible (envelope1Preview);
    addAndMakeVisible (envelope2Preview);
    envelope1Preview.toFront (false);

    // The slider names are the byte strings, so envelope 1's ATTACK is named "34".
    for (int envelope = 0; envelope < 2; ++envelope)
        for (int k = 0; k < knobsPerEnvelope; ++k)
            addParameterSlider (knobs[envelope][k], state, envelopeKnobs[k].caption, this,
                                juce::String (firstBytes[envelope] + envelopeKnobs[k].byteOffset));

    // This runs as a second pass, after every slider exists, so that each preview starts from the
    // current values of its seven knobs.
    for (int envelope = 0; envelope < 2; ++envelope)
        for (int k = 0; k < knobsPerEnvelope; ++k)
            feedEnvelopePreview (envelope == 0 ? envelope1Preview : envelope2Preview, envelopeKnobs[k].field,
                                 knobs[envelope][k].slider->getValue());
}

vcaComponent::~vcaComponent() = default;

// A new style is built on each call; each one points at this panel's own look-and-feel.
void vcaComponent::addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                                       juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex)
{
    ParameterSliderStyle style;
    style.lookAndFeel = &lookAndFeel;
    style.nameSliderByByteIndex = true;
    addLabelledParameterSlider (*this, control, tree, caption, listener, byteIndex, style);
}

// Any value other than 0 selects envelope 2. This method does not repaint; sliderValueChanged
// calls repaint after it.
void vcaComponent::selectEnvelope (int envelope)
{
    auto& selected = envelope == 0 ? envelope1Preview : envelope2Preview;
    auto& other = envelope == 0 ? envelope2Preview : envelope1Preview;
    selected.toFront (false);
    selected.highlighted = true;
    other.highlighted = false;
    // paint writes this flag again from the highlight, so the two never drift apart.
    lookAndFeel.envelope1Selected = envelope == 0;
}

// Searches all fourteen knobs one by one. A slider that is not among them changes nothing.
void vcaComponent::sliderValueChanged (juce::Slider* slider)
{
    for (int envelope = 0; envelope < 2; ++envelope)
        for (int k = 0; k < knobsPerEnvelope; ++k)
            if (knobs[envelope][k].slider.get() == slider)
            {
                // The envelope is selected first, so the repaint below shows both the new
                // selection and the new value.
                selectEnvelope (envelope);
                feedEnvelopePreview (envelope == 0 ? envelope1Preview : envelope2Preview, envelopeKnobs[k].field,
                                     slider->getValue());
                repaint();
                return;
            }
}

// Every size follows the width. For w = 400: the title band is 75, each row is 82 high with a
// margin of 10 above and below, time cells are 100 wide and velocity cells are 133 wide.
void vcaComponent::resized()
{
    const int w = getWidth();
    const int margin = truncated (0.025 * w);
    const int rowHeight = truncated (0.20625 * w);
    auto area = getLocalBounds();

    // removeFromLeft takes cells from a copy of the bounds; if a row runs past the width, its last
    // cells get whatever is left.
    auto layRow = [] (LabelledControl* row, int count, juce::Rectangle<int> bounds, int cellWidth)
    {
        for (int k = 0; k < count; ++k)
            row[k].slider->setBounds (bounds.removeFromLeft (cellWidth));
    };

    area.removeFromTop (truncated (0.1875 * w));
    layRow (knobs[0], timeKnobs, area.removeFromTop (rowHeight).reduced (0, margin), w / 4);
    layRow (knobs[0] + timeKnobs, knobsPerEnvelope - timeKnobs, area.removeFromTop (rowHeight).reduced (0, margin), w / 3);

    // Envelope 2 is laid out from the bottom up, so its velocity row sits lowest and its time row
    // above it. This mirrors envelope 1.
    area.removeFromBottom (truncated (0.15 * w));
    layRow (knobs[1] + timeKnobs, knobsPerEnvelope - timeKnobs, area.removeFromBottom (rowHeight).reduced (0, margin), w / 3);
    layRow (knobs[1], timeKnobs, area.removeFromBottom (rowHeight).reduced (0, margin), w / 4);

    // Both previews use the same rectangle, the central section that paint fills. Only their order
    // and their highlight tell them apart.
    const juce::Rectangle<int> previewArea (truncated (0.05 * w), truncated (0.625 * w), truncated (0.9 * w),
                                            truncated (0.3 * w));
    envelope1Preview.setBounds (previewArea);
    envelope2Preview.setBounds (previewArea);
}

void vcaComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (getHeight());
    const float corner = 0.02f * wf;

    g.setColour (panelColour);
    // The panel stops 0.025 * 4.5 = 0.1125 of the width short of the bottom.
    g.fillRoundedRectangle (0.0f, 0.0f, wf, hf - 0.025f * wf * 4.5f, 0.055f * wf);

    g.setColour (juce::Colours::white);
    drawPanelText (g, font, 0.055f * wf, "VCA", { truncated (0.04 * w), truncated (0.0125 * w), w / 4, truncated (0.075 * w) },
                   juce::Justification::left);

    // The section rectangles for envelope 1 (at 0.15 of the width) and envelope 2 (at 1.025), each
    // 0.45 of the width high.
    const juce::Rectangle<float> sections[2] = { { 0.025f * wf, 0.15f * wf, 0.95f * wf, 0.45f * wf },
                                                 { 0.025f * wf, 1.025f * wf, 0.95f * wf, 0.45f * wf } };
    g.setColour (sectionColour);
    g.fillRoundedRectangle (0.05f * wf, 0.625f * wf, 0.9f * wf, 0.3f * wf, corner);
    g.fillRoundedRectangle (sections[0], corner);
    g.fillRoundedRectangle (sections[1], corner);

    // The selected envelope's section: panel colour inside a gradient frame.
    const bool first = envelope1Preview.highlighted;
    // The selected section is taken from envelope 1's highlight alone; if it is off, envelope 2's
    // section is framed.
    const auto& selected = sections[first ? 0 : 1];
    g.setColour (panelColour);
    g.fillRoundedRectangle (selected, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3bb45f), 0.0f, 0.0f, palette::blue, wf, 0.0f, false));
    g.drawRoundedRectangle (selected, corner, 0.005f * wf);
    // This keeps the look-and-feel flag matched to the highlight, so the knobs are drawn for the
    // envelope shown as selected.
    lookAndFeel.envelope1Selected = first;

    const float captionHeight = 0.04f * wf;
    // The selected envelope's caption is white; the other caption is dim.
    g.setColour (envelope2Preview.highlighted ? juce::Colours::white : dimTitleColour);
    drawPanelText (g, font, captionHeight, "ENVELOPE 2", { 0, truncated (0.9625 * w), w, truncated (0.04 * w) },
                   juce::Justification::centred);
    g.setColour (envelope1Preview.highlighted ? juce::Colours::white : dimTitleColour);
    drawPanelText (g, font, captionHeight, "ENVELOPE 1", { 0, truncated (0.0875 * w), w, truncated (0.04 * w) },
                   juce::Justification::centred);
}
} // namespace vemto
