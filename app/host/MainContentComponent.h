#pragma once

#include "StandaloneFilterWindow.h"

namespace vemto
{

/** The window's content: the processor's editor (JUCE's generic editor for a processor that
    has none), and above it, while the audio input is muted for a processor that could feed
    back, a notice strip with a "Settings..." button. The content follows the editor's size
    and zoom, and the window follows the content; never the other way round. */
class StandaloneFilterWindow::MainContentComponent final : public juce::Component,
                                                          private juce::Value::Listener,
                                                          private juce::Button::Listener,
                                                          private juce::ComponentListener
{
public:
    explicit MainContentComponent (StandaloneFilterWindow& window);
    ~MainContentComponent() override;

    void resized() override;

    /** Shows or hides the notice and resizes the window to the editor plus the notice. */
    void inputMutedChanged (bool muted);

    /** The editor's bounds in this component's coordinates (its zoom included). */
    juce::Rectangle<int> getSizeToContainEditor() const;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    bool isShowingNotification() const noexcept { return shouldShowNotification; }

    /** The notice strip shown while the audio input is muted. */
    class NotificationArea final : public juce::Component
    {
    public:
        static constexpr int height = 30;

        explicit NotificationArea (juce::Button::Listener* settingsButtonListener);

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::Label notification { "notification", "Audio input is muted to avoid feedback loop" };
        juce::TextButton settingsButton { "Settings..." };
    };

private:
    void valueChanged (juce::Value& value) override;
    void buttonClicked (juce::Button* button) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    void makeWindowSeeThrough();
    int notificationHeight() const noexcept { return shouldShowNotification ? NotificationArea::height : 0; }

    StandaloneFilterWindow& owner;
    NotificationArea notification { this };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool shouldShowNotification = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

} // namespace vemto
