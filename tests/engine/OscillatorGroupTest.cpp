#include "OscillatorGroup.h"

#include "TestRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
using Random = enginetest::TestRandom;

using Block = std::array<std::int16_t, oscillatorBlockSamples>;

/** Shapes as the oscillators form them (frequencies in the upper half of an increment), with
    some mixed samples and DC states near the ends of the range, where mixed - 2d overflows. */
OscillatorShapes randomShapes (Random& random)
{
    OscillatorShapes shapes;
    for (int j = 0; j < oscillatorBlockSamples; ++j)
    {
        shapes.mixed[j] = random.oneIn (3) ? random.any32() : (random.any32() >> 4);
        shapes.frequency[j] = random.any32() >> 16;
    }
    return shapes;
}

// Side by side or one by one, every sample and DC state must come out the same, for every
// number of oscillators and through the saturation of mixed - 2d.
TEST (OscillatorGroup, CorrectsExactlyAsEachOscillatorAlone)
{
    Random random { 2024u };
    for (int trial = 0; trial < 400; ++trial)
    {
        const int count = 1 + trial % maxOscillatorGroup;
        std::array<Oscillator, maxOscillatorGroup> grouped {}, alone {};
        std::array<Block, maxOscillatorGroup> groupedOut {}, aloneOut {};
        Oscillator* pointers[maxOscillatorGroup];
        std::int16_t* outputs[maxOscillatorGroup];
        for (int k = 0; k < count; ++k)
        {
            grouped[k].dcState = alone[k].dcState = random.oneIn (4) ? random.any32() : (random.any32() >> 6);
            pointers[k] = &grouped[k];
            outputs[k] = groupedOut[k].data();
        }

        for (int block = 0; block < 4; ++block)
        {
            std::array<OscillatorShapes, maxOscillatorGroup> shapes;
            const OscillatorShapes* shapePointers[maxOscillatorGroup];
            for (int k = 0; k < count; ++k)
            {
                shapes[k] = randomShapes (random);
                shapePointers[k] = &shapes[k];
            }
            renderShapesGroup (pointers, shapePointers, outputs, count);
            for (int k = 0; k < count; ++k)
            {
                renderShapesInto (alone[k], shapes[k], aloneOut[k].data());
                ASSERT_EQ (groupedOut[k], aloneOut[k]) << "trial " << trial << ", oscillator " << k;
                ASSERT_EQ (grouped[k].dcState, alone[k].dcState) << "trial " << trial << ", oscillator " << k;
            }
        }
    }
}

// Shaped and corrected side by side or one by one: every sample, DC state, phase and increment
// the same, for every number of oscillators and mix of shapes, with controls, phases, slopes
// and DC states anywhere in their ranges (so that mixed - 2d also saturates). Both vector
// widths are run: eight lanes (where the processor has them) and four.
TEST (OscillatorGroup, ShapesAndCorrectsJobsExactlyAsEachOscillatorAlone)
{
    struct AllowWideLanesAgain
    {
        ~AllowWideLanesAgain() { allowWideOscillatorLanes (true); }
    } allowAgain;
    Random random { 77u };
    for (int trial = 0; trial < 800; ++trial)
    {
        const bool wide = trial % 2 == 0;
        allowWideOscillatorLanes (wide);
        SCOPED_TRACE (wide ? "eight lanes" : "four lanes");
        const int count = 1 + (trial / 2) % maxOscillatorGroup;
        std::array<Oscillator, maxOscillatorGroup> grouped {}, alone {};
        std::array<Block, maxOscillatorGroup> groupedOut {}, aloneOut {};
        for (int k = 0; k < count; ++k)
        {
            grouped[k].phase = static_cast<std::uint32_t> (random.any32());
            grouped[k].increment = random.any32() >> (random.oneIn (3) ? 0 : 6);
            grouped[k].targetIncrement = random.any32() >> 6;
            grouped[k].dcState = random.oneIn (4) ? random.any32() : (random.any32() >> 6);
            alone[k] = grouped[k];
        }
        for (int block = 0; block < 4; ++block)
        {
            std::array<OscillatorJob, maxOscillatorGroup> jobs;
            for (int k = 0; k < count; ++k)
            {
                OscillatorJob& job = jobs[k];
                job.oscillator = &grouped[k];
                for (int c = 0; c < 3; ++c)
                {
                    job.lines.base[c] = static_cast<std::uint32_t> (random.any32());
                    job.lines.slope[c] = static_cast<std::uint32_t> (random.any32() >> (random.oneIn (2) ? 3 : 12));
                }
                job.slope = incrementSlope (grouped[k], random.any32());
                job.sync = random.oneIn (2);
                job.output = groupedOut[k].data();
            }
            renderOscillatorJobs (jobs.data(), count);
            for (int k = 0; k < count; ++k)
            {
                OscillatorShapes shapes;
                shapeLines (alone[k], jobs[k].slope, jobs[k].lines, jobs[k].sync, shapes);
                renderShapesInto (alone[k], shapes, aloneOut[k].data());
                ASSERT_EQ (groupedOut[k], aloneOut[k]) << "trial " << trial << ", oscillator " << k;
                ASSERT_EQ (grouped[k].dcState, alone[k].dcState) << "trial " << trial << ", oscillator " << k;
                ASSERT_EQ (grouped[k].phase, alone[k].phase) << "trial " << trial << ", oscillator " << k;
                ASSERT_EQ (grouped[k].increment, alone[k].increment) << "trial " << trial << ", oscillator " << k;
            }
        }
    }
}
} // namespace
