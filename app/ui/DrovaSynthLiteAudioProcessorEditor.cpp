#include "DrovaSynthLiteAudioProcessorEditor.h"

namespace vemto
{
namespace
{
// The strip's width in the zoomed layout, by which resized tells the two layouts apart.
constexpr int zoomedStripWidth = 4035;
} // namespace

DrovaSynthLiteAudioProcessorEditor::DrovaSynthLiteAudioProcessorEditor (DrovaSynthLiteAudioProcessor& processorToUse,
                                                                        juce::AudioProcessorValueTreeState& parameters)
    : juce::AudioProcessorEditor (processorToUse),
      mainComponent (parameters, processorToUse),
      toolBar (&processorToUse)
{
    setSize (normalWidth, normalHeight);
    setResizable (false, true);
    setName ("Vemtosynth");

    // The strip sits directly in the editor until the first view switch moves it into the
    // viewport.
    addAndMakeVisible (mainComponent);
    addAndMakeVisible (toolBar);
    setOpaque (false);

    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
    toolBar.getMonoToggle().setLookAndFeel (&lookAndFeel);
    viewport.setOpaque (false);

    // The tool bar has posted two clicks of "1.5x"; subscribing now, before the message loop
    // delivers them, sizes the editor for both zoom states in turn.
    toolBar.getZoomToggle().addListener (this);
}

DrovaSynthLiteAudioProcessorEditor::~DrovaSynthLiteAudioProcessorEditor()
{
    toolBar.getZoomToggle().removeListener (this);
    toolBar.getMonoToggle().setLookAndFeel (nullptr);

    if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == &lookAndFeel)
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

void DrovaSynthLiteAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button != &toolBar.getZoomToggle())
        return;

    const auto zoomed = button->getToggleState();
    const auto width = zoomed ? zoomedWidth : normalWidth;
    const auto height = zoomed ? zoomedHeight : normalHeight;
    const auto barHeight = toolBarHeightFor (height);

    // Laid out at the current size first; setSize then lays out again at the new one.
    const auto barShown = juce::jmin (getHeight(), barHeight);
    toolBar.setBounds (0, 0, getWidth(), barShown);
    viewport.setBounds (0, barShown, getWidth(), getHeight() - barShown);
    mainComponent.setBounds (0, barHeight, stripWidthFor (width), height);

    setResizeLimits (width, height, maximumWidth, height);
    setSize (width, height);
}

void DrovaSynthLiteAudioProcessorEditor::resized()
{
    const auto zoomed = mainComponent.getWidth() == zoomedStripWidth;
    const auto barHeight = zoomed ? toolBarHeightFor (zoomedHeight) : toolBarHeightFor (normalHeight);
    const auto stripWidth = zoomed ? zoomedStripWidth : stripWidthFor (normalWidth);
    const auto stripHeight = zoomed ? zoomedHeight : normalHeight;

    const auto w = getWidth(), h = getHeight();
    const auto barShown = juce::jmin (h, barHeight);

    toolBar.setBounds (0, 0, w, barShown);

    // Inside the viewport the strip's position is the scroll position, which a resize keeps.
    if (viewport.getViewedComponent() == &mainComponent)
        mainComponent.setSize (stripWidth, stripHeight);
    else
        mainComponent.setBounds (0, barHeight, stripWidth, stripHeight);

    viewport.setBounds (0, barShown, w, h - barShown);
}

void DrovaSynthLiteAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222a32));

    if (toolBar.viewChangeRequested)
    {
        toggleEditorView();
        toolBar.viewChangeRequested = false;
    }
}

void DrovaSynthLiteAudioProcessorEditor::toggleEditorView()
{
    if (mainComponent.macroPanelShown)
    {
        mainComponent.macroPanelShown = false;
        viewport.setViewedComponent (&mainComponent, false);
        viewport.setScrollBarsShown (false, true, false, false);
        addAndMakeVisible (viewport);
    }
    else
    {
        mainComponent.macroPanelShown = true;
        viewport.setScrollBarsShown (false, false, false, false);
    }

    // The strip applies the flag when it next lays itself out, in its own paint.
    mainComponent.repaint();
}
} // namespace vemto
