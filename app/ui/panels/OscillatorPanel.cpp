/*
 * Builds and lays out an oscillator's Deep Edit panel from a Settings record: frequency knobs,
 * three ramp rows of START, END and TRANSITION TIME knobs, previews of the ramps and waveforms,
 * and the MODE toggle. The panel listens to every ramp knob. When one moves, feedPreviews finds
 * its row and column and copies its value, as a percentage, into that row's ramp preview and into
 * the saw/triangle or pulse preview on that knob's side, and then the panel repaints. Toggle
 * clicks go through showMode, which swaps the painted ramp 1 and ramp 3 captions and the sync flag
 * of the pulse previews and the mode icon.
 */
#include "OscillatorPanel.h"

#include "Palette.h"
#include "PanelTypeface.h"

namespace vemto
{
namespace
{
const char* const pulseShapeCaption = "PULSE WIDTH";
const char* const pulseMixCaption = "PULSE MIX";
const char* const syncShapeCaption = "SYNC SHAPE";
const char* const syncMixCaption = "SYNC MIX";

// Indices into rampKnobs and rampPreviews; the remaining row, index 2 (ramp 3), feeds the pulse
// previews' mix.
constexpr int sawTriangleRow = 0; // ramp 2
constexpr int shapeRow = 1;       // ramp 1

/** A 0-255 knob in percent; transition times and pulse shapes are scaled by 254. */
float percentOf255 (double value) { return static_cast<float> (value / 255.0 * 100.0); }
// Example: 127 gives 50.0 here but about 49.8 from percentOf255; 254 gives 100, while 255 gives
// about 100.4.
float percentOf254 (double value) { return static_cast<float> (value / 254.0 * 100.0); }
} // namespace

// The initialiser list follows the header's declaration order, so typeface exists before font is
// built from it.
OscillatorPanel::OscillatorPanel (juce::AudioProcessorValueTreeState& parameters, const Settings& s)
    : settings (s), state (parameters), typeface (createPanelTitleTypeface()), font (typeface)
{
    setName (settings.componentName);

    // The previews go in first so that the knobs are drawn over them.
    for (auto& preview : rampPreviews)
        addAndMakeVisible (preview);
    for (auto& preview : pulsePreviews)
        addAndMakeVisible (preview);
    for (auto& preview : sawTrianglePreviews)
        addAndMakeVisible (preview);
    addAndMakeVisible (modeIcon);

    // The octave knob is attached to byte 1, but resized never places it.
    if (settings.hasOctaveKnob)
        addParameterSlider (octaveKnob, state, "OCTAVE", this, "1");

    // Only the creation order changes; resized lays out detune, multiplier and vibrato from left
    // to right either way.
    if (settings.multiplierFirst)
    {
        addParameterSlider (multiplierKnob, state, "FREQ MULTIPLIER", this, juce::String (settings.multiplierByte));
        addParameterSlider (detuneKnob, state, "DETUNE", this, juce::String (settings.detuneByte));
    }
    else
    {
        addParameterSlider (detuneKnob, state, "DETUNE", this, juce::String (settings.detuneByte));
        addParameterSlider (multiplierKnob, state, "FREQ MULTIPLIER", this, juce::String (settings.multiplierByte));
    }
    addParameterSlider (vibratoKnob, state, "VIBRATO", this, juce::String (settings.vibratoByte));

    for (int row = 0; row < numRampRows; ++row)
    {
        // Each ramp takes three consecutive bytes from its START byte; with oscillator 1's {19,
        // 16, 22}, row 0 uses 19, 20, 21 and row 2 uses 22, 23, 24.
        const int first = settings.rampFirstBytes[row];
        addParameterSlider (rampKnobs[row][startColumn], state, "START", this, juce::String (first));
        addParameterSlider (rampKnobs[row][endColumn], state, "END", this, juce::String (first + 1));
        addParameterSlider (rampKnobs[row][timeColumn], state, "TRANSITION TIME", this, juce::String (first + 2));
    }

    // The toggle must exist before it is named and before showMode reads it; the combo box is
    // added as a hidden child.
    addModeToggle();
    modeToggle->setName (settings.modeToggleName);
    addChildComponent (modeComboBox);

    // The toggle starts off: the mode shown is the one its off state stands for.
    showMode (! settings.syncWhenToggleOn);
    // Seeds every preview from the knobs' current values, so the first paint matches the attached
    // parameters.
    updatePreviews();
}

OscillatorPanel::~OscillatorPanel()
{
    // Clears any look-and-feel set on the panel before its members are destroyed.
    setLookAndFeel (nullptr);
}

void OscillatorPanel::addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                                          juce::String caption, juce::Slider::Listener* listener,
                                          juce::String byteIndex)
{
    addLabelledParameterSlider (*this, control, tree, caption, listener, byteIndex, ParameterSliderStyle {});
}

