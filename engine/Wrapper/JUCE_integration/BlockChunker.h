#pragma once

#include <algorithm>
#include <cstdint>

/** Serves any number of float frames from whole 32-frame engine blocks.

    The engine renders exactly 32 frames at a time; a host asks for whatever its device
    needs. Frames rendered beyond a request are kept (at most 31) and delivered first by the
    next request, so the delivered stream is the plain block stream whatever the request
    sizes. Engine words are int32 with full scale 2^31 and become floats by one
    multiplication by 2^-31 (so 2^30 gives 0.5f and -2^31 gives -1.0f). */
class BlockChunker
{
public:
    static constexpr int blockFrames = 32;

    /** 2^-31 in single precision (bits 0x30000000). */
    static constexpr float engineWordToFloat = 4.656612873077393e-10f;

    /** Drops the kept frames. */
    void reset() noexcept { numLeftoverFrames = 0; }

    int getNumLeftoverFrames() const noexcept { return numLeftoverFrames; }

    /** Writes `numFrames` frames to `left` and, when `right` is not null, to `right` (stereo);
        with `right` null only the left channel is written (mono). `renderBlock (bool stereo)`
        renders one engine block and returns its words: 32 interleaved left/right pairs in
        stereo, 32 samples in mono. Every requested frame is written. */
    template <typename RenderBlock>
    void render (float* left, float* right, int numFrames, RenderBlock&& renderBlock)
    {
        const bool stereo = right != nullptr;
        int written = deliverLeftovers (left, right, numFrames);

        while (written < numFrames)
        {
            const std::int32_t* block = renderBlock (stereo);
            const int count = std::min (numFrames - written, blockFrames);

            for (int i = 0; i < count; ++i)
            {
                const auto l = stereo ? block[2 * i] : block[i];
                left[written + i] = static_cast<float> (l) * engineWordToFloat;
                if (stereo)
                    right[written + i] = static_cast<float> (block[2 * i + 1]) * engineWordToFloat;
            }

            keepRest (block, stereo, count);
            written += count;
        }
    }

private:
    /** Writes kept frames first; returns how many were written. */
    int deliverLeftovers (float* left, float* right, int numFrames) noexcept
    {
        const int count = std::min (numLeftoverFrames, std::max (numFrames, 0));

        for (int i = 0; i < count; ++i)
        {
            left[i] = static_cast<float> (leftoverSamples[2 * i]) * engineWordToFloat;
            if (right != nullptr)
                right[i] = static_cast<float> (leftoverSamples[2 * i + 1]) * engineWordToFloat;
        }

        numLeftoverFrames -= count;
        std::copy (leftoverSamples + 2 * count, leftoverSamples + 2 * (count + numLeftoverFrames), leftoverSamples);
        return count;
    }

    /** Keeps the frames of `block` after the first `used`; mono samples are kept as equal pairs. */
    void keepRest (const std::int32_t* block, bool stereo, int used) noexcept
    {
        numLeftoverFrames = blockFrames - used;

        for (int i = 0; i < numLeftoverFrames; ++i)
        {
            const int frame = used + i;
            leftoverSamples[2 * i] = stereo ? block[2 * frame] : block[frame];
            leftoverSamples[2 * i + 1] = stereo ? block[2 * frame + 1] : block[frame];
        }
    }

    std::int32_t leftoverSamples[2 * blockFrames] {};
    int numLeftoverFrames = 0; // 0 to 31
};
