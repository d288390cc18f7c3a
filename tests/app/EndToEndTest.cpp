// The host against a real-time audio device: a JACK server on its dummy driver, started for
// these tests by with_jack.sh (ctest's "app_end_to_end"). MIDI inputs need the ALSA sequencer,
// which such a machine lacks, so MIDI enters through the player's message collector, the
// path that MIDI input callbacks feed. A small tone generator checks the device's output on
// its own; the synthesizer's own note is heard there too.

#include "DrovaSynthLiteAudioProcessor.h"
#include "HostTestSupport.h"
#include "MessageLoop.h"
#include "StandaloneFilterWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using testing_support::pumpMessagesUntil;
using vemto::StandaloneFilterWindow;

const char* const jackSetup = R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system"/>)";

/** The window as the application opens it (the synthesizer processor, the platform's
    devices), or with another processor. */
std::unique_ptr<StandaloneFilterWindow> openWindow (juce::PropertySet& settings,
                                                    vemto::StandalonePluginHolder::ProcessorFactory createProcessor = {})
{
    vemto::StandalonePluginHolder::Hooks hooks;
    hooks.createProcessor = std::move (createProcessor);
    auto window = std::make_unique<StandaloneFilterWindow> ("Vemtosynth", juce::Colours::darkgrey, &settings, false, hooks);
    window->setVisible (true);
    return window;
}

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("VEMTO_TEST_JACK") == nullptr)
            GTEST_SKIP() << "needs the JACK server that tests/app/with_jack.sh starts";

        settings->setValue ("audioSetup", jackSetup);
    }

    static void expectJackDeviceRunning (juce::AudioDeviceManager& devices)
    {
        auto* device = devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << "the JACK device did not open";
        EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
        EXPECT_TRUE (device->isPlaying());
        EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return devices.getCpuUsage() > 0.0; })) << "no audio callbacks";
    }

    host_test::TemporarySettings files;
    std::unique_ptr<juce::PropertiesFile> settings = files.open();
};

/** Drags the window by its title bar as the user does: the pointer moves, and the window's own
    mouse handling moves the window under it. */
void dragByTitleBar (juce::Component& window, juce::Point<int> distance)
{
    const juce::Point<float> grab (300.0f, 10.0f); // in the title bar, clear of its buttons
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> position) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, held,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 0.0f, 0.0f, 0.0f, &window, &window, now, grab, now, 1, position != grab);
    };

    window.mouseDown (event (grab));
    // A window follows where the pointer is now, not where the event says it was.
    juce::Desktop::setMousePosition (window.localPointToGlobal ((grab + distance.toFloat()).roundToInt()));
    window.mouseDrag (event (grab + distance.toFloat()));
    window.mouseUp (event (grab + distance.toFloat()));
}

TEST_F (EndToEnd, SynthesizerOnJackPlaysInjectedMidiAndTheWindowKeepsItsSettings)
{
    settings->setValue ("windowX", 120);
    settings->setValue ("windowY", 90);

    {
        auto window = openWindow (*settings);
        auto& holder = *window->getPluginHolder();
        expectJackDeviceRunning (holder.deviceManager);

        auto* synth = dynamic_cast<vemto::DrovaSynthLiteAudioProcessor*> (holder.getProcessor());
        ASSERT_NE (synth, nullptr);
        const auto level = holder.deviceManager.getOutputLevelGetter();
        host_test::injectNoteOn (holder, 60);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return synth->hasSeenMidi(); })) << "the note did not reach the processor";
        EXPECT_TRUE (pumpMessagesUntil ([&] { return level->getCurrentLevel() > 0.01; })) << "the synthesizer stayed silent";

        EXPECT_EQ (window->getPosition(), juce::Point<int> (120, 90));
        EXPECT_TRUE (window->getOptionsButton().isShowing());
        EXPECT_EQ (window->getOptionsButton().getBounds(), juce::Rectangle<int> (73, 7, 14, 14));
        dragByTitleBar (*window, { 20, 10 });
        EXPECT_EQ (window->getPosition(), juce::Point<int> (140, 100));
    }

    EXPECT_EQ (settings->getIntValue ("windowX"), 140);
    EXPECT_EQ (settings->getIntValue ("windowY"), 100);
    const auto savedSetup = juce::parseXML (settings->getValue ("audioSetup"));
    ASSERT_NE (savedSetup, nullptr);
    EXPECT_EQ (savedSetup->getStringAttribute ("deviceType"), "JACK");

    // The next start opens the same device again.
    auto window = openWindow (*settings);
    expectJackDeviceRunning (window->getPluginHolder()->deviceManager);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (140, 100));
}

TEST_F (EndToEnd, AudioRenderedFromInjectedMidiReachesTheJackOutput)
{
    auto window = openWindow (*settings, [] { return std::make_unique<host_test::ToneProcessor>(); });
    auto& holder = *window->getPluginHolder();
    expectJackDeviceRunning (holder.deviceManager);

    auto& tone = host_test::toneProcessorOf (holder);
    EXPECT_LE (tone.largestBlock.load(), holder.deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples());

    const auto level = holder.deviceManager.getOutputLevelGetter();
    pumpMessagesUntil ([] { return false; }, 200);
    EXPECT_LT (level->getCurrentLevel(), 1.0e-4) << "silent before any note";

    host_test::injectNoteOn (holder);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return level->getCurrentLevel() > 0.01; })) << "no sound from the note";
}

} // namespace
