// The processor as a host drives it: device rates of 44.1, 48, 96 and 192 kHz, odd block
// sizes, arbitrary MIDI bytes at arbitrary positions, parameter automation with NaN,
// infinities, denormals and values out of range, and tempi of any kind. Every block must come
// out finite and within full scale, and processBlock must not allocate.

#include "FuzzSupport.h"

#include "DrovaSynthLiteAudioProcessor.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/allocator_interface.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace
{
// Set only around the processBlock call below. Being thread_local, it marks allocations on this
// thread alone, so allocations made by other threads at the same time do not trip the check.
thread_local bool insideProcessBlock = false;

// The sanitizer calls this on each heap allocation. While the flag is set, it prints the size and
// traps, so any allocation inside processBlock on this thread ends the run.
void onAllocation (const volatile void*, std::size_t size)
{
    if (insideProcessBlock)
    {
        std::fprintf (stderr, "processBlock allocated %zu bytes\n", size);
        __builtin_trap();
    }
}

// Frees are not checked; only allocations count.
void onFree (const volatile void*) {}

class FuzzedPlayHead final : public juce::AudioPlayHead
{
public:
    // Only a tempo is reported, and only when hasTempo is set. Every other field of PositionInfo
    // stays unset, so the processor also meets a missing tempo.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (hasTempo)
            info.setBpm (bpm);
        return info;
    }

    bool hasTempo = false;
    double bpm = 120.0;
};

// Picks one of eight kinds of value. Picks 6 and 7 both fall to the default, a value in [0, 1].
// Pick 3 with a byte of 4 gives 4 × denorm_min, still a denormal; a byte of 0 gives zero.
float unusualValue (FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange<int> (0, 7))
    {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return std::numeric_limits<float>::denorm_min() * (float) input.ConsumeIntegral<std::uint8_t>();
        case 4: return input.ConsumeFloatingPointInRange<float> (-1.0e6f, 1.0e6f);
        case 5: return input.ConsumeFloatingPoint<float>();
        default: return input.ConsumeProbability<float>();
    }
}

// Picks 0 to 3 give NaN, infinity, a denormal or any double; only pick 4 keeps the tempo between 1
// and 1000 bpm.
double unusualTempo (FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange<int> (0, 4))
    {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return std::numeric_limits<double>::denorm_min();
        case 3: return input.ConsumeFloatingPoint<double>();
        default: return input.ConsumeFloatingPointInRange<double> (1.0, 1000.0);
    }
}

void checkBlock (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // NaN and infinities fail isfinite. A sample of exactly ±1.0 passes; anything beyond
            // full scale traps.
            if (! std::isfinite (samples[i]) || std::abs (samples[i]) > 1.0f)
            {
                std::fprintf (stderr, "sample %d of channel %d is %g\n", i, channel, (double) samples[i]);
                __builtin_trap();
            }
        }
    }
}

struct Host
{
    vemto::DrovaSynthLiteAudioProcessor processor;
    FuzzedPlayHead playHead;

    // The play head is a member, so the pointer the processor holds stays valid for as long as the
    // processor lives.
    Host() { processor.setPlayHead (&playHead); }
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    // Installed once for the whole process, before any input runs.
    __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // A fresh processor for every input, so that every finding replays on its own.
    const auto host = std::make_unique<Host>();
    auto& processor = host->processor;
    FuzzedDataProvider input (data, size);

    static constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    // An empty input makes FuzzedDataProvider return each range's minimum: 44.1 kHz, a block size
    // of 1 and one channel.
    const auto rate = rates[input.ConsumeIntegralInRange<int> (0, 3)];
    const auto maxBlockSize = input.ConsumeIntegralInRange<int> (1, 2048);
    const auto numChannels = input.ConsumeIntegralInRange<int> (1, 2);

    const auto& parameters = processor.getParameters();
    processor.setRateAndBufferSizeDetails (rate, maxBlockSize);
    processor.prepareToPlay (rate, maxBlockSize);

    juce::AudioBuffer<float> buffer (numChannels, maxBlockSize);
    juce::MidiBuffer midi;
    // Reserved before any block. Each block adds at most 8 events of at most 3 bytes.
    midi.ensureSize (4096);

    // The loop runs at most 64 steps and stops once the input is used up.
    for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step)
    {
        switch (input.ConsumeIntegralInRange<int> (0, 3))
        {
            case 0:
                if (! parameters.isEmpty())
                    parameters[input.ConsumeIntegralInRange<int> (0, parameters.size() - 1)]->setValueNotifyingHost (unusualValue (input));
                break;
            case 1:
                host->playHead.hasTempo = input.ConsumeBool();
                host->playHead.bpm = unusualTempo (input);
                break;
            default:
            {
                const auto numSamples = input.ConsumeIntegralInRange<int> (1, maxBlockSize);
                midi.clear();
                for (auto events = input.ConsumeIntegralInRange<int> (0, 8); events > 0; --events)
                {
                    // At the end of the input, ConsumeBytes can return fewer bytes than asked, or
                    // none, hence the empty check. Positions run from 4 before the block to 4 past
                    // its end.
                    const auto bytes = input.ConsumeBytes<std::uint8_t> (input.ConsumeIntegralInRange<int> (1, 3));
                    if (! bytes.empty())
                        midi.addEvent (bytes.data(), (int) bytes.size(), input.ConsumeIntegralInRange<int> (-4, numSamples + 4));
                }

                // numSamples never exceeds maxBlockSize, and avoidReallocating is true, so the
                // buffer keeps its first allocation. Clearing it makes each block start from
                // silence.
                buffer.setSize (numChannels, numSamples, false, false, true);
                buffer.clear();

                // Only processBlock is watched; the MIDI and buffer set-up above it may allocate
                // freely.
                insideProcessBlock = true;
                processor.processBlock (buffer, midi);
                insideProcessBlock = false;

                checkBlock (buffer);
                break;
            }
        }
    }

    return 0;
}
