#include "Pitch.h"

#include <cmath>

const float semitoneRatios[25] = {
    0.5f,        0.52973155f, 0.56123102f, 0.59460356f, 0.62996052f, 0.66741993f, 0.70710678f,
    0.74915354f, 0.79370053f, 0.84089642f, 0.89089872f, 0.94387431f, 1.0f,        1.05946309f,
    1.12246205f, 1.18920712f, 1.25992105f, 1.33483985f, 1.41421356f, 1.49830708f, 1.58740105f,
    1.68179283f, 1.78179744f, 1.88774863f, 2.0f,
};

namespace
{
/** Octave estimate floor((x + 1) / 12) as the integer engine forms it: ((x + 1) * 85) >> 10. */
constexpr int octaveOf (int x) noexcept { return ((x + 1) * 85) >> 10; }

constexpr int clampInt (int x, int lo, int hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }
} // namespace

float bendToRatio (int bend, int rangeSemitones) noexcept
{
    const int b = clampInt (bend, 0, 16383);
    const int r = clampInt (rangeSemitones, 0, 255);
    const int p = b * r;
    const int semitones = (p >> 13) - r; // -r..+r
    const float fraction = static_cast<float> (p & 8191) / 8192.0f;
    const int octave = octaveOf (semitones);
    // For ranges up to 255 the remainder lies in -1..11, so k + 13 stays inside the table.
    const int k = clampInt (semitones - 12 * octave, -12, 11);
    const float low = semitoneRatios[k + 12];
    const float high = semitoneRatios[k + 13];
    return std::ldexp (low + fraction * (high - low), octave);
}

float noteBaseFrequency (int note, int octaveByte, float tuning) noexcept
{
    const int n = clampInt (note, 0, 127);
    const int octave = octaveOf (n);
    const int semitone = n - 12 * octave; // 0..11 for notes 0..127
    // Legal octave bytes (-2..5) give 0..15; a corrupt byte must not push the pitch to infinity.
    const int exponent = clampInt (octave + octaveByte, 0, 15);
    return std::ldexp (semitoneRatios[semitone + 3] * tuning, exponent);
}
