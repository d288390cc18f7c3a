/*
 * Builds the bar's controls, sends their clicks to the processor or to dialogs, and tracks each
 * dialog it launches through this bar's component-listener callbacks. The padlock flips the
 * processor's macroMode before opening the mode dialog. The dialog's SAVE and DON'T SAVE answers
 * mark the question answered and set viewChangeRequested, which the parent's paint acts on. Any
 * other close goes through modeDialogClosed, which puts the flag back. Hiding or deleting a dialog
 * repaints the bar, and paint in turn pushes bassModeShown into MONO.
 */
#include "DrovaToolBarComponent.h"

#include "LoadWindow.h"
#include "MacroTypefaces.h"
#include "ModeWarningWindow.h"
#include "Palette.h"
#include "SaveWindow.h"

#include <BinaryData.h>

namespace vemto
{
namespace
{
std::unique_ptr<juce::Drawable> makeDrawable (const char* data, int size)
{
    // The blob size arrives as an int and is converted for the drawable factory.
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}
} // namespace

DrovaToolBarComponent::DrovaToolBarComponent (DrovaSynthLiteAudioProcessor* processorToUse)
    : titleTypeface (MacroTypefaces::europaBold()),
      titleFont (titleTypeface),
      processor (processorToUse)
{
    // Every click handler, dialog and paint dereferences the processor without a check.
    jassert (processor != nullptr);
    setName ("toolbar");

    // Decoded for the bar alone: images held in JUCE's cache keep its timer running.
    const auto savePicture = juce::ImageFileFormat::loadFrom (BinaryData::toolbarSave_png, (size_t) BinaryData::toolbarSave_pngSize);
    const auto loadPicture = juce::ImageFileFormat::loadFrom (BinaryData::toolbarLoad_png, (size_t) BinaryData::toolbarLoad_pngSize);

    makeImageButton (loadButton, loadPicture, "LOAD", this);
    makeImageButton (saveButton, savePicture, "SAVE", this);

    editorViewButton = std::make_unique<juce::DrawableButton> ("editorView", juce::DrawableButton::ImageStretched);
    // DrawableButton::setImages copies the drawables, so these locals can go when the constructor
    // ends.
    const auto normal = makeDrawable (BinaryData::editorViewNormal_svg, BinaryData::editorViewNormal_svgSize);
    const auto down = makeDrawable (BinaryData::editorViewDown_svg, BinaryData::editorViewDown_svgSize);
    // No hover image: the normal one is used while the mouse is over the button.
    editorViewButton->setImages (normal.get(), nullptr, down.get());
    addAndMakeVisible (*editorViewButton);
    editorViewButton->addListener (this);

    monoToggle = std::make_unique<juce::ToggleButton> ("MONO");
    addAndMakeVisible (*monoToggle);
    monoToggle->addListener (this);

    // The bar listens too, but none of buttonClicked's tests match this button; the editor does
    // the zooming.
    zoomToggle = std::make_unique<juce::ToggleButton> ("1.5x");
    addAndMakeVisible (*zoomToggle);
    zoomToggle->addListener (this);
}

DrovaToolBarComponent::~DrovaToolBarComponent()
{
    // A mode question still open when the bar goes has its macroMode flip undone.
    if (modeDialog != nullptr)
        modeDialogClosed();

    for (auto& dialog : openDialogs)
    {
        if (auto* window = dialog.getComponent())
        {
            // Unsubscribing first keeps componentBeingDeleted from editing openDialogs during this
            // loop.
            window->removeComponentListener (this);
            delete window;
        }
    }
}

void DrovaToolBarComponent::makeImageButton (NamedButton& slot, const juce::Image& image, const juce::String& name,
                                             juce::Button::Listener* listener)
{
    // The empty text keeps these picture buttons from matching the text tests for the mode
    // dialog's "SAVE" answer in buttonClicked.
    auto button = std::make_unique<juce::ImageButton> (juce::String());
    // No resize to the image; the image is rescaled with the button, keeping its proportions; no
    // overlay in any state; an alpha threshold of zero makes the whole area clickable.
    button->setImages (false, true, true,
                       image, 1.0f, juce::Colours::transparentBlack,
                       image, 1.0f, juce::Colours::transparentBlack,
                       image, 1.0f, juce::Colours::transparentBlack,
                       0.0f);

    if (listener != nullptr)
        button->addListener (listener);

    button->setName (name);
    addAndMakeVisible (*button);
    slot.button = std::move (button);
}

void DrovaToolBarComponent::buttonClicked (juce::Button* button)
{
    // Separate tests rather than else-if: each button matches at most one, since the bar's own
    // buttons carry no "SAVE" text.
    if (button == saveButton.button.get())
        showSaveWindow();

    if (button == loadButton.button.get())
        showLoadWindow();

    if (button == monoToggle.get())
        processor->setBassMode (monoToggle->getToggleState());

    if (button == editorViewButton.get())
    {
        // The dialog asks by the flipped flag; an answer that does not switch the view flips
        // it back when the dialog goes.
        macroModeBeforeQuestion = processor->macroMode;
        modeQuestionAnswered = false;
        processor->macroMode = ! processor->macroMode;
        showModeWindow();
    }

    // The mode dialog's answers (this bar's own SAVE picture button has no text).
    if (button->getButtonText() == "SAVE")
    {
        // Marked answered before saving; a failed macro save unmarks it, so a later close still
        // restores the flag.
        modeQuestionAnswered = true;

        // After the flip, false means leaving macro mode, so the macro set is what gets saved.
        if (! processor->macroMode)
        {
            // A macro save that wrote nothing keeps the dialog open and the view as it is; a set
            // never named is saved under the default name.
            auto* warning = button->findParentComponentOfClass<ModeWarningWindow>();
            if (warning == nullptr || ! warning->saveMacroSet())
            {
                modeQuestionAnswered = false;
                return;
            }
        }
        else
        {
            // Entering macro mode: the preset save dialog opens and the view switches without
            // waiting for it.
            showSaveWindow();
        }

        requestViewChange();
    }

    if (button->getButtonText() == "DON'T SAVE")
    {
        modeQuestionAnswered = true;
        requestViewChange();
    }
}

juce::String DrovaToolBarComponent::defaultMacroName()
{
    return ModeWarningWindow::defaultMacroName();
}

void DrovaToolBarComponent::requestViewChange()
{
    // Read and cleared by the editor's paint.
    viewChangeRequested = true;

    // The editor switches at its next paint.
    if (auto* editor = getParentComponent())
        editor->repaint();
}

void DrovaToolBarComponent::modeDialogClosed()
{
    // GO BACK, Escape or the close button: the view stays, so the flag names it again.
    if (! modeQuestionAnswered)
        processor->macroMode = macroModeBeforeQuestion;

    // Marking it answered and clearing modeDialog make a second notice of the same close (hidden,
    // then deleted) do nothing.
    modeQuestionAnswered = true;
    modeDialog = nullptr;
}

//==============================================================================================

juce::DialogWindow* DrovaToolBarComponent::launchDialog (std::unique_ptr<juce::Component> content,
                                                         const juce::String& name, const juce::String& title,
                                                         int width, int height, dialogWindows::DialogFocus focus)
{
    // `content` must be non-null; ownership passes to the launch options.
    content->setOpaque (false);
    content->setName (name);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content.release());
    options.dialogTitle = title;
    // A default Colour is transparent black, so the dialog's own drawing shows through.
    options.dialogBackgroundColour = juce::Colour();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // The result may be null when no window is created; callers check.
    currentDialog = dialogWindows::launchDialog (options, getParentComponent(), width, height, focus);

