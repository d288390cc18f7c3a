/*
 * Builds the gesture-routing panel. Four picture buttons share one radio group and pick a source.
 * Each click reaches buttonClicked, which calls showSource. showSource sets the toggle states
 * itself, brings that source's three destination boxes to the front and shows only its three
 * weight sliders. Row r's combo box is bound to byte 104 + 2r through a ComboBoxAttachment, and
 * its slider to byte 105 + 2r through addLabelledParameterSlider. resized stacks every source's
 * rows in the same three places, so only z-order and slider visibility tell the sources apart.
 * MOVE is chosen by a queued toggle once the message loop runs.
 */
#include "GestureMapComponent.h"

#include "PanelTypeface.h"

#include <BinaryData.h>

namespace vemto
{
namespace
{
// Patch byte of row 0's destination; each row then takes two bytes, destination before weight.
constexpr int firstDestinationByte = 104;
// Shared by all four gesture buttons, so setting one on through setToggleState turns the others
// off.
constexpr int gestureRadioGroup = 1001;

// Position i becomes item ID i + 1 in every destination box, so these fifteen names line up with
// the destination values 0-14.
const char* const destinationTexts[] = {
    "FILTER CUTOFF", "FILTER RESONANCE", "OSC 1 LEVEL", "OSC 1 VIBRATO", "OSC 2 LEVEL",
    "OSC 2 VIBRATO", "RING MOD LEVEL", "NOISE LEVEL", "LFO RATE", "OSC 1 PULSE WIDTH",
    "OSC 1 SAW/TRIANGLE MIX", "OSC 1 PULSE MIX", "OSC 2 HARMONIC", "OSC 2 SAW/TRIANGLE MIX", "OSC 2 HARMONIC MIX",
};

// An undecodable block yields an invalid image, which setImages receives as it is.
juce::Image picture (const char* data, int size)
{
    // Decoded for this panel alone: images held in JUCE's cache keep its timer running.
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

// Row 3, slot 0 of RADIATE, gives byte 110 here and 111 from weightByte.
int destinationByte (int row) { return firstDestinationByte + 2 * row; }
int weightByte (int row) { return firstDestinationByte + 1 + 2 * row; }
} // namespace

// titleTypeface is declared before titleFont, so the typeface already exists when the font is
// built from it.
GestureMapComponent::GestureMapComponent (juce::AudioProcessorValueTreeState& tree, DrovaSynthLiteAudioProcessor& owner)
    : titleTypeface (createPanelTitleTypeface()), titleFont (titleTypeface), processor (&owner), parameters (tree)
{
    setName ("gestureMapping");

    using namespace BinaryData;
    setUpGestureButton (radiateButton, "RADIATE", picture (GestureRadiateNormal_png, GestureRadiateNormal_pngSize),
                        picture (GestureRadiateDown_png, GestureRadiateDown_pngSize));
    setUpGestureButton (pressButton, "PRESS", picture (GesturePressNormal_png, GesturePressNormal_pngSize),
                        picture (GesturePressDown_png, GesturePressDown_pngSize));
    setUpGestureButton (tiltButton, "TILT", picture (GestureTiltNormal_png, GestureTiltNormal_pngSize),
                        picture (GestureTiltDown_png, GestureTiltDown_pngSize));
    setUpGestureButton (moveButton, "MOVE", picture (GestureMoveNormal_png, GestureMoveNormal_pngSize),
                        picture (GestureMoveDown_png, GestureMoveDown_pngSize));

    // Filled before the row loop because fillDestinationComboBox reads these names.
    destinationNames.assign (std::begin (destinationTexts), std::end (destinationTexts));

    for (int row = 0; row < numRows; ++row)
    {
        auto* box = destinationBoxes.add (new juce::ComboBox());
        fillDestinationComboBox (*box);

        // Made after the items exist, so that the parameter's 0-14 maps onto item index 0-14.
        const auto id = leadParameterID (juce::String (destinationByte (row)));
        // A row without a parameter still gets a null entry, which keeps attachment index equal to
        // row index.
        destinationAttachments.add (parameters.getParameter (id) != nullptr
                                        ? new juce::AudioProcessorValueTreeState::ComboBoxAttachment (parameters, id, *box)
                                        : nullptr);
        // Row 0's box is named "0.104", its parameter ID.
        box->setName (id);
        addAndMakeVisible (box);
        box->addListener (this);
    }

    for (int row = 0; row < numRows; ++row)
    {
        // The empty caption, with captionOnlyWhenNotEmpty set, means no label is added for these
        // sliders.
        addParameterSlider (weightControls[row], parameters, {}, this, juce::String (weightByte (row)));
        // Hidden until a source is shown; only the chosen source's three stay visible.
        weightControls[row].slider->setVisible (false);
    }

    // Arrives after construction and brings MOVE's slots to the front. Not triggerClick: its
    // pressed flash keeps a timer running until the button is drawn, and this panel is often
    // out of sight.
    juce::MessageManager::callAsync ([button = juce::Component::SafePointer<juce::Button> (&moveButton)] {
        // The SafePointer is null if the panel was destroyed before the message loop got here, and
        // then nothing is touched.
        if (button != nullptr)
            button->setToggleState (true, juce::sendNotification);
    });

    // move * slotsPerSource is 9, so rows 9-11 are shown now, matching the source the queued
    // toggle will bring forward.
    for (int row = move * slotsPerSource; row < numRows; ++row)
        weightControls[row].slider->setVisible (true);
}

GestureMapComponent::~GestureMapComponent() = default;

void GestureMapComponent::setUpGestureButton (juce::ImageButton& button, const juce::String& name,
                                              const juce::Image& normal, const juce::Image& down)
{
    const auto clear = juce::Colours::transparentBlack;
    // Hovering keeps the normal picture. The down picture is drawn while pressed and, in
    // ImageButton, while toggled on. A hit-test threshold of 0 makes the whole bounds clickable.
    button.setImages (false, true, true, normal, 1.0f, clear, normal, 1.0f, clear, down, 1.0f, clear, 0.0f);
    button.setName (name);
    button.onClick = [] {};
    button.setRadioGroupId (gestureRadioGroup);
    addAndMakeVisible (button);
    // lookAndFeel is declared before the buttons, so it outlives them when members are destroyed
    // in reverse order.
    button.setLookAndFeel (&lookAndFeel);
    button.addListener (this);
}

void GestureMapComponent::addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                                              juce::String caption, juce::Slider::Listener* listener,
                                              juce::String byteIndex)
{
    ParameterSliderStyle style;
    // Horizontal weight faders in place of the default rotary knob.
    style.sliderStyle = juce::Slider::LinearHorizontal;
    style.lookAndFeel = &lookAndFeel;
    style.captionOnlyWhenNotEmpty = true;
    addLabelledParameterSlider (*this, control, tree, caption, listener, byteIndex, style);
}

void GestureMapComponent::fillDestinationComboBox (juce::ComboBox& box) const
{
    box.setEditableText (false);
    // IDs start at 1 because a ComboBox treats ID 0 as no selection. An empty name is skipped, but
    // its ID stays unused, so later IDs keep their values.
    for (size_t i = 0; i < destinationNames.size(); ++i)
        if (destinationNames[i].isNotEmpty())
            box.addItem (destinationNames[i], static_cast<int> (i) + 1);
}

// move and the numSources sentinel both fall through to moveButton.
juce::ImageButton& GestureMapComponent::buttonFor (Source source) noexcept
{
    switch (source)
    {
        case press:   return pressButton;
        case radiate: return radiateButton;
        case tilt:    return tiltButton;
        case move:
        case numSources: break;
    }
    return moveButton;
}

// Scans in press, radiate, tilt, move order and returns the first that is on.
GestureMapComponent::Source GestureMapComponent::getSelectedSource() const noexcept
{
    const juce::ImageButton* const buttons[numSources] = { &pressButton, &radiateButton, &tiltButton, &moveButton };
    for (int s = 0; s < numSources; ++s)
        if (buttons[s]->getToggleState())
            return static_cast<Source> (s);
    return numSources;
}

void GestureMapComponent::showSource (Source source)
{
    // dontSendNotification keeps these changes from coming back through buttonClicked.
    for (int s = 0; s < numSources; ++s)
        buttonFor (static_cast<Source> (s)).setToggleState (s == source, juce::dontSendNotification);

    // Brought up without taking the keyboard focus: a focused box would turn its routing on
    // Up and Down keys meant for something else, unseen.
    const int first = source * slotsPerSource;
    // For tilt (2), first is 6 and rows 6-8 come forward.
    for (int row = first; row < first + slotsPerSource; ++row)
        destinationBoxes[row]->toFront (false);

    // For tilt, only the sliders of rows 6, 7 and 8 end up visible.
    for (int row = 0; row < numRows; ++row)
        weightControls[row].slider->setVisible (row >= first && row < first + slotsPerSource);
}

// A pointer that matches none of the four buttons changes nothing.
void GestureMapComponent::buttonClicked (juce::Button* button)
{
    for (int s = 0; s < numSources; ++s)
        if (button == &buttonFor (static_cast<Source> (s)))
            showSource (static_cast<Source> (s));
}

void GestureMapComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int p = truncated (0.04366812227 * w);
    const int g = truncated (0.5 * 0.04366812227 * w);
    // header is capped at h, so h - header, row1 and row2 are never negative.
    const int header = std::min (h, truncated (0.2183406114 * w));

