#pragma once

#include "DrovaLookAndFeel.h"
#include "DrovaSynthLiteAudioProcessor.h"
#include "DialogWindows.h"
#include "NamedButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vemto
{
/** The bar across the top of the editor (component name "toolbar"): the product title, the
    "1.5x" zoom toggle (handled by the editor, which listens to it), the "MONO" toggle that
    moves the sound onto the engine's mono bass part, and the LOAD and SAVE picture buttons
    that open the preset dialogs.

    It launches the load, save and mode warning dialogs and carries the flag by which the
    editor is asked to switch its view. The padlock button "editorView", left of "1.5x", asks
    to change between the macro view and Deep Edit: it flips the processor's macroMode and
    opens the mode dialog, which asks by the new value. "SAVE" (the macro file when leaving
    macro mode, else the save dialog) and "DON'T SAVE" request the view switch; "GO BACK",
    Escape and the close button leave the view and flip the flag back, so that macroMode
    names the view on screen whenever no question is open.

    Every paint sets "MONO" from the processor's bassModeShown (with notification, so the
    engine follows a flag changed elsewhere, such as by a save in the Bass category); the bar
    repaints whenever a dialog it launched closes.

    Message thread only. The processor must outlive the bar. */
class DrovaToolBarComponent : public juce::Component,
                              public juce::Button::Listener,
                              private juce::ComponentListener
{
public:
    /** "1.5x" starts off; the editor sizes itself for that. */
    explicit DrovaToolBarComponent (DrovaSynthLiteAudioProcessor* processor);

    /** Closes the dialogs it launched that are still open: they use the processor, which
        may not outlive the editor. */
    ~DrovaToolBarComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    void showLoadWindow();
    void showSaveWindow();
    void showModeWindow();

    /** Fills `slot` with a picture button showing `image` in every state, named `name` (its
        caption) with an empty button text, added to the bar; `listener` may be null. */
    void makeImageButton (NamedButton& slot, const juce::Image& image, const juce::String& name,
                          juce::Button::Listener* listener);

    /** Set at construction and by the mode dialog's "SAVE" and "DON'T SAVE"; the editor's
        paint switches the view and clears it. */
    bool viewChangeRequested = true;

    /** Called when a dialog this bar launched has closed. */
    std::function<void()> onDialogClosed;

    /** The mode dialog while it is open, else null. */
    juce::DialogWindow* getModeDialog() const noexcept     { return modeDialog.getComponent(); }

    /** The window sizes of the dialogs once launched; their content is the window less the
        title bar and border. */
    static constexpr int loadDialogWidth = 350, loadDialogHeight = 336;
    static constexpr int saveDialogWidth = 350, saveDialogHeight = 260;
    static constexpr int modeDialogWidth = 550, modeDialogHeight = 300;

    static juce::String titleText()                        { return "V E M T O S Y N T H"; }

    /** The name the mode dialog's "SAVE" gives a macro set that has none. */
    static juce::String defaultMacroName();

    //==========================================================================================
    // Controls, for the editor and for tests.

    juce::ToggleButton& getMonoToggle() const noexcept     { return *monoToggle; }
    juce::ToggleButton& getZoomToggle() const noexcept     { return *zoomToggle; }
    juce::DrawableButton& getEditorViewButton() const noexcept { return *editorViewButton; }
    juce::Button& getLoadButton() const noexcept           { return *loadButton.button; }
    juce::Button& getSaveButton() const noexcept           { return *saveButton.button; }
    /** The dialog launched last while it is open, else null. */
    juce::DialogWindow* getCurrentDialog() const noexcept  { return currentDialog.getComponent(); }

private:
    /** Launches `content` (named `name`) as an asynchronous modal dialog of the given window
        size, centred on the editor and created at that size. */
    juce::DialogWindow* launchDialog (std::unique_ptr<juce::Component> content, const juce::String& name,
                                      const juce::String& title, int width, int height,
                                      dialogWindows::DialogFocus focus = dialogWindows::DialogFocus::window);

    /** Sets viewChangeRequested and has the editor repaint, so the switch is not left waiting. */
    void requestViewChange();

    /** Restores macroMode unless "SAVE" or "DON'T SAVE" answered the question. */
    void modeDialogClosed();

    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

    std::unique_ptr<juce::ToggleButton> monoToggle;
    std::unique_ptr<juce::ToggleButton> zoomToggle;
    std::unique_ptr<juce::DrawableButton> editorViewButton;
    DrovaLookAndFeel lookAndFeel;
    juce::Typeface::Ptr titleTypeface;
    juce::Font titleFont;
    NamedButton loadButton;
    NamedButton saveButton;
    juce::Component::SafePointer<juce::DialogWindow> currentDialog;
    DrovaSynthLiteAudioProcessor* processor;

    juce::Component::SafePointer<juce::DialogWindow> modeDialog;
    bool macroModeBeforeQuestion = true;
    bool modeQuestionAnswered = true;

    // Every dialog launched and still open, so the bar can close them when it goes.
    juce::Array<juce::Component::SafePointer<juce::DialogWindow>> openDialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrovaToolBarComponent)
};
} // namespace vemto
