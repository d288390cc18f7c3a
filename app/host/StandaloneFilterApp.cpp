#include "StandaloneFilterApp.h"

#include "SettingsFile.h"

namespace vemto
{

namespace
{
const char* const applicationName = "Vemtosynth";
const char* const applicationVersion = "0.0.16";
constexpr int quitRetryDelayMs = 100;
} // namespace

juce::PropertiesFile::Options StandaloneFilterApp::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    // JUCE would put it in ~/.Vemtosynth; keep it with the other applications' settings.
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile (applicationName)
                             .getFullPathName();
   #else
    options.folderName = {};
   #endif
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

StandaloneFilterApp::StandaloneFilterApp()
{
    const auto options = getSettingsOptions();
    // Read once, value by value; a file that cannot be read at all is kept aside, or, where it
    // cannot be moved, neither read nor written over.
    userSettings = std::make_unique<SettingsFile> (options.getDefaultFile(), options.millisecondsBeforeSaving);
}

StandaloneFilterApp::~StandaloneFilterApp() = default;

const juce::String StandaloneFilterApp::getApplicationName()
{
    return applicationName;
}

const juce::String StandaloneFilterApp::getApplicationVersion()
{
    return applicationVersion;
}

bool StandaloneFilterApp::moreThanOneInstanceAllowed()
{
    return true;
}

StandaloneFilterWindow* StandaloneFilterApp::createWindow()
{
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    return new StandaloneFilterWindow (getApplicationName(), background, userSettings.get(), false);
}

void StandaloneFilterApp::initialise (const juce::String&)
{
    quitSignals = std::make_unique<QuitSignalHandler> ([this] { systemRequestedQuit(); });
    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);
}

void StandaloneFilterApp::shutdown()
{
    quitRetry.stopTimer();
    mainWindow = nullptr;
    userSettings->saveIfNeeded();
    quitSignals = nullptr;
}

void StandaloneFilterApp::anotherInstanceStarted (const juce::String&)
{
}

void StandaloneFilterApp::systemRequestedQuit()
{
    // A quit already under way (waiting for dialogs to close) is the answer to this request
    // too: a second SIGTERM must not start a second round of retries.
    if (quitRetry.isTimerRunning())
        return;

    tryToQuit();
}

void StandaloneFilterApp::tryToQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    // Dialogs are dismissed first; their owners may still be busy closing them, so the quit
    // is tried again shortly until none is left. The retry is this object's own timer, so
    // nothing is left pending (or leaked) when the application ends before it fires.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        quitRetry.startTimer (quitRetryDelayMs);
    else
        quit();
}

void StandaloneFilterApp::QuitRetry::timerCallback()
{
    stopTimer();
    owner.tryToQuit();
}

} // namespace vemto
