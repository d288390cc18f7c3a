#pragma once

#include <cstdint>

// The output limiter on the main bus. An envelope follower (fast attack, slow release)
// of the summed channels drives a gain that falls as the envelope rises above the
// threshold; the bus is also scaled up from its 27-bit mixing headroom to full 32-bit
// range on the way out.

struct Limiter
{
    std::int32_t envelope = 0;      // follows |left + right| << 5
    std::int16_t threshold = 819;   // envelope level (>> 15) above which the gain falls
};

/** Limits the 32 stereo frames of the bus in place. */
void renderStereo (Limiter& limiter, std::int32_t* bus) noexcept;

/** Folds the 32 frames to mono and writes the limited samples to bus words 0..31. */
void renderMono (Limiter& limiter, std::int32_t* bus) noexcept;
