#include "RenderPathWarmUp.h"

#include "AudioEngine.h"
#include "DeviceBlockRender.h"
#include "EngineAudioSource.h"
#include "EngineMidi.h"
#include "ScopeCapture.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace vemto
{
namespace
{
    // Enough engine blocks for every voice's attack, the drums, the filters' controller paths
    // and the effects' tails to run.
    constexpr int warmUpEngineBlocks = 16;
    constexpr int warmUpDeviceBlocks = 16;

    /** A wrapper of its own with the sounds of `source` and both effects in use, handed to its
        engine when the wrapper is prepared. */
    std::unique_ptr<EngineAudioSource> makeThrowawayWrapper (const EngineAudioSource& source)
    {
        auto wrapper = std::make_unique<EngineAudioSource>();
        wrapper->setErrorCallback ([] (const juce::String&) {});

        std::array<std::uint8_t, 1024> record {};
        for (int part = 0; part < PatchHandOver::mixPart; ++part)
        {
            jassert ((size_t) EngineAudioSource::getRecordSize (part) <= record.size());
            if (source.getPatchBytes (part, record.data()))
                wrapper->setPatchBytes (part, record.data());
        }

        MixPatch mix {};
        if (! source.getPatchBytes (PatchHandOver::mixPart, reinterpret_cast<std::uint8_t*> (&mix)))
            setDefaultMixPatch (mix);
        for (auto& partMix : mix.partMixes)
        {
            partMix.fxA = 100;
            partMix.fxB = 100;
        }
        mix.drumsReverbLevel = 100;
        mix.delayLevel = 100;
        mix.reverbLevel = 100;
        wrapper->setPatchBytes (PatchHandOver::mixPart, reinterpret_cast<const std::uint8_t*> (&mix));
        return wrapper;
    }

    void send (AudioEngine& engine, int part, std::uint8_t status, std::uint8_t a, std::uint8_t b)
    {
        const std::uint8_t bytes[3] = { status, a, b };
        parseMIDI (engine, part, bytes, 3);
    }

    /** Releases of notes not playing and of notes just started, chords on the two polyphonic
        parts (the Lead's through `leadEvents`, which the first device block hands over, at its
        start and inside it), a bass note, every drum, controllers and a bend. */
    void playNotes (EngineAudioSource& wrapper, const EngineAudioSource& source, juce::MidiBuffer& leadEvents,
                    int blockSize)
    {
        auto& engine = wrapper.getAudioEngine();
        KitPatch kitPatch {};
        if (! source.getPatchBytes (PatchHandOver::kitPart, reinterpret_cast<std::uint8_t*> (&kitPatch)))
            setDefaultKitPatch (kitPatch);

        std::uint8_t previous = 57;
        for (std::uint8_t note : { 60, 64, 67, 71 })
        {
            const auto position = note < 67 ? 0 : blockSize / 2;
            leadEvents.addEvent (juce::MidiMessage (0x80, previous, 40), position);
            leadEvents.addEvent (juce::MidiMessage (0x90, note, 100), position);
            send (engine, 1, 0x80, (std::uint8_t) (previous - 12), 40);
            send (engine, 1, 0x90, (std::uint8_t) (note - 12), 90);
            previous = note;
        }
        leadEvents.addEvent (juce::MidiMessage (0xb0, 74, 40), blockSize / 2);
        leadEvents.addEvent (juce::MidiMessage (0xe0, 0, 70), blockSize / 2);
        send (engine, 2, 0x80, 50, 0);
        send (engine, 2, 0x90, 36, 110);
        std::uint8_t velocity = 64;
        for (auto note : kitPatch.midiNote)
            send (engine, 3, 0x99, note, velocity += 6);
        send (engine, 3, 0xb0, 2, 40);
    }

    /** Device blocks enough for the engine blocks wanted, however small the blocks or the ratio. */
    int countDeviceBlocks (double resamplingRatio, int blockSize)
    {
        const auto engineFramesPerDeviceBlock = std::max (1.0, blockSize * resamplingRatio);
        const auto needed = std::ceil (warmUpEngineBlocks * BlockChunker::blockFrames / engineFramesPerDeviceBlock);
        return std::max (warmUpDeviceBlocks, (int) std::min (needed, 4096.0));
    }
}

void warmRenderPath (const EngineAudioSource& source, double resamplingRatio, int blockSize)
{
    auto wrapper = makeThrowawayWrapper (source);

    if (! (resamplingRatio > 0.0) || blockSize <= 0)
    {
        wrapper->applyPendingChanges();
        juce::MidiBuffer leadEvents;
        playNotes (*wrapper, source, leadEvents, 0);
        for (const auto event : leadEvents)
            wrapper->parseMIDI (0, event.data, event.numBytes);
        for (int block = 0; block < warmUpEngineBlocks; ++block)
            renderBlock (wrapper->getAudioEngine(), true);
        return;
    }

    // What the processor does for a device block, on throwaway objects: resampling, the MIDI
    // path, clipping, measuring the level. Preparing the resampler prepares the wrapper, which
    // hands its records to its engine.
    juce::ResamplingAudioSource resampler (wrapper.get(), false, 2);
    resampler.setResamplingRatio (resamplingRatio);
    resampler.prepareToPlay (blockSize, 48000.0 / resamplingRatio);
    auto scope = std::make_unique<ScopeCapture>();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer leadEvents;
    playNotes (*wrapper, source, leadEvents, blockSize);

    const auto deviceBlocks = countDeviceBlocks (resamplingRatio, blockSize);
    for (int block = 0; block < deviceBlocks; ++block)
    {
        const juce::ScopedNoDenormals noDenormals;
        buffer.clear();
        renderDeviceBlock (resampler, *wrapper, buffer, leadEvents);
        leadEvents.clear();
        if (block == deviceBlocks / 2)
            scope->requestCapture();
        scope->processBlock (buffer, blockSize);
    }

    // Stops the wrapper's timer before it goes.
    resampler.releaseResources();
}
} // namespace vemto
