/*
 * Hosts the processor in the stand-alone application. The constructor creates the processor, then
 * init installs device types, connects maxSizeEnforcer and the player to the device manager,
 * restores the device set-up and the processor state, and starts the MIDI poll. Device audio
 * reaches this class's callbacks through maxSizeEnforcer, which swap live input for silence while
 * muteInput is set and then pass everything to the player. The destructor undoes these steps in
 * reverse order and saves the device set-up on the way out.
 */
#include "StandalonePluginHolder.h"

#include "DialogWindows.h"
#include "MidiInputPoll.h"
#include "SavedSettings.h"
#include "SettingsComponent.h"

namespace vemto
{

namespace
{
const char* const audioSetupKey = "audioSetup";
const char* const shouldMuteInputKey = "shouldMuteInput";
const char* const filterStateKey = "filterState";

constexpr int midiPollIntervalMs = 500;
constexpr double initialSampleRate = 44100.0;
constexpr int initialBlockSize = 512;
} // namespace

StandalonePluginHolder::StandalonePluginHolder (juce::PropertySet* settingsToUse,
                                                bool takeOwnershipOfSettings,
                                                Hooks hooksToUse)
    : settings (settingsToUse, takeOwnershipOfSettings),
      hooks (std::move (hooksToUse))
{
    // The listener copies this Value into the atomic muteInput, which the audio thread reads; both
    // start as true, so input is silenced until the saved setting says otherwise.
    shouldMuteInput.addListener (this);
    shouldMuteInput = true;

    createPlugin();

    // A synth with no main input bus (0 channels) opens the device with no inputs, and so does a
    // failed processor creation.
    const auto enableAudioInput = processor != nullptr && mainInputChannels() > 0;
    init (enableAudioInput);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    // Dialogs go first because they refer to the device manager; a SafePointer to a dialog already
    // deleted yields null, and deleting null does nothing.
    for (auto& dialog : settingsDialogs)
        delete dialog.getComponent();

    // The poll stops before anything it touches goes away, and the player lets go of the
    // processor, through deletePlugin, before the processor is destroyed.
    stopTimer();
    deletePlugin();
    saveAudioDeviceState();

    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (&maxSizeEnforcer);
    shouldMuteInput.removeListener (this);
}

void StandalonePluginHolder::createPlugin()
{
    // Any previous processor is gone before the next one is built, so two never exist at once.
    processor.reset();
    // The wrapper type is set only around creation, so this processor reports itself as
    // stand-alone and later ones do not.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = hooks.createProcessor ? hooks.createProcessor()
                                      : std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // With no processor, the holder still runs: the channel counts read 0 and the state calls
    // return early.
    if (processor == nullptr)
    {
        processorHasPotentialFeedbackLoop = false;
        return;
    }

    processor->disableNonMainBuses();
    // Gives the processor a rate and block size before any device is open; the player changes them
    // once a device starts.
    processor->setRateAndBufferSizeDetails (initialSampleRate, initialBlockSize);

    processorHasPotentialFeedbackLoop = processor->getMainBusNumInputChannels() > 0
                                        && processor->getMainBusNumOutputChannels() > 0;
}

void StandalonePluginHolder::deletePlugin()
{
    // The player must stop using the processor before it is destroyed, or the audio thread could
    // call into a deleted object.
    stopPlaying();
    processor = nullptr;
}

void StandalonePluginHolder::init (bool enableAudioInput)
{
    // Runs before the device manager is set up in reloadAudioDeviceState, so any types installed
    // here are the ones it chooses from.
    if (hooks.installDeviceTypes)
        hooks.installDeviceTypes (deviceManager);

    deviceManager.addAudioCallback (&maxSizeEnforcer);
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    reloadAudioDeviceState (enableAudioInput);
    // The state is restored before the player gets the processor, so the processor never plays
    // with its defaults first.
    reloadPluginState();
    startPlaying();

    startTimer (midiPollIntervalMs);
}

void StandalonePluginHolder::startPlaying()
{
    player.setProcessor (processor.get());
}

void StandalonePluginHolder::stopPlaying()
{
    player.setProcessor (nullptr);
}

int StandalonePluginHolder::mainInputChannels() const
{
    return processor != nullptr ? processor->getMainBusNumInputChannels() : 0;
}

int StandalonePluginHolder::mainOutputChannels() const
{
    return processor != nullptr ? processor->getMainBusNumOutputChannels() : 0;
}

//==============================================================================
void StandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    // Saved as base64 text under "filterState".
    settings->setValue (filterStateKey, data.toBase64Encoding());
}

void StandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;

    // An entry that cannot be read, or an empty one, leaves the processor with its own defaults.
    if (readSettingsState (*settings, filterStateKey, data) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    const auto state = deviceManager.createStateXml();
    settings->setValue (audioSetupKey, state.get());
    settings->setValue (shouldMuteInputKey, (bool) shouldMuteInput.getValue());
}

void StandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput)
{
    std::unique_ptr<juce::XmlElement> savedState;

    if (settings != nullptr)
    {
        // A set-up that cannot be read comes back null, and the device manager then opens its
        // default device.
        savedState = readSettingsAudioSetup (*settings, audioSetupKey);
        shouldMuteInput = readSettingsBool (*settings, shouldMuteInputKey, true);
    }

    // Example: a processor with a 2-channel input bus and input disabled asks for 0 inputs; its
    // output count always follows the main bus.
    const auto inputs = enableAudioInput ? mainInputChannels() : 0;
    // A machine without sound hardware leaves the manager without a device: the window and
    // the settings dialog still work, and the user can pick a device later.
    deviceManager.initialise (inputs, mainOutputChannels(), savedState.get(), true, {}, nullptr);
}

//==============================================================================
void StandalonePluginHolder::showAudioSettingsDialog()
{
    // Takes the default layout of bus 0 in each direction, e.g. 2 for a stereo output, and 0 when
    // there is no processor or no such bus.
    const auto defaultChannels = [this] (bool isInput)
    {
        if (processor == nullptr)
            return 0;
        if (auto* bus = processor->getBus (isInput, 0))
            return bus->getDefaultLayout().size();
        return 0;
    };

    auto content = std::make_unique<SettingsComponent> (*this, deviceManager, defaultChannels (true), defaultChannels (false));
    constexpr int settingsDialogWidth = 500, settingsDialogHeight = 550;
    content->setSize (settingsDialogWidth, settingsDialogHeight);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS ("Audio/MIDI Settings");
    options.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.content.setOwned (content.release());
    // Pointers to dialogs that have since been deleted are dropped here, so the list does not grow
    // each time the dialog opens.
    std::erase_if (settingsDialogs, [] (const auto& dialog) { return dialog == nullptr; });

    // Centred on the active window, reaching the system only at its place (as every dialog of
    // the application), and the keyboard goes back where it was when it closes.
    settingsDialogs.emplace_back (dialogWindows::launchDialog (options, nullptr, settingsDialogWidth, settingsDialogHeight));
}

//==============================================================================
void StandalonePluginHolder::timerCallback()
{
    pollMidiInputs();
}

void StandalonePluginHolder::pollMidiInputs()
{
    auto current = juce::MidiInput::getAvailableDevices();
    const auto changes = findMidiInputChanges (lastMidiDevices, current);

    // The saved device list is replaced only when something changed.
    if (changes.isEmpty())
        return;

    for (const auto& device : changes.toDisable)
        deviceManager.setMidiInputDeviceEnabled (device.identifier, false);

    for (const auto& device : changes.toEnable)
        deviceManager.setMidiInputDeviceEnabled (device.identifier, true);

    lastMidiDevices = std::move (current);
}

void StandalonePluginHolder::valueChanged (juce::Value& value)
{
    // Called on the message thread; the atomic passes the new value on to the audio callback.
    muteInput = (bool) value.getValue();
}

//==============================================================================
void StandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Example: 2 active inputs at 512 samples give a 2 × 512 buffer; the size is at least 1
    // sample, even if a device reports 0.
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(),
                         std::max (1, device->getCurrentBufferSizeSamples()));
    emptyBuffer.clear();

    player.audioDeviceAboutToStart (device);
    // The default MIDI output is attached at each start and detached at each stop.
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                               int numInputChannels,
                                                               float* const* outputChannelData,
                                                               int numOutputChannels,
                                                               int numSamples,
                                                               const juce::AudioIODeviceCallbackContext& context)
{
    if (muteInput)
    {
        // Cleared on every callback, so the silence holds whatever anything wrote to the buffer
        // before. The channel count is capped at the buffer's own, so the player never reads a
        // channel pointer it does not have.
        emptyBuffer.clear();
        numInputChannels = std::min (numInputChannels, emptyBuffer.getNumChannels());
        inputChannelData = emptyBuffer.getArrayOfReadPointers();
    }

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels,
                                             outputChannelData, numOutputChannels,
                                             numSamples, context);
}

void StandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    // Releases the silence buffer; the next start sizes it again for the new device.
    emptyBuffer.setSize (0, 0);
}

} // namespace vemto
