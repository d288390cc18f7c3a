// Every thread that touches the wrapper in the running system, at once: the audio thread
// renders, parses MIDI and posts the tempo and its own commands; a host thread automates
// parameters; a levelling-like thread writes the output level back and posts commands; the
// message thread reads and writes presets, toggles bass mode, posts commands and runs its
// timers. Run under ThreadSanitizer this must stay silent, and every posted command must run
// exactly once, in its poster's order.

#include "PatchBytes.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr int commandsPerPoster = 3000;
constexpr int numPosters = 3; // 0 message thread, 1 levelling thread, 2 audio thread

/** Touched only by command bodies, which all run on the thread that renders. */
struct CommandLedger
{
    std::array<int, numPosters> next {};
    int ran = 0;
    bool orderBroken = false;
};

EngineCommand counted (CommandLedger& ledger, int poster, int sequence)
{
    EngineCommand command;
    command.body = [] (EngineAudioSource&, const EngineCommand& c) {
        auto& l = *static_cast<CommandLedger*> (c.context);
        auto& expected = l.next[static_cast<size_t> (c.part)];
        l.orderBroken = l.orderBroken || c.slot != expected;
        expected = c.slot + 1;
        ++l.ran;
    };
    command.part = poster;
    command.slot = sequence;
    command.context = &ledger;
    return command;
}

void postAll (EngineAudioSource& source, CommandLedger& ledger, int poster, int sequence)
{
    while (! source.postCommand (counted (ledger, poster, sequence)))
        std::this_thread::yield();
}

TEST (ThreadStress, ConcurrentRenderingParametersPresetsAndCommands)
{
    wrapper_test::WrapperWithParameters w;
    auto& source = w.source;
    CommandLedger ledger;
    source.startAutoLevel (0);
    source.prepareToPlay (480, 48000.0);

    const auto preset = source.writePatchValueTree (0);
    std::atomic<bool> stopAudio { false }, stopHost { false };
    std::atomic<int> postersDone { 0 }, renderRequests { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        const std::uint8_t noteOn[] = { 0x90, 60, 100 }, noteOff[] = { 0x80, 60, 0 };
        int sequence = 0;
        for (int i = 0; ! stopAudio.load(); ++i)
        {
            source.setTempo (i % 400 < 200 ? 120.0f : 96.0f);
            if (sequence < commandsPerPoster && source.postCommand (counted (ledger, 2, sequence)))
                if (++sequence == commandsPerPoster)
                    ++postersDone;
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 1 + (i * 37) % 500));
            source.parseMIDI (0, i % 2 == 0 ? noteOn : noteOff, 3);
            ++renderRequests;
        }
    });

    std::thread host ([&] {
        const char* ids[] = { "0.77", "0.1", "4.0", "4.28", "0.104" };
        for (int i = 0; ! stopHost.load(); ++i)
        {
            auto& p = w.parameter (ids[i % 5]);
            p.setValueNotifyingHost (static_cast<float> (i % 11) / 10.0f);
        }
    });

    std::thread leveller ([&] {
        for (int i = 0; i < commandsPerPoster; ++i)
        {
            postAll (source, ledger, 1, i);
            if (i % 50 == 0)
            {
                storePatchByte (source.getPatch (0)[EngineAudioSource::outputLevelByte], static_cast<std::uint8_t> (i % 100));
                source.autoLevelFinished (0);
            }
        }
        ++postersDone;
    });

    for (int i = 0; i < commandsPerPoster; ++i)
    {
        postAll (source, ledger, 0, i);
        if (i % 100 == 0)
        {
            EXPECT_TRUE (source.readPatchValueTree (0, preset));
            source.writePatchValueTree (0);
            source.setBassMode (i % 200 == 0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }
    ++postersDone;

    while (postersDone.load() < numPosters || renderRequests.load() < 500)
        std::this_thread::yield();
    stopHost = true;
    host.join();
    leveller.join();
    stopAudio = true;
    audio.join();

    juce::AudioBuffer<float> buffer (2, 32);
    for (int i = 0; i < 4 && ledger.ran < numPosters * commandsPerPoster; ++i)
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));

    EXPECT_EQ (ledger.ran, numPosters * commandsPerPoster);
    EXPECT_FALSE (ledger.orderBroken);
    for (int next : ledger.next)
        EXPECT_EQ (next, commandsPerPoster);
}

/** A Lead record that differs from `other` in every byte a preset sets. */
SynthPatch differentRecord (const SynthPatch& other)
{
    SynthPatch record = other;
    for (int i = 0; i < synthPatchSize; ++i)
    {
        const auto& row = synthPatchDescriptors[i];
        if (isReserved (row))
            continue;
        const auto low = encodePatchByte (row.min), high = encodePatchByte (row.max);
        record.bytes[i] = other.bytes[i] == low ? high : low;
    }
    return record;
}

/** Whether `live` is `record` apart from byte `free`. */
bool matchesApartFrom (const std::uint8_t* live, const SynthPatch& record, int free)
{
    for (int i = 0; i < synthPatchSize; ++i)
        if (i != free && live[i] != record.bytes[i])
            return false;
    return true;
}

// Whole records only: two threads stage two complete, different Lead records as fast as they
// can while a third automates one byte and the audio thread renders. Every record the engine
// plays must be one of the two as its writer completed it, with the automated byte at any
// value: never half of one and half of the other.
TEST (ThreadStress, TheEnginePlaysOnlyWholeRecords)
{
    wrapper_test::WrapperWithParameters w;
    auto& source = w.source;
    source.prepareToPlay (480, 48000.0);

    SynthPatch a;
    setDefaultSynthPatch (a);
    const SynthPatch b = differentRecord (a);
    constexpr int automatedByte = 77;
    const auto automatedID = EngineAudioSource::makeParameterID (0, automatedByte);

    std::atomic<bool> stop { false };
    const auto writeAll = [&] (const SynthPatch& record) {
        while (! stop.load())
            source.setPatchBytes (0, record.bytes);
    };
    std::thread writerA (writeAll, std::cref (a)), writerB (writeAll, std::cref (b));
    std::thread automation ([&] {
        for (int i = 0; ! stop.load(); ++i)
            source.parameterChanged (automatedID, static_cast<float> (i % 256));
    });

    juce::AudioBuffer<float> buffer (2, 32);
    const std::uint8_t noteOn[] = { 0x90, 60, 100 };
    source.parseMIDI (0, noteOn, 3);
    int seenA = 0, seenB = 0, torn = 0;
    const auto& engine = source.getAudioEngine();
    // On a loaded machine one writer can wait out many blocks before it runs, so the loop ends
    // on seeing both records (or after ten seconds), not after a count of blocks.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (int block = 0; block < 2000 || ((seenA == 0 || seenB == 0) && std::chrono::steady_clock::now() < giveUpAt); ++block)
    {
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        const std::uint8_t* live = engine.polyParts[0].voices[0].patch->bytes;
        if (matchesApartFrom (live, a, automatedByte))
            ++seenA;
        else if (matchesApartFrom (live, b, automatedByte))
            ++seenB;
        else
            ++torn;
    }
    stop = true;
    writerA.join();
    writerB.join();
    automation.join();

    EXPECT_EQ (torn, 0);
    EXPECT_GT (seenA, 0);
    EXPECT_GT (seenB, 0);
}
} // namespace