void OscillatorPanel::addModeToggle()
{
    modeToggle = std::make_unique<juce::ToggleButton>();
    addAndMakeVisible (*modeToggle);
    // Group 0 puts the toggle in no radio group, so each click just flips it.
    modeToggle->setRadioGroupId (0);
    modeToggle->addListener (this);
}

bool OscillatorPanel::isSyncShown() const noexcept
{
    // Example: oscillator 1 has syncWhenToggleOn true, so toggle on means sync; a false setting
    // reverses the sense.
    return modeToggle->getToggleState() == settings.syncWhenToggleOn;
}

void OscillatorPanel::showMode (bool sync)
{
    // The captions are only painted, so the change shows at the repaint that buttonClicked makes.
    shapeCaption = sync ? syncShapeCaption : pulseShapeCaption;
    mixCaption = sync ? syncMixCaption : pulseMixCaption;
    for (auto& preview : pulsePreviews)
        preview.syncMode = sync;
    modeIcon.syncMode = sync;
}

void OscillatorPanel::updatePreviews()
{
    // Runs all nine ramp knobs through feedPreviews; the frequency knobs are not visited.
    for (auto& row : rampKnobs)
        for (auto& knob : row)
            feedPreviews (*knob.slider);

    // The icon only names the mode: its waveform at shape 0, fully drawn.
    modeIcon.mix = 100.0f;
}

bool OscillatorPanel::feedPreviews (const juce::Slider& slider)
{
    const double v = slider.getValue();

    for (int row = 0; row < numRampRows; ++row)
    {
        auto& ramp = rampPreviews[row];

        for (int column = startColumn; column <= timeColumn; ++column)
        {
            // Matches by pointer against the 3x3 grid; a slider found in no cell falls through to
            // false.
            if (rampKnobs[row][column].slider.get() != &slider)
                continue;

            // The transition time moves only the ramp preview, not the waveform previews.
            if (column == timeColumn)
            {
                ramp.time = percentOf254 (v);
                return true;
            }

            // START feeds the left waveform preview (index 0) and END feeds the right one.
            const int side = column == startColumn ? 0 : 1;
            (column == startColumn ? ramp.start : ramp.end) = percentOf255 (v);

            // Row 0 sets the saw/triangle shape, row 1 the pulse shape on the 254 scale, and row 2
            // the pulse mix; rows 1 and 2 share pulsePreviews but set different fields.
            if (row == sawTriangleRow)
                sawTrianglePreviews[side].shape = percentOf255 (v);
            else if (row == shapeRow)
                pulsePreviews[side].shape = percentOf254 (v);
            else
                pulsePreviews[side].mix = percentOf255 (v);
            return true;
        }
    }
    return false;
}

void OscillatorPanel::sliderValueChanged (juce::Slider* slider)
{
    // Only ramp knobs cause a repaint; moving a frequency knob leaves the panel as drawn.
    if (slider != nullptr && feedPreviews (*slider))
        repaint();
}

void OscillatorPanel::buttonClicked (juce::Button* button)
{
    // A click from any other button still repaints.
    if (button == modeToggle.get())
        showMode (isSyncShown());

    repaint();
}

