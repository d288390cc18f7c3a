/*
 * Tests StandalonePluginHolder over a temporary settings file, with test hooks that supply fake
 * output devices and, unless told otherwise, a tone processor that counts notes, block sizes,
 * processed blocks and state restores. Audio runs on the device's thread while the test pumps the
 * message loop and polls atomic counters through waitFor. The tests cover how blocks are cut for
 * the processor, using the application's own synth processor, the keys and defaults a first run
 * writes, round-tripping the device set-up and processor state, falling back to defaults for each
 * kind of corrupt settings file, and the settings dialog when no device exists.
 */
#include "DrovaSynthLiteAudioProcessor.h"
#include "HostTestSupport.h"
#include "MessageLoop.h"
#include "SettingsComponent.h"

#include <gtest/gtest.h>

namespace
{
using host_test::TemporarySettings;
using vemto::StandalonePluginHolder;
using testing_support::pumpMessagesUntil;

/** Runs the message loop while the audio thread plays, until `done` or 5 seconds. */
bool waitFor (const std::function<bool()>& done)
{
    // Returns whether `done` held before the 5000 ms ran out; a false result fails the ASSERT that
    // uses it.
    return pumpMessagesUntil (done, 5000);
}

//==============================================================================
TEST (StandalonePluginHolder, ProcessorRendersInjectedMidiInPiecesNoLongerThanAnnounced)
{
    TemporarySettings files;
    auto settings = files.open();
    StandalonePluginHolder holder (settings.get(), false, host_test::testHooks ({ "Test Output" }, 512, 1024));

    auto* device = host_test::testDeviceOf (holder);
    ASSERT_NE (device, nullptr);
    auto& processor = host_test::toneProcessorOf (holder);
    // Waits for several callbacks first, so the silence check below covers audio that was actually
    // delivered.
    ASSERT_TRUE (waitFor ([&] { return device->blocksDelivered > 3; }));
    // Exactly zero: nothing may sound before a note is injected.
    EXPECT_EQ (device->outputPeak.load(), 0.0f) << "silent before any note";

    host_test::injectNoteOn (holder);
    ASSERT_TRUE (waitFor ([&] { return device->outputPeak > 0.1f; })) << "no sound after a note-on";
    // The injected note reaches the processor exactly once.
    EXPECT_EQ (processor.notesReceived.load(), 1);
    // The processor is prepared with the announced 512, and no call it receives is larger.
    EXPECT_EQ (processor.preparedBlockSize, 512);
    EXPECT_EQ (processor.largestBlock.load(), 512);
}

TEST (StandalonePluginHolder, SynthesizerProcessorIsCreatedStandaloneAndGetsTheInjectedMidi)
{
    TemporarySettings files;
    auto settings = files.open();
    auto hooks = host_test::testHooks ({ "Test Output" }, 512, 1024);
    hooks.createProcessor = nullptr; // the application's own processor

    StandalonePluginHolder holder (settings.get(), false, hooks);
    // The cast succeeds only if the holder built the application's synth rather than the test's
    // tone processor.
    auto* synth = dynamic_cast<vemto::DrovaSynthLiteAudioProcessor*> (holder.getProcessor());
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (synth->getMainBusNumOutputChannels(), 2);
    // The flag is false, which is the case the settings dialog test relies on to hide the mute
    // button.
    EXPECT_FALSE (holder.processorHasPotentialFeedbackLoop);

    auto* device = host_test::testDeviceOf (holder);
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (waitFor ([&] { return device->blocksDelivered > 3; }));
    // False before the note, so a later true can only come from the injected note.
    EXPECT_FALSE (synth->hasSeenMidi());

    host_test::injectNoteOn (holder, 60);
    EXPECT_TRUE (waitFor ([&] { return synth->hasSeenMidi(); })) << "the note did not reach the processor";
}

TEST (StandalonePluginHolder, DeviceAnnouncingNoBufferSizeIsServedSampleBySample)
{
    TemporarySettings files;
    auto settings = files.open();
    StandalonePluginHolder holder (settings.get(), false, host_test::testHooks ({ "Test Output" }, 0, 256));

    auto* device = host_test::testDeviceOf (holder);
    ASSERT_NE (device, nullptr);
    auto& processor = host_test::toneProcessorOf (holder);
    ASSERT_TRUE (waitFor ([&] { return device->blocksDelivered > 3; })) << "the device callback does not return";
    // With an announced buffer size of 0, every processor call is one sample long.
    EXPECT_EQ (processor.largestBlock.load(), 1);
    // More than three device callbacks must amount to at least 768 single-sample processor calls,
    // so whole callbacks are served sample by sample.
    EXPECT_GE (processor.blocksProcessed.load(), 256 * 3);
}

//==============================================================================
TEST (StandalonePluginHolder, FirstRunWritesEveryKeyWithItsDefault)
{
    TemporarySettings files;
    auto settings = files.open();
    {
        StandalonePluginHolder holder (settings.get(), false, host_test::testHooks());
        // The default hooks give a device that opens, and no feedback loop means the input stays
        // muted by default.
        EXPECT_TRUE (holder.deviceManager.getCurrentAudioDevice() != nullptr);
        EXPECT_FALSE (holder.processorHasPotentialFeedbackLoop);
        EXPECT_TRUE (holder.muteInput);
        holder.savePluginState();
    }
    ASSERT_TRUE (settings->saveIfNeeded());

    const auto reread = files.open();
    EXPECT_TRUE (reread->containsKey ("audioSetup"));
    // The key exists but is empty while the user has not changed the set-up, so a first run writes
    // no device choice.
    EXPECT_EQ (reread->getValue ("audioSetup"), "") << "the user never changed the set-up";
    EXPECT_EQ (reread->getValue ("shouldMuteInput"), "1");
    EXPECT_EQ (reread->getValue ("filterState"), "0.");
}

TEST (StandalonePluginHolder, AudioSetupAndProcessorStateRoundTrip)
{
    TemporarySettings files;
    auto settings = files.open();
    {
        StandalonePluginHolder holder (settings.get(), false, host_test::testHooks ({ "First", "Second" }));
        auto setup = holder.deviceManager.getAudioDeviceSetup();
        setup.outputDeviceName = "Second";
        setup.bufferSize = 256;
        // JUCE reports success with an empty error string; the second device and a buffer size of
        // 256 are chosen.
        ASSERT_EQ (holder.deviceManager.setAudioDeviceSetup (setup, true), "");
        // Four recognisable bytes, so the restore below can be compared byte for byte.
        host_test::toneProcessorOf (holder).state.replaceAll ("tone", 4);
        holder.savePluginState();
    }
    // The set-up is stored as one line of DEVICESETUP XML.
    EXPECT_TRUE (settings->getValue ("audioSetup").startsWith ("<DEVICESETUP"));
    EXPECT_FALSE (settings->getValue ("audioSetup").containsChar ('\n'));

    // A second holder over the same settings must reopen "Second" at 256 and restore the state.
    StandalonePluginHolder holder (settings.get(), false, host_test::testHooks ({ "First", "Second" }));
    auto* device = host_test::testDeviceOf (holder);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Second");
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    // The state is restored exactly once on start-up.
    EXPECT_EQ (host_test::toneProcessorOf (holder).stateRestores, 1);
    EXPECT_EQ (host_test::toneProcessorOf (holder).state, juce::MemoryBlock ("tone", 4));
}

//==============================================================================
struct CorruptSettings
{
    const char* description;
    juce::String fileText;
};

// Builds a PROPERTIES file text with one VALUE element, so the file itself parses and only the one
// key is bad.
juce::String propertiesWith (const juce::String& key, const juce::String& value)
{
    juce::XmlElement root ("PROPERTIES");
    auto* entry = root.createNewChildElement ("VALUE");
    entry->setAttribute ("name", key);
    entry->setAttribute ("val", value);
    return root.toString();
}

class HolderWithCorruptSettings : public ::testing::TestWithParam<CorruptSettings>
{
};

TEST_P (HolderWithCorruptSettings, StartsWithDefaultsForWhatItCannotRead)
{
    TemporarySettings files;
    // The text is written before the settings are opened, so the PropertiesFile reads the corrupt
    // file.
    files.write (GetParam().fileText);
    auto settings = files.open();

    StandalonePluginHolder holder (settings.get(), false, host_test::testHooks ({ "Test Output" }));

    auto* device = host_test::testDeviceOf (holder);
    ASSERT_NE (device, nullptr) << "the default device opens";
    EXPECT_EQ (device->getName(), "Test Output");
    // The buffer size stays within 1 to 65536, even when the saved size is 999999999 or does not
    // parse.
    EXPECT_GE (device->getCurrentBufferSizeSamples(), 1);
    EXPECT_LE (device->getCurrentBufferSizeSamples(), 65536);
    // None of the bad filterState texts may call the processor's restore.
    EXPECT_EQ (host_test::toneProcessorOf (holder).stateRestores, 0) << "nothing unreadable reaches the processor";
    // Audio must still flow after the fall-back.
    EXPECT_TRUE (waitFor ([&] { return host_test::toneProcessorOf (holder).blocksProcessed > 0; }));
}

// Whole files that are not XML or are binary; audioSetup that is not XML, is another element, has
// absurd or unparsable values, a self-referencing entity, or 30000 unclosed nested elements;
// filterState with a huge or negative size, text that is not base64, a size that disagrees with
// its data, or no point. The name generator keeps only letters, so "not XML" becomes the test name
// "notXML".
INSTANTIATE_TEST_SUITE_P (
    Files, HolderWithCorruptSettings,
    ::testing::Values (
        CorruptSettings { "not XML", "<<<PROPERTIES <VALUE name=" },
        CorruptSettings { "binary", juce::String::fromUTF8 ("\x01\x02\xff\xfe", 4) },
        CorruptSettings { "audioSetup not XML", propertiesWith ("audioSetup", "garbage <") },
        CorruptSettings { "audioSetup another element", propertiesWith ("audioSetup", "<OTHER deviceType=\"Test\"/>") },
        CorruptSettings { "audioSetup absurd values",
                          propertiesWith ("audioSetup", "<DEVICESETUP deviceType=\"Nope\" audioOutputDeviceName=\"Gone\" "
                                                        "audioDeviceRate=\"-5\" audioDeviceBufferSize=\"999999999\"/>") },
        CorruptSettings { "audioSetup unparsable numbers",
                          propertiesWith ("audioSetup", "<DEVICESETUP deviceType=\"Nope\" audioOutputDeviceName=\"Gone\" audioDeviceRate=\"1e99999999999\" "
                                                        "audioDeviceBufferSize=\"-99999999999999999999\"/>") },
        CorruptSettings { "audioSetup with an entity",
                          propertiesWith ("audioSetup", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><DEVICESETUP x=\"&e;\"/>") },
        CorruptSettings { "audioSetup nested deep",
                          propertiesWith ("audioSetup", "<DEVICESETUP>" + juce::String::repeatedString ("<a>", 30000)) },
        CorruptSettings { "filterState absurd size", propertiesWith ("filterState", "2000000000.AAAA") },
        CorruptSettings { "filterState negative size", propertiesWith ("filterState", "-5.AAAA") },
        CorruptSettings { "filterState not base64", propertiesWith ("filterState", "3.!!!!") },
        CorruptSettings { "filterState size and data disagree", propertiesWith ("filterState", "3.AAAAAAAA") },
        CorruptSettings { "filterState without point", propertiesWith ("filterState", "abc") }),
    [] (const auto& info) { return juce::String (info.param.description).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString(); });

//==============================================================================
juce::DialogWindow* openDialog()
{
    // The first modal component if it is a DialogWindow; null when none is open or it is another
    // kind.
    return dynamic_cast<juce::DialogWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

TEST (StandalonePluginHolder, WithoutAnyDeviceStillRunsAndShowsTheSettingsDialog)
{
    TemporarySettings files;
    auto settings = files.open();
    // An empty device list leaves the holder without a current device.
    auto holder = std::make_unique<StandalonePluginHolder> (settings.get(), false, host_test::testHooks ({}));
    EXPECT_EQ (holder->deviceManager.getCurrentAudioDevice(), nullptr);

    holder->pollMidiInputs(); // no MIDI inputs on this machine: nothing to do, nothing breaks

    holder->showAudioSettingsDialog();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openDialog() != nullptr; }));
    auto* dialog = openDialog();
    EXPECT_EQ (dialog->getName(), "Audio/MIDI Settings");

    // The dialog's content must be the holder's SettingsComponent for its parts to be checked.
    auto* content = dynamic_cast<StandalonePluginHolder::SettingsComponent*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (content->getDeviceSelector().isVisible());
    EXPECT_FALSE (content->getMuteButton().isVisible()) << "this processor cannot feed back";
    EXPECT_TRUE (content->isOpaque());

    // Escape closes it.
    static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    // A dialog still open when the holder goes (it refers to the devices) goes with it.
    holder->showAudioSettingsDialog();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openDialog() != nullptr; }));
    // The holder is destroyed while the dialog is still open; the dialog must close with it,
    // leaving no modal components.
    holder = nullptr;
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

} // namespace
