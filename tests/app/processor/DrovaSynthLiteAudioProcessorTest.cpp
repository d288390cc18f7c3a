/*
 * Drives the processor the way a host does and checks what comes out. Each test starts from the
 * fixture's processor or a fresh replacement, calls prepare with a rate and block size, and then
 * feeds stereo blocks and MIDI through process. It then checks engine state, note timing, pitch,
 * peak level, scope capture and heap use. The helpers build a one-note MIDI buffer, find the first
 * non-zero sample and estimate a fundamental by autocorrelation. A fixed-tempo play head supplies
 * the host tempo, and a scoped counter wraps processBlock and setValue to count allocations.
 */
#include "AllocationCounter.h"
#include "DrovaSynthLiteAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using vemto::DrovaSynthLiteAudioProcessor;

// Play head that reports only a tempo; an empty Optional stands for a host that gives a position
// without a tempo.
class FixedTempoPlayHead final : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (juce::Optional<double> tempo) : bpm (tempo) {}

    // Builds a fresh PositionInfo on each call with only the tempo set, so every other field keeps
    // its default.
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
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    // The buffer is cleared first, so any non-zero sample comes from the processor. The MidiBuffer
    // is taken by value, so whatever processBlock does to it never reaches the caller's buffer.
    juce::AudioBuffer<float> process (int numSamples, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        processor->processBlock (buffer, midi);
        return buffer;
    }

    // Held by pointer so a test can swap in a fresh processor between cases; the old one is
    // destroyed by the reset.
    std::unique_ptr<DrovaSynthLiteAudioProcessor> processor = std::make_unique<DrovaSynthLiteAudioProcessor>();
};

// Velocity is fixed at 110; the default note 69 is A4 in MIDI, which the pitch test expects near
// 440 Hz.
juce::MidiBuffer noteOnAt (int samplePosition, int note = 69, int channel = 1)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 110), samplePosition);
    return midi;
}

// Any exactly non-zero value in channel 0 or 1 counts, and -1 means the block is silent; the
// buffer needs at least two channels.
int firstSoundingSample (const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (0, i) != 0.0f || buffer.getSample (1, i) != 0.0f)
            return i;
    return -1;
}

/** Fundamental frequency in Hz of channel 0 over [start, start + length): the lag of the
    strongest normalised autocorrelation between 150 Hz and 1 kHz, refined by a parabola. */
double fundamentalOf (const std::vector<float>& x, double rate, int start, int length)
{
    // Lags span 1 kHz down to 150 Hz, truncated: at 48 kHz that is 48..320, and at 44.1 kHz
    // 44..294.
    const auto minLag = (int) (rate / 1000.0), maxLag = (int) (rate / 150.0);
    // Sized maxLag + 2 so that index maxLag + 1, the right neighbour of the last candidate, fits.
    std::vector<double> correlation ((size_t) maxLag + 2, 0.0);

    // One lag past each end is filled so the parabola always has both neighbours. x must hold at
    // least start + length + maxLag + 1 samples.
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double product = 0.0, energyA = 0.0, energyB = 0.0;
        for (int i = start; i < start + length; ++i)
        {
            product += (double) x[(size_t) i] * x[(size_t) (i + lag)];
            energyA += (double) x[(size_t) i] * x[(size_t) i];
            energyB += (double) x[(size_t) (i + lag)] * x[(size_t) (i + lag)];
        }
        // The value lies in [-1, 1] whatever the amplitude; the tiny constant keeps silence from
        // dividing by zero.
        correlation[(size_t) lag] = product / std::sqrt (energyA * energyB + 1.0e-30);
    }

    // The strict comparison keeps the shortest lag on ties.
    auto best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (correlation[(size_t) lag] > correlation[(size_t) best])
            best = lag;

    const auto a = correlation[(size_t) best - 1], b = correlation[(size_t) best], c = correlation[(size_t) best + 1];
    // Uses the vertex of the parabola through the three correlations. Example at 48 kHz: best 109
    // with a 0.8, b 1.0 and c 0.82 gives an offset of 0.5 × -0.02 / -0.38 ≈ 0.026, a lag of
    // 109.026 and about 440.26 Hz.
    return rate / (best + 0.5 * (a - c) / (a - 2.0 * b + c));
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
    // An id under prefix 0 is registered and the same id under prefix 1 is not, matching the
    // parameter count above.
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

    // A processor with nothing saved yields an empty block. Garbage passed back in must leave the
    // single unnamed program as it was.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);
    // sizeof counts the terminating zero, so the whole array is handed over.
    const char garbage[] = "not a state";
    processor->setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_TRUE (processor->getProgramName (0).isEmpty());
}

