/*
 * Drives the processor the way a host does: the fixture makes a fresh processor for each test,
 * prepare sets rate and block size before prepareToPlay, and process runs one cleared stereo block
 * with the given MIDI. The tests cover the starting state and host-facing properties, the output
 * layouts accepted, bass mode, refusal of a zero rate, MIDI stamped outside the block, and scope
 * capture. The last test wraps each of 4000 processBlock calls in AllocationCounter's ScopedCount,
 * with notes, expression and a changing host tempo, and requires zero allocations.
 */
#include "AllocationCounter.h"
#include "DrovaSynthLiteAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using vemto::DrovaSynthLiteAudioProcessor;

// A play head that reports only a tempo; built from an empty Optional, it reports a position with
// no tempo.
class FixedTempoPlayHead final : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (juce::Optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

private:
    juce::Optional<double> bpm;
};

class ProcessorTest : public ::testing::Test
{
protected:
    /** What the player does before the first block: rate and block size, then prepare. */
    void prepare (double rate, int blockSize)
    {
        // Same order as the player: details first, then prepareToPlay.
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    juce::AudioBuffer<float> process (int numSamples, juce::MidiBuffer midi = {})
    {
        // Always two channels, cleared, so any output comes from the processor.
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        processor->processBlock (buffer, midi);
        return buffer;
    }

    // GoogleTest builds a new fixture for every test, so each test starts from a fresh processor.
    std::unique_ptr<DrovaSynthLiteAudioProcessor> processor = std::make_unique<DrovaSynthLiteAudioProcessor>();
};

// A single note-on, by default note 69 at velocity 110 on channel 1, at the given sample.
juce::MidiBuffer noteOnAt (int samplePosition, int note = 69, int channel = 1)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 110), samplePosition);
    return midi;
}
} // namespace

TEST_F (ProcessorTest, StartsAsTheLeadSynthWithEmptyMacrosAndNoHostState)
{
    EXPECT_EQ (processor->getName(), "Vemtosynth");
    EXPECT_EQ (processor->getBusCount (true), 0);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->hasEditor());

    // The Lead part's 99 bytes and 14 mixer bytes, and the Lead part's levelling armed.
    EXPECT_EQ (processor->getParameters().size(), 113);
    // Parameter "0.77" exists while "1.77" does not, so only part 0's bytes are exposed as
    // parameters.
    EXPECT_NE (processor->getParameterTree().getParameter ("0.77"), nullptr);
    EXPECT_EQ (processor->getParameterTree().getParameter ("1.77"), nullptr);
    EXPECT_EQ (processor->getEngine().getAutoLevelPart(), 0);

    EXPECT_EQ (processor->numMacros, 0);
    for (const auto& slot : processor->macroSlots)
        EXPECT_FALSE (slot.isInUse());
    EXPECT_TRUE (processor->macroName.isEmpty());
    EXPECT_TRUE (processor->macroMode);
    EXPECT_FALSE (processor->bassModeShown);
    EXPECT_FALSE (processor->macroSaved);
    EXPECT_FALSE (processor->hasSeenMidi());
    EXPECT_EQ (processor->currentMacroFile, juce::File());

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // An empty state means the processor gives the host nothing to store; the bytes fed to
    // setStateInformation below must leave the single empty program as it was.
    EXPECT_EQ (state.getSize(), 0u);
    const char garbage[] = "not a state";
    processor->setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_TRUE (processor->getProgramName (0).isEmpty());
}

TEST_F (ProcessorTest, FactoryMakesTheProcessor)
{
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    EXPECT_NE (dynamic_cast<DrovaSynthLiteAudioProcessor*> (made.get()), nullptr);
}

TEST_F (ProcessorTest, AcceptsMonoAndStereoOutputOnly)
{
    struct Case { juce::AudioChannelSet output; bool supported; };
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported) << c.output.getDescription();
    }
}

TEST_F (ProcessorTest, BassModeFollowsTheWrapper)
{
    // Repeating each value checks that setting an unchanged mode keeps the engine and the shown
    // flag in step.
    for (const bool on : { true, true, false, false, true })
    {
        processor->setBassMode (on);
        EXPECT_EQ (processor->getEngine().isBassMode(), on);
        EXPECT_EQ (processor->bassModeShown, on);
    }
}

