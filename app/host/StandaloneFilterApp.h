#pragma once

#include "QuitSignalHandler.h"
#include "SettingsFile.h"
#include "StandaloneFilterWindow.h"

namespace vemto
{

/** The application object: owns the user settings file and the main window. A quit request
    (closing the window, the system, SIGTERM, SIGINT or SIGHUP) saves the processor state,
    dismisses any open dialog and quits once no dialog is left; a request while one is under
    way is ignored. */
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    StandaloneFilterApp();
    ~StandaloneFilterApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    virtual StandaloneFilterWindow* createWindow();

    /** Where and how the user settings are kept: "Vemtosynth.settings" (XML) in the folder
        "Vemtosynth" of the user's application-data folder, saved 3000 ms after a change. */
    static juce::PropertiesFile::Options getSettingsOptions();

private:
    /** Saves the state, dismisses dialogs and quits, or tries again shortly while dialogs
        are still closing. */
    void tryToQuit();

    struct QuitRetry final : juce::Timer
    {
        explicit QuitRetry (StandaloneFilterApp& app) : owner (app) {}
        void timerCallback() override;
        StandaloneFilterApp& owner;
    };

    QuitRetry quitRetry { *this };
    std::unique_ptr<SettingsFile> userSettings;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    std::unique_ptr<QuitSignalHandler> quitSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterApp)
};

} // namespace vemto
