// Labels and text editors of DrovaLookAndFeel.

#include "DrovaLookAndFeel.h"
#include "DrovaStyleNames.h"

namespace vemto
{
using namespace styleNames;

namespace
{
const juce::Colour gestureTextColour { 0xff311d14 };
const juce::Colour gestureHighlightTextColour { 0xffbfb546 };

/** White everywhere but in the gesture panel, where texts holding a capital 'E' or 'A'
    are yellow and the rest brown. The label's own text colour is not used. */
juce::Colour labelTextColour (const juce::String& panel, const juce::String& text)
{
    if (panel != gestureMapping)
        return juce::Colours::white;

    return text.containsChar ('E') || text.containsChar ('A') ? gestureHighlightTextColour : gestureTextColour;
}
} // namespace

void DrovaLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.getJustificationType() == juce::Justification::centredLeft)
        label.setJustificationType (juce::Justification::centredRight);

    juce::String panel;
    if (auto* outer = grandparent (label))
    {
        // Captions grow with the panel: 14 at a 650-pixel panel, 21 at 975.
        labelFont.setHeight (juce::jmax (14.0f, (float) outer->getHeight() * 0.02153846154f));
        panel = outer->getName();
    }

    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // A label that asks for fully transparent text is there for screen readers only (JUCE's
    // alert windows keep one beside the text they draw themselves).
    const auto textHidden = label.findColour (juce::Label::textColourId).isTransparent();

    if (! label.isBeingEdited() && ! textHidden)
    {
        g.setFont (getLabelFont (label));
        g.setColour (labelTextColour (panel, label.getText()));

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(), 1,
                          label.getMinimumHorizontalScale());
    }
}

juce::Font DrovaLookAndFeel::getLabelFont (juce::Label&)
{
    return labelFont;
}

void DrovaLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The rounded field leaves the corners to the parent.
    editor.setOpaque (false);
    g.setColour (windowBackgroundColour);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) width - 4.0f, (float) height - 4.0f, 8.0f);
}

void DrovaLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (focused ? editor.findColour (juce::TextEditor::focusedOutlineColourId) : darkColour);
    g.drawRoundedRectangle (2.0f, 2.0f, (float) width - 4.0f, (float) height - 4.0f, 8.0f, 2.0f);
}
} // namespace vemto