    if (auto* dialog = currentDialog.getComponent())
    {
        dialog->addComponentListener (this);
        // Subscribing here is what routes this dialog's hiding and deletion to the two callbacks
        // below.
        openDialogs.add (dialog);
    }

    return currentDialog.getComponent();
}

void DrovaToolBarComponent::showLoadWindow()
{
    launchDialog (std::make_unique<LoadWindow> (processor), "loadWindow", "LOAD PRESET",
                  loadDialogWidth, loadDialogHeight);
}

void DrovaToolBarComponent::showSaveWindow()
{
    launchDialog (std::make_unique<SaveWindow> (processor), "saveWindow", "SAVE PRESET",
                  saveDialogWidth, saveDialogHeight, dialogWindows::DialogFocus::firstControl);
}

void DrovaToolBarComponent::showModeWindow()
{
    auto content = std::make_unique<ModeWarningWindow> (processor);
    auto& warning = *content;

    // No title is passed for the mode dialog.
    modeDialog = launchDialog (std::move (content), "modeWindow", {}, modeDialogWidth, modeDialogHeight,
                               dialogWindows::DialogFocus::firstControl);

    if (modeDialog == nullptr)
    {
        // Nothing opened, so the flipped flag is restored at once.
        modeDialogClosed();
        return;
    }

    // Added after the dialog's own subscription, so this bar hears the answer first.
    warning.getSaveButton().addListener (this);
    warning.getDontSaveButton().addListener (this);
}