TEST_F (ProcessorTest, FactoryMakesTheProcessor)
{
    // The factory function the plugin wrappers call; the caller owns what it returns.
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
        // Only an output bus is given, matching the processor's lack of input buses.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported) << c.output.getDescription();
    }
}

TEST_F (ProcessorTest, BassModeFollowsTheWrapper)
{
    // Repeated values check that setting the same mode twice is harmless and that both switches
    // reach the engine and the shown flag.
    for (const bool on : { true, true, false, false, true })
    {
        processor->setBassMode (on);
        EXPECT_EQ (processor->getEngine().isBassMode(), on);
        EXPECT_EQ (processor->bassModeShown, on);
    }
}

TEST_F (ProcessorTest, DeviceRateZeroIsRefused)
{
    // With a rate of zero the engine is not started.
    prepare (0.0, 512);
    EXPECT_FALSE (processor->getEngine().isRunning());

    // Unprepared, a block is silence and its MIDI goes nowhere.
    const auto silent = process (512, noteOnAt (0));
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);
    EXPECT_FALSE (processor->hasSeenMidi());

    // Preparing the same processor again with a valid rate starts it and lets MIDI through.
    prepare (44100.0, 512);
    EXPECT_TRUE (processor->getEngine().isRunning());
    process (512, noteOnAt (0));
    EXPECT_TRUE (processor->hasSeenMidi());
}

// The engine renders 32-frame blocks at 48 kHz: a note that arrives at sample 400 sounds from
// the first engine block rendered after it, never from the block start. At 48 kHz that block
// starts at sample 416; at other rates within one engine block (plus the resampler's few
// samples of look-ahead) of the event.
TEST_F (ProcessorTest, NotesStartAtTheirSamplePosition)
{
    for (const double rate : { 48000.0, 44100.0, 96000.0 })
    {
        // A fresh processor for each rate, so nothing from the previous rate carries over.
        processor = std::make_unique<DrovaSynthLiteAudioProcessor>();
        prepare (rate, 512);
        const auto block = process (512, noteOnAt (400));
        const auto first = firstSoundingSample (block);
        // 32 engine frames at 48 kHz in device samples: ceil(29.4) = 30 at 44.1 kHz and 64 at 96
        // kHz. At 44.1 kHz the bound is therefore 400 + 30 + 8 = 438.
        const auto oneEngineBlock = (int) std::ceil (32.0 * rate / 48000.0);

        EXPECT_GE (first, 400) << rate;
        EXPECT_LE (first, 400 + oneEngineBlock + 8) << rate;
        if (rate == 48000.0)
        {
            // 400 rounded up to the next multiple of 32 is 13 × 32 = 416.
            EXPECT_EQ (first, 416);
        }

        // An event at sample 0 reaches the engine before anything of its block is rendered.
        processor = std::make_unique<DrovaSynthLiteAudioProcessor>();
        prepare (rate, 512);
        const auto early = firstSoundingSample (process (512, noteOnAt (0)));
        EXPECT_GE (early, 0) << rate;
        EXPECT_LE (early, oneEngineBlock) << rate;
    }
}

TEST_F (ProcessorTest, PitchIsKeptAtEveryDeviceRate)
{
    // The note is sent only in the first block, because midi is cleared after it. At 44.1 kHz, 18
    // blocks give 9216 samples, which is more than the window end 2205 + 4410 plus the longest lag
    // of 295 needs.
    auto pitchAt = [this] (double rate)
    {
        processor = std::make_unique<DrovaSynthLiteAudioProcessor>();
        prepare (rate, 512);
        auto midi = noteOnAt (0);
        std::vector<float> output;

        while (output.size() < (size_t) (rate * 0.2))
        {
            const auto block = process (512, midi);
            midi.clear();
            output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
        }

        return fundamentalOf (output, rate, (int) (rate * 0.05), (int) (rate * 0.1));
    };

    const auto reference = pitchAt (48000.0);
    // The absolute check is loose, while the other rates must match the 48 kHz result within 0.1%.
    EXPECT_NEAR (reference, 440.0, 5.0);
    for (const double rate : { 44100.0, 96000.0 })
        EXPECT_NEAR (pitchAt (rate) / reference, 1.0, 0.001) << rate;
}

