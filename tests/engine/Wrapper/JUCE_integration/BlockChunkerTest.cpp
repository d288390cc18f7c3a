/*
 * Checks BlockChunker, which serves requests of any frame count from fixed 32-frame engine blocks,
 * keeps unused frames for later requests and converts 32-bit words to floats. CountingBlocks
 * supplies blocks in which every word is distinct. This lets a table of request sequences prove
 * that the delivered stream is the block stream in order, with the leftover count and the number
 * of blocks rendered checked after each request. Further tests check full-scale conversion and
 * that kept frames survive switching between mono and stereo requests.
 */
#include "BlockChunker.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Block k holds distinct words: left (k * 32 + frame) << 16, right the same negated. In mono
    the sample is the left word. */
struct CountingBlocks
{
    // Fills the next block: stereo interleaves left and negated right over 64 words, mono uses the
    // first 32. For example, block 1 frame 3 has left word 35 << 16.
    const std::int32_t* operator() (bool stereo)
    {
        for (int frame = 0; frame < 32; ++frame)
        {
            const std::int32_t left = (blocksRendered * 32 + frame) << 16;
            if (stereo)
            {
                words[2 * frame] = left;
                words[2 * frame + 1] = -left;
            }
            else
            {
                words[frame] = left;
            }
        }
        ++blocksRendered;
        // The same array is overwritten on every call, so a chunker that kept a pointer into an
        // earlier block instead of its frames would fail.
        return words;
    }

    std::int32_t words[64] {};
    int blocksRendered = 0;
};

// Because blocks are contiguous, global frame f is block f / 32, frame f % 32, whose left word is
// f << 16.
float expectedLeft (int frame)
{
    return static_cast<float> (frame << 16) * BlockChunker::engineWordToFloat;
}

// The three vectors run in parallel, one entry per request.
struct Scenario
{
    std::vector<int> requests;
    std::vector<int> kept;           // leftover frames after each request
    std::vector<int> blocksRendered; // by each request
};

class ChunkingInvariance : public ::testing::TestWithParam<Scenario>
{
};

TEST_P (ChunkingInvariance, DeliversThePlainBlockStreamWhateverTheRequestSizes)
{
    const auto& scenario = GetParam();
    BlockChunker chunker;
    CountingBlocks blocks;
    int delivered = 0;

    for (size_t r = 0; r < scenario.requests.size(); ++r)
    {
        const int n = scenario.requests[r];
        // One extra sample preset to 99 catches any write past the requested frames.
        std::vector<float> left (static_cast<size_t> (n) + 1, 99.0f), right (left);
        const int before = blocks.blocksRendered;

        chunker.render (left.data(), right.data(), n, blocks);

        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (left[static_cast<size_t> (i)], expectedLeft (delivered + i)) << "request " << r << " frame " << i;
            ASSERT_EQ (right[static_cast<size_t> (i)], -expectedLeft (delivered + i));
        }
        EXPECT_EQ (left[static_cast<size_t> (n)], 99.0f) << "wrote past the request";
        EXPECT_EQ (chunker.getNumLeftoverFrames(), scenario.kept[r]) << "after request " << r;
        EXPECT_EQ (blocks.blocksRendered - before, scenario.blocksRendered[r]) << "request " << r;
        delivered += n;
    }
}

// Example {10, 30}: the first request renders block 0, delivers 10 frames and keeps 22. The second
// takes those 22 plus 8 from block 1, keeping 24. In the long case, 512 frames after 28 kept
// frames need 484 more, which is 16 blocks, leaving 28 again.
INSTANTIATE_TEST_SUITE_P (Requests, ChunkingInvariance,
                          ::testing::Values (Scenario { { 0 }, { 0 }, { 0 } },
                                             Scenario { { 1 }, { 31 }, { 1 } },
                                             Scenario { { 31 }, { 1 }, { 1 } },
                                             Scenario { { 32 }, { 0 }, { 1 } },
                                             Scenario { { 33 }, { 31 }, { 2 } },
                                             Scenario { { 10, 30 }, { 22, 24 }, { 1, 1 } },
                                             Scenario { { 64 }, { 0 }, { 2 } },
                                             Scenario { { 10, 5 }, { 22, 17 }, { 1, 0 } },
                                             Scenario { { 10, 0, 22, 1, 31, 97, 3, 512 },
                                                        { 22, 22, 0, 31, 0, 31, 28, 28 },
                                                        { 1, 0, 0, 1, 0, 4, 0, 16 } }));

TEST (BlockChunker, ConvertsFullScaleWordsExactly)
{
    BlockChunker chunker;
    // Ignores the stereo flag: word 0 is frame 0's left, word 1 its right, word 2 frame 1's left.
    auto source = [] (bool) {
        static std::int32_t words[64] {};
        words[0] = 1 << 30;
        words[1] = INT32_MIN;
        words[2] = INT32_MAX;
        return static_cast<const std::int32_t*> (words);
    };
    float left[2], right[2];
    chunker.render (left, right, 2, source);

    // 1 << 30 and INT32_MIN map exactly to 0.5 and -1.0, so exact equality is valid.
    EXPECT_EQ (left[0], 0.5f);
    EXPECT_EQ (right[0], -1.0f);
    EXPECT_EQ (left[1], 1.0f); // 2^31 - 1 rounds to 1.0 in single precision
}

TEST (BlockChunker, MonoAndStereoRequestsShareTheKeptFrames)
{
    BlockChunker chunker;
    CountingBlocks blocks;
    std::vector<bool> stereoRequested;
    // Wraps the blocks to record which mode each block was rendered in; a null right pointer asks
    // for mono.
    auto source = [&] (bool stereo) { stereoRequested.push_back (stereo); return blocks (stereo); };

    float left[64], right[64];
    chunker.render (left, right, 10, source);  // stereo block 0, keeps 22 stereo frames
    chunker.render (left, nullptr, 30, source); // 22 kept frames give their left samples, then mono block 1

    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (left[i], expectedLeft (10 + i));
    for (int i = 22; i < 30; ++i)
        EXPECT_EQ (left[i], expectedLeft (32 + i - 22));

    chunker.render (left, right, 24, source); // mono frames kept as pairs: same sample on both sides
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ (left[i], expectedLeft (40 + i));
        EXPECT_EQ (right[i], left[i]);
    }
    // Only two blocks are rendered: the third request's 24 frames are exactly the 24 left over
    // from the second.
    EXPECT_EQ (stereoRequested, (std::vector<bool> { true, false }));
}
} // namespace
