/*
 * Runs the per-block envelopes. start and release set a target, a per-block increment and a block
 * count; step adds the increment until the count runs out, then enterNextStage moves on. The
 * attack works on the output and the later stages on its square root, so each switch squares the
 * level or takes its root. The gated forms wrap these calls and run the gate ramp beside them.
 */
#include "Envelope.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float byteToUnit = 0.003921f; // 1/255
constexpr int maxGateBlocks = 2048;

/** A stage length that can divide and count down: patch times are at least 10 blocks,
    and a record set by hand to 0 still moves on instead of stalling or dividing by 0. */
std::int16_t stageBlocks (std::int16_t blocks) noexcept
{
    return blocks < 1 ? std::int16_t { 1 } : blocks;
}

void enterDecay (Envelope& envelope) noexcept
{
    const std::int16_t blocks = stageBlocks (envelope.params->decay);
    envelope.level = envelope.peakTarget;
    // level now holds a square root, so the output at the switch is peakTarget^2, where the attack
    // ramp ended.
    envelope.increment = (envelope.sustainTarget - envelope.peakTarget) / blocks;
    envelope.count = blocks;
    envelope.stage = EnvelopeStage::decay;
}
} // namespace

void setTimes (EnvelopeParams& params, std::uint8_t attack, std::uint8_t decay, std::uint8_t sustain,
               std::uint8_t release) noexcept
{
    // Attack 10 gives 55 blocks, and attack 0 gives 0, which start sends straight to the decay.
    // Decay 0 gives 10 blocks and decay 255 gives 32523, which fits int16.
    params.attack = static_cast<std::int16_t> (attack * (attack + 1) / 2);
    params.decay = static_cast<std::int16_t> ((decay * decay + 21) / 2);
    params.release = static_cast<std::int16_t> ((release * release + 21) / 2);
    params.sustain = sustain * byteToUnit;
}

void setVelocityDepths (EnvelopeParams& params, std::uint8_t peak, std::uint8_t sustain,
                        std::uint8_t release) noexcept
{
    params.peakVelocityDepth = peak * byteToUnit;
    params.sustainVelocityDepth = sustain * byteToUnit;
    params.releaseVelocityDepth = release * 0.0077f;
}

void start (Envelope& envelope, float v) noexcept
{
    const EnvelopeParams& params = *envelope.params;
    // Velocity 1 gives the full targets; v 0.5 with depth 0.5 gives a peak of 0.75.
    envelope.peakTarget = (v - 1.0f) * params.peakVelocityDepth + 1.0f;
    envelope.sustainTarget = ((v - 1.0f) * params.sustainVelocityDepth + 1.0f) * params.sustain;

    if (envelope.stage != EnvelopeStage::attack)
        envelope.level = envelope.level * envelope.level; // attack continues from the output

    if (params.attack < 1)
    {
        enterDecay (envelope);
        return;
    }
    // The attack ramps the output to peakTarget^2: from an output of 0, with peak 0.75 and 55
    // blocks, each block adds 0.5625 / 55.
    envelope.increment = (envelope.peakTarget * envelope.peakTarget - envelope.level) / params.attack;
    envelope.count = params.attack;
    envelope.stage = EnvelopeStage::attack;
}

void release (Envelope& envelope, float v) noexcept
{
    if (envelope.stage == EnvelopeStage::attack)
        envelope.level = std::sqrt (std::max (envelope.level, 0.0f));

    const float d = envelope.params->releaseVelocityDepth;
    // A positive depth adds d x v^2, so d 0.77 and v 0.5 lift 0.3 to 0.4925; otherwise level
    // scales by 1 + d x v. Either way the result is capped at 1.
    if (d > 0.0f)
        envelope.level = std::min (1.0f, envelope.level + d * v * v);
    else
        envelope.level = std::min (1.0f, envelope.level + d * v * envelope.level);

    const std::int16_t blocks = stageBlocks (envelope.params->release);
    envelope.increment = -envelope.level / blocks;
    envelope.count = blocks;
    envelope.stage = EnvelopeStage::release;
}

void enterNextStage (Envelope& envelope) noexcept
{
    // Sustain sets no count, so count stays 0 and step does not call here again; the end of a
    // release lands in default.
    switch (++envelope.stage)
    {
        case EnvelopeStage::decay:
            enterDecay (envelope);
            break;
        case EnvelopeStage::sustain:
            // Exactly on target: a sustain of 0 must give an output of exactly 0.
            envelope.increment = 0.0f;
            envelope.level = envelope.sustainTarget;
            break;
        default: // past the release
            envelope.increment = 0.0f;
            envelope.stage = EnvelopeStage::idle;
            break;
    }
}

void reset (Envelope& envelope) noexcept
{
    envelope.level = 0.0f;
    envelope.increment = 0.0f;
    envelope.sustainTarget = 0.0f;
    envelope.peakTarget = 0.0f;
    envelope.count = 0;
    envelope.stage = EnvelopeStage::idle;
}

void start (GatedEnvelope& envelope, float v) noexcept
{
    envelope.level = 0.0f;
    start (static_cast<Envelope&> (envelope), v);

    envelope.gate = 0.0f;
    // The gate opens over half the attack, capped: an attack of 32640 blocks opens it over 2048
    // blocks, and an attack of 1 block opens it at once.
    envelope.gateCount = static_cast<std::int16_t> (std::min (envelope.params->attack >> 1, maxGateBlocks));
    if (envelope.gateCount > 0)
    {
        envelope.gateIncrement = 1.0f / envelope.gateCount;
    }
    else
    {
        envelope.gate = 1.0f;
        envelope.gateIncrement = 0.0f;
    }
}

void release (GatedEnvelope& envelope, float v) noexcept
{
    release (static_cast<Envelope&> (envelope), v);
    envelope.gateCount = static_cast<std::int16_t> (envelope.params->release >> 2);
    if (envelope.gateCount > 0)
    {
        // Closes from wherever the gate stands, so a release during the opening ramp still ends at
        // 0.
        envelope.gateIncrement = -envelope.gate / envelope.gateCount;
    }
    else
    {
        // Only a hand-set release under 4 blocks gets here: close at once, no division by 0.
        envelope.gate = 0.0f;
        envelope.gateIncrement = 0.0f;
    }
}

void endGateRamp (GatedEnvelope& envelope) noexcept
{
    // Summed float increments can miss 1 or 0 slightly; landing on the exact value, chosen by the
    // ramp's direction, removes that error.
    envelope.gate = envelope.gateIncrement > 0.0f ? 1.0f : 0.0f;
    envelope.gateIncrement = 0.0f;
}

void reset (GatedEnvelope& envelope) noexcept
{
    reset (static_cast<Envelope&> (envelope));
    envelope.gate = 0.0f;
    envelope.gateIncrement = 0.0f;
    envelope.gateCount = 0;
}