void DrovaToolBarComponent::componentVisibilityChanged (juce::Component& component)
{
    // Only a dialog being hidden counts as closing.
    if (component.isVisible())
        return;

    if (&component == modeDialog.getComponent())
        modeDialogClosed();

    // A dialog closing may have changed what the bar shows (a Bass save turns MONO on).
    repaint();

    // What the dialog covered is drawn again at once: the system's own notice that it is
    // uncovered can be held back until the next input event.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        window->repaint (window->getLocalArea (nullptr, component.getScreenBounds()));

    // The editor uses this to hand the keys back to the macro panel.
    if (onDialogClosed != nullptr)
        onDialogClosed();
}

void DrovaToolBarComponent::componentBeingDeleted (juce::Component& component)
{
    if (&component == modeDialog.getComponent())
        modeDialogClosed();

    // Entries whose dialog is already gone are dropped at the same time.
    openDialogs.removeIf ([&component] (const auto& dialog) { return dialog.getComponent() == &component
                                                                     || dialog.getComponent() == nullptr; });
    repaint();
}

//==============================================================================================

void DrovaToolBarComponent::resized()
{
    // Everything is placed as a fraction of the bar's height, measured in from the right edge. At
    // 800 x 40, top is 5 and high is 28. LOAD is 59 wide at x 663 and SAVE 54 wide at x 733. MONO
    // is 50 wide at x 602, 1.5x sits at 562 and the padlock at 522.
    const auto w = (double) getWidth(), h = (double) getHeight();
    const auto top = 0.125 * h, high = 0.7 * h;

    auto place = [] (juce::Component& c, double x, double y, double width, double height) {
        c.setBounds ((int) x, (int) y, (int) width, (int) height);
    };

    place (*loadButton.button, w - 2.3220338983 * (1.475 * h), top, 1.475 * h, high);
    place (*saveButton.button, w - 1.2407407407 * (1.35 * h), top, 1.35 * h, high);

    const auto monoWidth = 10.0 * top;
    const auto m = w - 3.96 * monoWidth;
    place (*monoToggle, m, top, monoWidth, high);
    place (*editorViewButton, m - 16.0 * top, top, high, high);
    place (*zoomToggle, m - 8.0 * top, top, high, high);
}

void DrovaToolBarComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.fillAll (palette::windowGround);

    g.setColour (juce::Colours::white);
    g.setFont (titleFont.withHeight (0.6f * (float) h));
    g.drawText (titleText(), (int) (0.3 * h), 0, w, h, juce::Justification::left, true);

    g.setColour (juce::Colour (0xff1e252c));
    // The border's corner radius is a tenth of the height and its line thickness 0.15 of it.
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 0.1f * (float) h, 0.15f * (float) h);

    // Follows a flag changed elsewhere; the click this sends makes the engine follow too.
    monoToggle->setToggleState (processor->bassModeShown, juce::sendNotification);
}
} // namespace vemto
