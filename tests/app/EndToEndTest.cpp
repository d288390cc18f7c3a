// The host against a real-time audio device: a JACK server on its dummy driver, started for
// this test by with_jack.sh (ctest's "app_end_to_end"). MIDI inputs need the ALSA sequencer,
// which such a machine lacks, so MIDI enters through the player's message collector, the
// path that MIDI input callbacks feed.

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

std::unique_ptr<StandaloneFilterWindow> openWindow (juce::PropertySet& settings)
{
    vemto::StandalonePluginHolder::Hooks hooks;
    // Until the synthesizer processor is merged, the placeholder plug-in is silent; a tone
    // generator shows that audio from injected MIDI reaches the device.
    hooks.createProcessor = [] { return std::make_unique<host_test::ToneProcessor>(); };
    auto window = std::make_unique<StandaloneFilterWindow> ("Vemtosynth", juce::Colours::darkgrey, &settings, false, hooks);
    window->setVisible (true);
    return window;
}

TEST (EndToEnd, JackDevicePlaysInjectedMidiAndTheWindowKeepsItsSettings)
{
    if (std::getenv ("VEMTO_TEST_JACK") == nullptr)
        GTEST_SKIP() << "needs the JACK server that tests/app/with_jack.sh starts";

    host_test::TemporarySettings files;
    auto settings = files.open();
    settings->setValue ("audioSetup", jackSetup);
    settings->setValue ("windowX", 120);
    settings->setValue ("windowY", 90);

    {
        auto window = openWindow (*settings);
        auto& devices = window->getPluginHolder()->deviceManager;
        auto* device = devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << "the JACK device did not open";
        EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
        EXPECT_TRUE (device->isPlaying());
        EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

        auto& processor = host_test::toneProcessorOf (*window->getPluginHolder());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.blocksProcessed > 10; })) << "no audio callbacks";
        EXPECT_LE (processor.largestBlock.load(), device->getCurrentBufferSizeSamples());

        const auto level = devices.getOutputLevelGetter();
        pumpMessagesUntil ([] { return false; }, 200);
        EXPECT_LT (level->getCurrentLevel(), 1.0e-4) << "silent before any note";

        host_test::injectNoteOn (*window->getPluginHolder());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return level->getCurrentLevel() > 0.01; })) << "no sound from the note";

        EXPECT_EQ (window->getPosition(), juce::Point<int> (120, 90));
        EXPECT_TRUE (window->getOptionsButton().isShowing());
        EXPECT_EQ (window->getOptionsButton().getBounds(), juce::Rectangle<int> (73, 7, 14, 14));
        window->setTopLeftPosition (140, 100);
    }

    EXPECT_EQ (settings->getIntValue ("windowX"), 140);
    EXPECT_EQ (settings->getIntValue ("windowY"), 100);
    const auto savedSetup = juce::parseXML (settings->getValue ("audioSetup"));
    ASSERT_NE (savedSetup, nullptr);
    EXPECT_EQ (savedSetup->getStringAttribute ("deviceType"), "JACK");

    // The next start opens the same device again.
    auto window = openWindow (*settings);
    auto& devices = window->getPluginHolder()->deviceManager;
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (window->getPosition(), juce::Point<int> (140, 100));
}

} // namespace
