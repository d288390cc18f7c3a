#include "DrovaSynthLiteAudioProcessor.h"
#include "DeviceBlockRender.h"
#include "DrovaSynthLiteAudioProcessorEditor.h"
#include "RenderPathWarmUp.h"

#include <algorithm>
#include <cmath>

namespace vemto
{

const EngineAudioSource::PluginParameterSetup DrovaSynthLiteAudioProcessor::paramSetup {
    juce::Identifier ("Vemtosynth"), // idProcessorName
    true,                            // useParameters
    true,                            // usePart0: the Lead part
    false,                           // usePart1
    false,                           // usePart2
    false,                           // usePart3
    false                            // fullMixer
};

namespace
{
    constexpr int numEngineChannels = 2;
    constexpr int leadPart = 0;
}

DrovaSynthLiteAudioProcessor::DrovaSynthLiteAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      resampler (&engine, false, numEngineChannels),
      engine (*this, paramSetup)
{
    // Engine errors have nowhere to go in this application; a callback keeps the wrapper quiet.
    engine.setErrorCallback ([] (const juce::String&) {});
    engine.startAutoLevel (leadPart);
}

DrovaSynthLiteAudioProcessor::~DrovaSynthLiteAudioProcessor() = default;

const juce::String DrovaSynthLiteAudioProcessor::getName() const
{
    return "Vemtosynth";
}

void DrovaSynthLiteAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A device without a rate cannot be resampled to: keep whatever was prepared before.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    // The ratio first: the resampler sizes its buffers and prepares the engine from it.
    resampler.setResamplingRatio (engineSampleRate / sampleRate);
    resampler.prepareToPlay (std::max (samplesPerBlock, 0), sampleRate);

    // Played cold, the render path's code would make the first block many times slower than
    // the rest. Last, so that nothing else runs between it and the first block.
    warmRenderPath (engine, engineSampleRate / sampleRate, samplesPerBlock);
    prepared.store (true);
}

void DrovaSynthLiteAudioProcessor::releaseResources()
{
    // The resampler and the engine stay prepared: playback may resume at any time.
}

void DrovaSynthLiteAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (auto channel = getTotalNumInputChannels(); channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (prepared.load())
    {
        takeTempoFromPlayHead();

        if (renderDeviceBlock (resampler, engine, buffer, midiMessages))
            midiSeen.store (true, std::memory_order_relaxed);
    }

    scope.processBlock (buffer, getBlockSize());
}

void DrovaSynthLiteAudioProcessor::takeTempoFromPlayHead()
{
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;

    // A host that gives no tempo (or a meaningless one) leaves the engine's tempo as it is.
    const auto bpm = position->getBpm();
    if (bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
        engine.setTempo (static_cast<float> (*bpm));
}

//==============================================================================================

double DrovaSynthLiteAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool DrovaSynthLiteAudioProcessor::acceptsMidi() const { return true; }
bool DrovaSynthLiteAudioProcessor::producesMidi() const { return false; }
bool DrovaSynthLiteAudioProcessor::isMidiEffect() const { return false; }

bool DrovaSynthLiteAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* DrovaSynthLiteAudioProcessor::createEditor()
{
    return new DrovaSynthLiteAudioProcessorEditor (*this, getParameterTree());
}

int DrovaSynthLiteAudioProcessor::getNumPrograms() { return 1; }
int DrovaSynthLiteAudioProcessor::getCurrentProgram() { return 0; }
void DrovaSynthLiteAudioProcessor::setCurrentProgram (int) {}
const juce::String DrovaSynthLiteAudioProcessor::getProgramName (int) { return {}; }
void DrovaSynthLiteAudioProcessor::changeProgramName (int, const juce::String&) {}

void DrovaSynthLiteAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void DrovaSynthLiteAudioProcessor::setStateInformation (const void*, int) {}

bool DrovaSynthLiteAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================================

void DrovaSynthLiteAudioProcessor::setBassMode (bool shouldBeOn)
{
    engine.setBassMode (shouldBeOn);
    bassModeShown = engine.isBassMode();
}

} // namespace vemto

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vemto::DrovaSynthLiteAudioProcessor();
}