    const int available = std::max (0, w - 2 * p);
    const int cell = truncated (w / 2.2);
    const int firstCell = std::min (available, cell);
    // firstCell never exceeds available, so secondCell is at least 0.
    const int secondCell = std::min (available - firstCell, cell);

    const int half = w / 2;
    const int row1 = std::min (h - header, half);
    // With w = 400 and h = 1000, both rows take half = 200.
    const int row2 = std::min (h - header - row1, half);

    auto place = [] (juce::Component& c, int x, int y, int width, int height)
    {
        // Widths and heights that come out negative on a small panel are clamped to 0.
        c.setBounds (x, y, std::max (0, width), std::max (0, height));
    };
    place (pressButton, 2 * p, header + g, firstCell - 2 * p, row1 - 2 * g);
    place (radiateButton, 2 * p + firstCell, header + g, secondCell - 2 * p, row1 - 2 * g);
    place (tiltButton, 2 * p, header + row1 + g, firstCell - 2 * p, row2 - 2 * g);
    place (moveButton, 2 * p + firstCell, header + row1 + g, secondCell - 2 * p, row2 - 2 * g);

    // The rows of the four sources share three places: each source starts again at the first.
    const double firstY = 1.5283842795 * w;
    const double rowStep = 0.3493449782 * w;
    const int x = truncated (0.1091703057 * w);
    const int controlHeight = truncated (0.1310043668 * w);
    // y stays a double and is truncated for each row, so rounding does not build up.
    double y = firstY;
    for (int row = 0; row < numRows; ++row)
    {
        // Rows 0, 3, 6 and 9 restart at firstY, and rows 1, 4, 7 and 10 fall one rowStep lower.
        if (row % slotsPerSource == 0)
            y = firstY;

        destinationBoxes[row]->setBounds (x, truncated (y), truncated (0.7816593886 * w), controlHeight);
        // The weight slider sits 0.1746724891 w below its box.
        weightControls[row].slider->setBounds (x, truncated (y + 0.1746724891 * w), truncated (0.8253275109 * w),
                                               controlHeight);
        y += rowStep;
    }
}

void GestureMapComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (getHeight());

    g.setColour (juce::Colour (0xffbfb546));
    // The fill stops short of the full height, leaving a strip at the bottom unpainted.
    g.fillRoundedRectangle (0.0f, 0.0f, wf, hf - 0.06153846154f * hf, 0.06986899563f * wf);

    g.setColour (juce::Colour (0xff311d14));
    drawPanelText (g, titleFont, 0.096069869f * wf, "GESTURE MAPPING",
                   { truncated (0.05240174672 * w), truncated (0.02183406114 * w), w, truncated (0.1310043668 * w) },
                   juce::Justification::left);
    // The band for DESTINATION ends near 1.4847 w, just above the first box row at 1.5283842795 w.
    drawPanelText (g, titleFont, 0.06986899563f * wf, "DESTINATION",
                   { 0, truncated (1.2663755459 * w), w, truncated (0.2183406114 * w) }, juce::Justification::centredBottom);
}
} // namespace vemto