TEST_F (ProcessorTest, OutputStaysWithinFullScaleAtEveryDeviceRate)
{
    // Every parameter at an extreme and a loud chord: the engine drives full scale, and the
    // resampler's filter would ring past it on every edge.
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        // Parameters are set before prepare, so the engine starts from the extreme values. A block
        // size of 333 is not a multiple of 32.
        for (const float extreme : { 0.0f, 1.0f })
        {
            processor = std::make_unique<DrovaSynthLiteAudioProcessor>();
            for (auto* parameter : processor->getParameters())
                parameter->setValueNotifyingHost (extreme);
            prepare (rate, 333);

            juce::MidiBuffer chord;
            for (const int note : { 36, 48, 55, 60, 64, 67, 72 })
                chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);

            float peak = 0.0f;
            // (int) rate / 333 blocks is just under a second, e.g. 132 blocks at 44.1 kHz.
            // getMagnitude(0, 333) takes the peak over both channels.
            for (int block = 0; block < (int) rate / 333; ++block)
            {
                const auto output = process (333, block == 0 ? chord : juce::MidiBuffer());
                peak = std::max (peak, output.getMagnitude (0, 333));
            }
            EXPECT_LE (peak, 1.0f) << rate << " Hz, parameters at " << extreme;
        }
    }
}

TEST_F (ProcessorTest, BassModeRoutesNotesToTheMonoPartAndBack)
{
    prepare (48000.0, 256);
    // A reference into the engine, valid while this processor lives. leadNotes counts part 0
    // voices whose note is not noNote.
    const auto& engine = processor->getEngine().getAudioEngine();
    auto leadNotes = [&engine]
    {
        int sounding = 0;
        for (const auto note : engine.polyParts[0].note)
            sounding += note != noNote ? 1 : 0;
        return sounding;
    };

    processor->setBassMode (true);
    process (256, noteOnAt (10, 60));
    EXPECT_EQ (engine.monoPart.stackCount, 1);
    EXPECT_EQ (engine.monoPart.stackNote[0], 60);
    EXPECT_EQ (leadNotes(), 0);

    // Switching off empties the mono stack, and note 64 then goes to the Lead alone, so exactly
    // one voice holds a note.
    processor->setBassMode (false);
    process (256, noteOnAt (10, 64));
    EXPECT_EQ (engine.monoPart.stackCount, 0);
    EXPECT_EQ (leadNotes(), 1);
}

// What was posted before a block reaches the engine before the block's first notes: an all
// notes off must not silence the notes struck at sample 0, and a bass switch takes them along.
TEST_F (ProcessorTest, PostedChangesComeBeforeTheBlocksFirstNotes)
{
    prepare (48000.0, 256);
    const auto& engine = processor->getEngine().getAudioEngine();
    // An empty block first, so the posted changes below meet a processor that has already played.
    process (256);

    // All-notes-off is posted outside any block; note 60 still sounding proves it was applied
    // before the block's sample-0 note.
    processor->getEngine().allNotesOff();
    process (256, noteOnAt (0, 60));
    const auto* notes = engine.polyParts[0].note;
    EXPECT_NE (std::find (notes, notes + numPolyVoices, 60), notes + numPolyVoices);

    processor->setBassMode (true);
    process (256, noteOnAt (0, 62));
    EXPECT_EQ (engine.monoPart.stackCount, 1);
    // Equal patches show that the switch copied the Lead's record into the mono voice before note
    // 62 was played.
    EXPECT_EQ (engine.monoPart.voice.patch, engine.polyParts[0].voices[0].patch) << "the Lead's record";
}

