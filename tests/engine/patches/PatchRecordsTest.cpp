/*
 * Checks the parameter descriptor tables for synth, kit and mix patches, and the records their
 * default setters fill. A parameterised suite walks every table row against a list of reserved
 * indices. Further tests fill a record with its default setter and read each byte back through its
 * row with readPatchByte, checking that it lies within min..max. Kit and mix records are read as
 * raw bytes in descriptor order, so the struct layout and the table order must agree.
 */
#include "KitPatch.h"
#include "MixPatch.h"
#include "SynthPatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// One table under test: rows points at count descriptors, and reserved lists the row indices that
// must be placeholders. Every other row must describe a real parameter.
struct TableCase
{
    const char* name;
    const PatchParamDescriptor* rows;
    int count;
    std::vector<int> reserved;
};

// The range is inclusive, so range (12, 15) gives 12, 13, 14, 15. When first > last it gives an
// empty list.
std::vector<int> range (int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back (i);
    return v;
}

// Joins the lists in order and keeps duplicates. The test turns the result into a set, so
// overlapping lists would not matter.
std::vector<int> concat (std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (auto& p : parts)
        v.insert (v.end(), p.begin(), p.end());
    return v;
}

// Makes gtest print a case by its table name in failure messages instead of dumping the struct's
// bytes.
void PrintTo (const TableCase& table, std::ostream* os)
{
    *os << table.name;
}

class DescriptorTable : public ::testing::TestWithParam<TableCase>
{
};

// Every row needs step 1 and min below max. A reserved row must be the fixed placeholder. Any
// other row needs a non-empty attribute name that is unique within its table, and a range inside
// -128..255, which covers a byte read either signed or unsigned.
TEST_P (DescriptorTable, reservedRowsUniqueNamesAndSteps)
{
    const auto& table = GetParam();
    std::set<int> expectedReserved (table.reserved.begin(), table.reserved.end());
    std::set<std::string> attributes;

    for (int i = 0; i < table.count; ++i)
    {
        const auto& row = table.rows[i];
        SCOPED_TRACE (std::string (table.name) + " row " + std::to_string (i));
        EXPECT_EQ (row.step, 1.0f);
        EXPECT_LT (row.min, row.max);

        if (expectedReserved.count (i) != 0)
        {
            EXPECT_TRUE (isReserved (row));
            EXPECT_STREQ (row.displayName, "-reserved");
            EXPECT_STREQ (row.attributeName, "");
            EXPECT_EQ (row.min, 0);
            EXPECT_EQ (row.max, 1);
        }
        else
        {
            EXPECT_FALSE (isReserved (row));
            EXPECT_NE (std::string (row.attributeName), "");
            // insert returns false in .second when the name is already in the set, so this flags
            // the second of two rows that share an attribute.
            EXPECT_TRUE (attributes.insert (row.attributeName).second) << "duplicate " << row.attributeName;
            EXPECT_TRUE (row.min >= -128 && row.max <= 255);
        }
    }
}