TEST_F (ProcessorTest, DeviceRateZeroIsRefused)
{
    // A rate of 0 must leave the engine stopped; the same processor then starts once prepared at
    // 44100.
    prepare (0.0, 512);
    EXPECT_FALSE (processor->getEngine().isRunning());

    // Unprepared, a block is silence and its MIDI goes nowhere.
    const auto silent = process (512, noteOnAt (0));
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);
    EXPECT_FALSE (processor->hasSeenMidi());

    prepare (44100.0, 512);
    EXPECT_TRUE (processor->getEngine().isRunning());
    process (512, noteOnAt (0));
    EXPECT_TRUE (processor->hasSeenMidi());
}

TEST_F (ProcessorTest, EventsOutsideTheBlockAreTakenAtItsEdges)
{
    prepare (48000.0, 256);

    juce::MidiBuffer midi;
    // One event before the block start (-40) and one past its 256 samples (5000); the block must
    // still mark MIDI as seen and give only finite samples.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), -40);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 100);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 5000);

    const auto block = process (256, midi);
    EXPECT_TRUE (processor->hasSeenMidi());
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (channel, i)));
}

TEST_F (ProcessorTest, CapturesAndMeasuresAfterEveryBlock)
{
    prepare (44100.0, 512);
    auto& scope = processor->getScopeCapture();

    // One block must serve the pending request, clear it, and move the write position by at least
    // the block length.
    scope.requestCapture();
    process (512);
    EXPECT_FALSE (scope.isCaptureRequested());
    EXPECT_GE (scope.getWritePosition(), 512);
    EXPECT_TRUE (std::isfinite (scope.getLevel()));
}

// Thousands of blocks with notes, expression and a host tempo that changes: the audio path
// must not touch the heap.
TEST_F (ProcessorTest, ProcessBlockNeverAllocates)
{
    {
        const allocation_counter::ScopedCount count;
        // The volatile pointer keeps the compiler from removing the new/delete pair, so a count of
        // 1 proves the replaced operator new counts on this thread.
        auto* volatile probe = new int (1);
        delete probe;
        ASSERT_EQ (count.getCount(), 1) << "the allocation counter does not count";
    }

    constexpr int blockSize = 512;
    prepare (44100.0, blockSize);

    FixedTempoPlayHead tempoA (120.0), tempoB (96.0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The counter runs only around processBlock, so the test's own MIDI and buffer work never adds
    // to the count.
    midi.ensureSize (2048);

    long allocations = 0;
    for (int block = 0; block < 4000; ++block)
    {
        // The tempo switches every 50 blocks: blocks 0 to 49 see 120 BPM, 50 to 99 see 96, and so
        // on.
        processor->setPlayHead ((block / 50) % 2 == 0 ? &tempoA : &tempoB);
        midi.clear();
        const auto note = 48 + block % 24;
        // Notes cycle over 24 keys and 4 channels; block 600 plays note 48 on channel 1 at sample
        // 88.
        midi.addEvent (juce::MidiMessage::noteOn (1 + block % 4, note, (juce::uint8) 100), block % blockSize);
        midi.addEvent (juce::MidiMessage::pitchWheel (1 + block % 4, (block * 97) % 16384), 300);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, block % 128), 301);
        // This releases the note started two blocks earlier: block 5 sends note-off for note 51 on
        // channel 4, the note block 3 began.
        midi.addEvent (juce::MidiMessage::noteOff (1 + (block + 2) % 4, 48 + (block + 22) % 24), 511);

        // Every tenth block also has a pending scope capture, so the capture path is counted as
        // well.
        if (block % 10 == 0)
            processor->getScopeCapture().requestCapture();

        // A new counter per block, scoped to processBlock alone.
        const allocation_counter::ScopedCount count;
        processor->processBlock (buffer, midi);
        allocations += count.getCount();
    }

    // Clears the play head before tempoA and tempoB go out of scope.
    processor->setPlayHead (nullptr);
    EXPECT_EQ (allocations, 0);
}