TEST_F (ProcessorTest, TempoComesFromThePlayHead)
{
    // An empty tempo, a tempo of zero and a missing play head all give 120.
    struct Case { const char* name; bool hasPlayHead; juce::Optional<double> bpm; float expectedTempo; };
    const Case cases[] = {
        { "90 bpm", true, 90.0, 90.0f },
        { "no tempo given", true, {}, 120.0f },
        { "zero tempo", true, 0.0, 120.0f },
        { "no play head", false, {}, 120.0f },
    };

    for (const auto& c : cases)
    {
        processor = std::make_unique<DrovaSynthLiteAudioProcessor>();
        FixedTempoPlayHead playHead (c.bpm);
        processor->setPlayHead (c.hasPlayHead ? &playHead : nullptr);
        prepare (44100.0, 512);
        process (512);
        EXPECT_EQ (processor->getEngine().getAudioEngine().delay.tempo, c.expectedTempo) << c.name;
        // Detached before the stack play head goes out of scope, so the processor never holds a
        // dangling pointer.
        processor->setPlayHead (nullptr);
    }
}

TEST_F (ProcessorTest, EventsOutsideTheBlockAreTakenAtItsEdges)
{
    prepare (48000.0, 256);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), -40);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 100);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 5000);

    const auto block = process (256, midi);
    EXPECT_TRUE (processor->hasSeenMidi());
    // Besides the early event, the note-off far past the end must not produce any non-finite
    // sample.
    EXPECT_LE (firstSoundingSample (block), 32); // the early event was played at sample 0
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (channel, i)));
}

TEST_F (ProcessorTest, CapturesAndMeasuresAfterEveryBlock)
{
    prepare (44100.0, 512);
    auto& scope = processor->getScopeCapture();

    // A request is served during the next block and then cleared, and the write position advances
    // by at least the block length.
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
        // The volatile pointer keeps the allocation from being optimised away, so the counter must
        // report exactly one.
        auto* volatile probe = new int (1);
        delete probe;
        ASSERT_EQ (count.getCount(), 1) << "the allocation counter does not count";
    }

    constexpr int blockSize = 512;
    prepare (44100.0, blockSize);

    FixedTempoPlayHead tempoA (120.0), tempoB (96.0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Only processBlock sits inside the counting scope; building the MIDI and switching play heads
    // are not counted.
    midi.ensureSize (2048);

    long allocations = 0;
    for (int block = 0; block < 4000; ++block)
    {
        // The tempo alternates every 50 blocks between 120 and 96 bpm.
        processor->setPlayHead ((block / 50) % 2 == 0 ? &tempoA : &tempoB);
        midi.clear();
        const auto note = 48 + block % 24;
        // Note-ons move over every sample position and cycle over channels 1 to 4. The pitch wheel
        // value (block × 97) % 16384 covers the 14-bit range.
        midi.addEvent (juce::MidiMessage::noteOn (1 + block % 4, note, (juce::uint8) 100), block % blockSize);
        midi.addEvent (juce::MidiMessage::pitchWheel (1 + block % 4, (block * 97) % 16384), 300);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, block % 128), 301);
        // Releases the note struck two blocks earlier on its own channel: 48 + (b + 22) % 24
        // equals 48 + (b − 2) % 24, and 1 + (b + 2) % 4 equals 1 + (b − 2) % 4.
        midi.addEvent (juce::MidiMessage::noteOff (1 + (block + 2) % 4, 48 + (block + 22) % 24), 511);

        if (block % 10 == 0)
            processor->getScopeCapture().requestCapture();

        const allocation_counter::ScopedCount count;
        processor->processBlock (buffer, midi);
        allocations += count.getCount();
    }

    processor->setPlayHead (nullptr);
    EXPECT_EQ (allocations, 0);
}

// A host automates on its own thread, often the audio thread: a parameter change must find
// its patch byte without allocating.
TEST_F (ProcessorTest, HostParameterChangesNeverAllocate)
{
    prepare (48000.0, 256);
    long allocations = 0, changes = 0;
    for (int round = 0; round < 20; ++round)
        for (auto* parameter : processor->getParameters())
        {
            // Values step through multiples of 1/19, e.g. 7/19 in round 1 and 19/19 in round 17.
            // 113 parameters over 20 rounds gives 2260 changes.
            const auto value = static_cast<float> ((round * 7) % 20) / 19.0f;
            const allocation_counter::ScopedCount count;
            // Both the value write and the listener message are counted together.
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
            allocations += count.getCount();
            ++changes;
        }
    ASSERT_GT (changes, 1000);
    EXPECT_EQ (allocations, 0);
}