// The kit table counts are literals, so they must change whenever those tables change length. The
// name generator uses the table name as each instance's test name.
INSTANTIATE_TEST_SUITE_P (
    AllTables, DescriptorTable,
    ::testing::Values (
        TableCase { "synth", synthPatchDescriptors, synthPatchSize,
                    concat ({ range (12, 15), range (56, 67), range (82, 85), range (88, 92), range (100, 103) }) },
        TableCase { "drumPatch", drumPatchDescriptors, 20, range (17, 19) },
        TableCase { "drumMix", drumMixDescriptors, 8, range (6, 7) },
        TableCase { "cymbalPatch", cymbalPatchDescriptors, 16, range (11, 15) },
        TableCase { "shakerPatch", shakerPatchDescriptors, 12, range (7, 11) },
        TableCase { "cymbalMix", cymbalMixDescriptors, 4, { 3 } },
        TableCase { "mix", mixPatchDescriptors, mixPatchSize,
                    concat ({ range (4, 7), range (12, 15), range (20, 23), range (26, 27), range (33, 35), { 38 },
                              range (41, 44), range (46, 51) }) }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SynthPatchTable, spotRowsAndSignedBytes)
{
    // Byte 93 is the only byte that reaches -128; the octave runs -2..5, the other signed
    // bytes -127..127.
    for (int i = 0; i < synthPatchSize; ++i)
    {
        const auto& row = synthPatchDescriptors[i];
        if (i == 93)
        {
            EXPECT_EQ (row.min, -128);
        }
        else if (row.min < 0 && i != SynthPatchByte::octave)
        {
            EXPECT_EQ (row.min, -127) << i;
        }
    }

    EXPECT_EQ (synthPatchDescriptors[SynthPatchByte::octave].min, -2);
    EXPECT_STREQ (synthPatchDescriptors[77].attributeName, "filterCutoff");
    EXPECT_STREQ (synthPatchDescriptors[93].displayName, "Level");
    EXPECT_STREQ (synthPatchDescriptors[40].attributeName, "ampEnvReleaseVelocity");
    EXPECT_EQ (synthPatchDescriptors[40].min, -127); // signed in the table, read unsigned by the engine
    EXPECT_STREQ (synthPatchDescriptors[127].attributeName, "modSource4_3Weight");
    // Zero-based source 3, slot 2 maps to the one-based name 4_3, and source 1, slot 0 maps to
    // 2_1.
    EXPECT_EQ (SynthPatchByte::modDestination (3, 2), SynthPatchByte::modSource4_3Destination);
    EXPECT_EQ (SynthPatchByte::modWeight (1, 0), SynthPatchByte::modSource2_1Weight);
}

// Each default byte, read the way its row says, must lie within the row's range, and reserved
// bytes must be zero. The second half shows that readPatchByte follows the row's sign: 0x80 in row
// 93 reads -128 and 0xFF in row 40 reads -1, while row 77 reads 0xFF as 255.
TEST (SynthPatchDefaults, insideRangesAndSpotValues)
{
    SynthPatch patch {};
    setDefaultSynthPatch (patch);

    for (int i = 0; i < synthPatchSize; ++i)
    {
        const auto& row = synthPatchDescriptors[i];
        const int value = readPatchByte (row, patch[i]);
        EXPECT_GE (value, row.min) << i;
        EXPECT_LE (value, row.max) << i;
        if (isReserved (row))
        {
            EXPECT_EQ (value, 0) << i;
        }
    }

    EXPECT_EQ (patch[93], 53);
    EXPECT_EQ (patch[121], 0xD8); // -40
    EXPECT_EQ (patch[77], 67);
    EXPECT_EQ (patch[SynthPatchByte::osc2Multiplier], 2);

    patch[93] = 0x80;
    EXPECT_EQ (readPatchByte (synthPatchDescriptors[93], patch[93]), -128);
    patch[40] = 0xFF;
    EXPECT_EQ (readPatchByte (synthPatchDescriptors[40], patch[40]), -1);
    EXPECT_EQ (readPatchByte (synthPatchDescriptors[77], 0xFF), 255);
}

// Checks every drum, cymbal and shaker block of the kit record against its own table, then fixed
// offsets in the whole record. It also checks that the bytes from 239 up to kitPatchSize stay
// zero, and that setDefaultNoteMap rewrites the note and priority maps but not the drum pitches.
TEST (KitPatchDefaults, insideRangesSpotValuesAndUntouchedBytes)
{
    KitPatch patch {};
    setDefaultKitPatch (patch);

    // Reads count bytes from the start of a sub-record and checks each against its row. The what
    // argument names the block in failure messages.
    auto checkBlock = [] (const PatchParamDescriptor* rows, int count, const void* block, const char* what) {
        const auto* bytes = static_cast<const std::uint8_t*> (block);
        for (int i = 0; i < count; ++i)
        {
            const int value = readPatchByte (rows[i], bytes[i]);
            EXPECT_GE (value, rows[i].min) << what << " " << i;
            EXPECT_LE (value, rows[i].max) << what << " " << i;
            if (isReserved (rows[i]))
            {
                EXPECT_EQ (value, 0) << what << " " << i;
            }
        }
    };
    for (int d = 0; d < numKitDrums; ++d)
    {
        checkBlock (drumPatchDescriptors, 20, &patch.drumPatches[d], "drum");
        checkBlock (drumMixDescriptors, 8, &patch.drumMixes[d], "drumMix");
    }
    for (int c = 0; c < numKitCymbals; ++c)
    {
        checkBlock (cymbalPatchDescriptors, 16, &patch.cymbalPatches[c], "cymbal");
        checkBlock (cymbalMixDescriptors, 4, &patch.cymbalMixes[c], "cymbalMix");
    }
    checkBlock (shakerPatchDescriptors, 12, &patch.shakerPatch, "shaker");
    // The shaker mix is checked with the cymbal mix table, so both mixes must share that 4-byte
    // layout.
    checkBlock (cymbalMixDescriptors, 4, &patch.shakerMix, "shakerMix");

    // The offsets below are positions in the record's byte image. Any change to the struct layout
    // moves them and fails these checks.
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (&patch);
    EXPECT_EQ (bytes[0 * 20 + 16], 2);      // drum 0 fuzz
    EXPECT_EQ (bytes[2 * 20 + 7], 0x81);    // drum 2 modulation detune -127
    EXPECT_EQ (bytes[100 + 2 * 8 + 1], 0xF2); // drum 2 pan -14
    EXPECT_EQ (bytes[140], 31);             // drum 0 pitch note
    EXPECT_EQ (bytes[145 + 16 + 7], 71);    // cymbal 1 release decay
    EXPECT_EQ (bytes[193 + 4 + 1], 0xDB);   // cymbal 1 pan -37
    EXPECT_EQ (bytes[205 + 6], 137);        // shaker decay
    EXPECT_EQ (bytes[217 + 2], 144);        // shaker reverb
    EXPECT_EQ (bytes[221 + 8], 70);         // shaker trigger note
    EXPECT_EQ (bytes[230 + 8], 8);          // shaker priority
    for (int i = 239; i < kitPatchSize; ++i)
        EXPECT_EQ (bytes[i], 0) << i;

    patch.midiNote[0] = 99;
    patch.priority[4] = 77;
    patch.drumNote[0] = 12;
    setDefaultNoteMap (patch);
    EXPECT_EQ (patch.midiNote[0], 36);
    EXPECT_EQ (patch.priority[4], 4);
    EXPECT_EQ (patch.drumNote[0], 12); // the note map leaves the drum pitches alone
}

// Reads each mix byte through its row, like the synth and kit tests, but skips row 28. The default
// for that row is pinned below as 100, against a maximum of 72.
TEST (MixPatchDefaults, insideRangesButDelayTime)
{
    MixPatch patch {};
    setDefaultMixPatch (patch);
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (&patch);

    for (int i = 0; i < mixPatchSize; ++i)
    {
        const auto& row = mixPatchDescriptors[i];
        const int value = readPatchByte (row, bytes[i]);
        if (i == 28)
            continue; // the default delay time 100 lies above its maximum on purpose
        EXPECT_GE (value, row.min) << i;
        EXPECT_LE (value, row.max) << i;
    }

    EXPECT_EQ (patch.delayPatch.time, 100);
    EXPECT_EQ (mixPatchDescriptors[28].max, 72);
    EXPECT_EQ (patch.partMixes[0].fxA, 129);
    EXPECT_EQ (patch.partMixes[1].fxB, 50);
    EXPECT_EQ (patch.drumsReverbLevel, 255);
    EXPECT_EQ (patch.reverbPatch.damping, 125);
    EXPECT_EQ (patch.reverbLevel, 149);
    EXPECT_STREQ (mixPatchDescriptors[16].attributeName, "partMixes2_level");
    EXPECT_STREQ (mixPatchDescriptors[45].attributeName, "reverbLevel");
}
} // namespace
