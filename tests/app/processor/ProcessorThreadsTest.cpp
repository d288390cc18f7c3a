// The processor's threads at once: the audio thread plays blocks with MIDI and a host tempo, the
// meters toggle capture requests and read levels and scope frames, the message thread switches
// bass mode and moves a control. Under ThreadSanitizer this must stay silent.

#include "DrovaSynthLiteAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// A fixed 100 bpm play head; it lives on the test's stack and is detached before it goes.
class TempoPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (100.0);
        return info;
    }
};
} // namespace

TEST (ProcessorThreads, AudioMetersAndControlsAtOnce)
{
    auto processor = std::make_unique<vemto::DrovaSynthLiteAudioProcessor>();
    TempoPlayHead playHead;
    processor->setPlayHead (&playHead);
    processor->setRateAndBufferSizeDetails (44100.0, 256);
    processor->prepareToPlay (44100.0, 256);

    auto& scope = processor->getScopeCapture();
    std::atomic<bool> audioDone { false };
    std::atomic<int> blocksPlayed { 0 };

    // Plays exactly 3000 blocks, each with a note-on at a moving position and a note-off at 200.
    // audioDone is set only after the last block.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 3000; ++block)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 12, (juce::uint8) 100), block % 256);
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block + 6) % 12), 200);
            processor->processBlock (buffer, midi);
            ++blocksPlayed;
        }
        audioDone = true;
    });

    // Reads until the audio thread ends. The front buffer is copied only when no capture is
    // pending, and the readings are summed so they are all used and can be checked as finite.
    std::thread meters ([&] {
        float frame[1600] {};
        float total = 0.0f;
        while (! audioDone.load())
        {
            scope.toggleCaptureRequest();
            total += scope.getLevel() + scope.getLevelSlot (1);
            if (! scope.isCaptureRequested())
            {
                scope.copyFrontBuffer (frame, 1600);
                total += frame[0];
            }
            total += processor->hasSeenMidi() ? 1.0f : 0.0f;
            std::this_thread::yield();
        }
        EXPECT_TRUE (std::isfinite (total));
    });

    auto* cutoff = processor->getParameterTree().getParameter ("0.77");
    // Toggles bass mode on every pass and sweeps the parameter in tenths, sleeping 1 ms, until the
    // audio thread finishes.
    for (int i = 0; ! audioDone.load(); ++i)
    {
        processor->setBassMode (i % 2 == 0);
        cutoff->setValueNotifyingHost ((float) (i % 10) / 10.0f);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Both threads are joined before the play head is detached and the block count is checked.
    audio.join();
    meters.join();
    processor->setPlayHead (nullptr);
    EXPECT_EQ (blocksPlayed.load(), 3000);
    EXPECT_TRUE (processor->hasSeenMidi());
}
