#pragma once

#include "EnvComponent.h"

namespace vemto
{
/** Which field of an envelope preview a knob feeds. */
enum class EnvelopeField
{
    attack,
    decay,
    sustain,
    release,
    velocityPeak,
    velocitySustain,
    velocityRelease
};

/**
    Stores a knob value in the preview field: 0-255 knobs as value / 255; the signed release
    velocity (-127 to 127) as value / 127 * 0.5 + 0.5, so that 0 is the neutral middle.
*/
inline void feedEnvelopePreview (EnvComponent& preview, EnvelopeField field, double value)
{
    const auto unit = static_cast<float> (value / 255.0);
    switch (field)
    {
        case EnvelopeField::attack:          preview.attack = unit; break;
        case EnvelopeField::decay:           preview.decay = unit; break;
        case EnvelopeField::sustain:         preview.sustain = unit; break;
        case EnvelopeField::release:         preview.release = unit; break;
        case EnvelopeField::velocityPeak:    preview.velocityPeak = unit; break;
        case EnvelopeField::velocitySustain: preview.velocitySustain = unit; break;
        case EnvelopeField::velocityRelease: preview.velocityRelease = static_cast<float> (value / 127.0 * 0.5 + 0.5); break;
    }
}
} // namespace vemto