void OscillatorPanel::resized()
{
    const int w = getWidth();
    // c, one eightieth of the width, is the unit for most positions; e, a quarter of the width, is
    // one knob cell. Example, w = 400: c = 5, e = 100, pw = 30, ph = 20, rowY = {50, 190, 340,
    // 490}.
    const float c = 0.0125f * static_cast<float> (w);
    const int e = static_cast<int> (0.25f * static_cast<float> (w));
    const int pw = static_cast<int> (0.075f * static_cast<float> (w));
    const int ph = static_cast<int> (0.05f * static_cast<float> (w));

    // Row tops scale with the width alone; the last row ends at 1.475 w, so a panel shorter than
    // that clips it.
    const int rowY[] = { truncated (10.0 * c), truncated (0.475 * w), truncated (0.85 * w), truncated (1.225 * w) };

    auto frequencyRow = juce::Rectangle<int> (0, rowY[0], w, e);
    detuneKnob.slider->setBounds (frequencyRow.removeFromLeft (e));
    multiplierKnob.slider->setBounds (frequencyRow.removeFromLeft (e));
    vibratoKnob.slider->setBounds (frequencyRow.removeFromLeft (e));

    for (int row = 0; row < numRampRows; ++row)
    {
        auto area = juce::Rectangle<int> (0, rowY[row + 1], w, e);
        for (auto& knob : rampKnobs[row])
            knob.slider->setBounds (area.removeFromLeft (e));

        // The preview takes the next 0.21875 w after the three knobs (87 of 400 px), inset 3 c top
        // and bottom, so a full row spans 0.96875 w.
        rampPreviews[row].setBounds (area.removeFromLeft (truncated (0.21875 * w)).reduced (0, truncated (3.0 * c)));
    }

    const int leftX = truncated (7.0 * c);
    const int rightX = truncated (27.0 * c);
    // The left previews show START values and the right ones END values, matching the side index
    // in feedPreviews.
    pulsePreviews[0].setBounds (leftX, truncated (0.95 * w), pw, ph);
    pulsePreviews[1].setBounds (rightX, truncated (0.95 * w), pw, ph);
    sawTrianglePreviews[0].setBounds (leftX, truncated (0.575 * w), pw, ph);
    sawTrianglePreviews[1].setBounds (rightX, truncated (0.575 * w), pw, ph);

    const float halfTenth = 0.05f * static_cast<float> (w);
    // The icon is 0.1 w wide and pw (0.075 w) high.
    modeIcon.setBounds (truncated (0.80625 * w), truncated (0.2125 * w), static_cast<int> (halfTenth + halfTenth), pw);
    // This is the only bound whose y position depends on the height.
    modeToggle->setBounds (truncated (0.75 * w), truncated (0.1 * getHeight()), truncated (0.2175 * w),
                           truncated (0.175 * w));
}

void OscillatorPanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (getHeight());
    const float c = 0.0125f * wf;

    g.setColour (palette::windowGround);
    // The fill stops short of the bottom by about 6% of the height.
    g.fillRoundedRectangle (0.0f, 0.0f, wf, hf - hf * 0.06153846154f, 0.055f * wf);

    g.setColour (juce::Colour (0xff3e4b56));
    const float boxCorner = 0.0275f * wf;
    // The boxes frame the rows: 7 c to 30 c around the frequency knobs (10 c to 30 c), 35 c to 58
    // c around ramp 2 (38 c to 58 c), and 65 c to 118 c around ramps 1 and 3 (68 c to 118 c).
    g.fillRoundedRectangle (c, 7.0f * c, 78.0f * c, 23.0f * c, boxCorner);
    g.fillRoundedRectangle (c, 35.0f * c, 78.0f * c, 23.0f * c, boxCorner);
    g.fillRoundedRectangle (c, 65.0f * c, 78.0f * c, 53.0f * c, boxCorner);

    g.setColour (juce::Colours::white);
    drawPanelText (g, font, 0.055f * wf, settings.title, { truncated (0.04 * w), truncated (c), w / 4, truncated (6.0 * c) },
                   juce::Justification::left);

    const float captionHeight = 0.04f * wf;
    const int captionWidth = truncated (60.0 * c);
    const int captionRowHeight = truncated (10.0 * c);
    // Only the shape and mix captions change with the mode; the saw/triangle caption never
    // changes.
    drawPanelText (g, font, captionHeight, "SAW / TRIANGLE", { 0, truncated (28.0 * c), captionWidth, captionRowHeight },
                   juce::Justification::centred);
    drawPanelText (g, font, captionHeight, shapeCaption, { 0, truncated (57.0 * c), captionWidth, captionRowHeight },
                   juce::Justification::centred);
    drawPanelText (g, font, captionHeight, mixCaption, { 0, truncated (88.0 * c), captionWidth, captionRowHeight },
                   juce::Justification::centred);

    drawPanelText (g, font, 0.035f * wf, "MODE",
                   { truncated (0.75 * w), truncated (0.063 * w), truncated (0.2175 * w), truncated (7.0 * c) },
                   juce::Justification::centred);

    g.setColour (palette::darkGround);
    // Drawn last, so it covers part of the first box; child components, the toggle among them,
    // still draw above it.
    g.fillRoundedRectangle (0.75f * wf, 13.0f * c, 0.2175f * wf, 0.175f * wf, 2.0f * c);
}
} // namespace vemto
