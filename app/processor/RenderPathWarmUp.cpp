#include "RenderPathWarmUp.h"

#include "AudioEngine.h"
#include "EngineAudioSource.h"
#include "EngineMidi.h"
#include "ScopeCapture.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vemto
{
namespace
{
    // Enough blocks for every voice's attack, the drums, the filters' controller paths and the
    // effects' tails to run.
    constexpr int warmUpBlocks = 16;

    struct ThrowawayEngine
    {
        AudioEngineWorkMemory workMemory {};
        AudioEngineEffectMemory effectMemory {};
        AudioEngine engine {};
        SynthPatch synthPatches[3] {};
        KitPatch kitPatch {};
        MixPatch mixPatch {};

        explicit ThrowawayEngine (const EngineAudioSource& source)
        {
            constructAudioEngine (engine);
            linkMemory (engine, workMemory, effectMemory);
            for (int part = 0; part < 3; ++part)
                if (! source.getPatchBytes (part, reinterpret_cast<std::uint8_t*> (&synthPatches[part])))
                    setDefaultSynthPatch (synthPatches[part]);
            if (! source.getPatchBytes (PatchHandOver::kitPart, reinterpret_cast<std::uint8_t*> (&kitPatch)))
                setDefaultKitPatch (kitPatch);
            if (! source.getPatchBytes (PatchHandOver::mixPart, reinterpret_cast<std::uint8_t*> (&mixPatch)))
                setDefaultMixPatch (mixPatch);

            // Both effects in use, so that their code runs too.
            for (auto& part : mixPatch.partMixes)
            {
                part.fxA = 100;
                part.fxB = 100;
            }
            mixPatch.drumsReverbLevel = 100;
            mixPatch.delayLevel = 100;
            mixPatch.reverbLevel = 100;

            resetAll (engine);
            for (int part = 0; part < 3; ++part)
                setSynthPatch (engine, part, &synthPatches[part]);
            setKitPatch (engine, &kitPatch);
            setMixPatch (engine, &mixPatch);
        }

        void send (int part, std::uint8_t status, std::uint8_t a, std::uint8_t b)
        {
            const std::uint8_t bytes[3] = { status, a, b };
            parseMIDI (engine, part, bytes, 3);
        }

        /** Releases of notes not playing, chords on the two polyphonic parts, a bass note,
            every drum, controllers and a bend. */
        void playNotes()
        {
            for (int part = 0; part < 3; ++part)
                send (part, 0x80, 50, 0);
            for (std::uint8_t note : { 60, 64, 67, 71 })
            {
                send (0, 0x90, note, 100);
                send (1, 0x90, (std::uint8_t) (note - 12), 90);
            }
            send (2, 0x90, 36, 110);
            for (auto note : kitPatch.midiNote)
                send (3, 0x99, note, 100);
            send (0, 0xb0, 74, 40);
            send (3, 0xb0, 2, 40);
            send (0, 0xe0, 0, 70);
        }
    };

    /** A quiet tone, standing in for the engine behind the resampler. */
    struct QuietSource final : juce::AudioSource
    {
        void prepareToPlay (int, double) override {}
        void releaseResources() override {}
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
                for (int i = 0; i < info.numSamples; ++i)
                    info.buffer->setSample (channel, info.startSample + i, 0.01f * (float) ((i & 7) - 4));
        }
    };

    void warmEngine (const EngineAudioSource& source)
    {
        auto throwaway = std::make_unique<ThrowawayEngine> (source);
        throwaway->playNotes();

        for (int block = 0; block < warmUpBlocks; ++block)
            renderBlock (throwaway->engine, true);
    }

    /** What the processor does around the engine: resampling, clipping, measuring the level. */
    void warmProcessorSide (double resamplingRatio, int blockSize)
    {
        QuietSource source;
        juce::ResamplingAudioSource resampler (&source, false, 2);
        resampler.setResamplingRatio (resamplingRatio);
        resampler.prepareToPlay (blockSize, 48000.0 / resamplingRatio);
        auto scope = std::make_unique<ScopeCapture>();
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int block = 0; block < warmUpBlocks; ++block)
        {
            resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::clip (buffer.getWritePointer (channel), buffer.getReadPointer (channel),
                                                   -1.0f, 1.0f, blockSize);
            if (block == warmUpBlocks / 2)
                scope->requestCapture();
            scope->processBlock (buffer, blockSize);
        }
    }
}

void warmRenderPath (const EngineAudioSource& source, double resamplingRatio, int blockSize)
{
    warmEngine (source);
    if (resamplingRatio > 0.0 && blockSize > 0)
        warmProcessorSide (resamplingRatio, blockSize);
}
} // namespace vemto
