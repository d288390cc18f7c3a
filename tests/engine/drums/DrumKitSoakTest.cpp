#include "KitRig.h"
#include "TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Random kit patches, notes, releases, pressure and resets; the sanitizer build checks that no
// step overflows, shifts out of range or reads outside the table and the noise buffers.
TEST (DrumKitSoak, RandomPatchesAndNotes)
{
    enginetest::TestRandom random { 20240517 };
    auto byte = [&random] { return static_cast<std::uint8_t> (random.next() & 0xff); };
    auto rig = std::make_unique<KitRig>();

    for (int round = 0; round < 100; ++round)
    {
        auto* bytes = reinterpret_cast<std::uint8_t*> (&rig->patch);
        for (int i = 0; i < kitPatchSize; ++i)
            bytes[i] = byte();
        for (int slot = 0; slot < numKitSlots; ++slot)
            rig->patch.midiNote[slot] = static_cast<std::uint8_t> (36 + (random.next() % 12));
        setPatch (rig->kit, rig->patch);
        setTuning (rig->kit, 400.0f + static_cast<float> (random.next() % 80));

        for (int block = 0; block < 400; ++block)
        {
            const std::uint8_t channel = static_cast<std::uint8_t> (random.next() % 16);
            const std::uint8_t note = static_cast<std::uint8_t> (36 + (random.next() % 12));
            switch (random.next() % 8)
            {
                case 0: noteOn (rig->kit, channel, note, byte()); break;
                case 1: noteOff (rig->kit, random.next() % 4 == 0 ? 0x80 : channel, note); break;
                case 2: controlChange (rig->kit, channel, 3, static_cast<std::uint8_t> (random.next() % 128)); break;
                case 3: if (random.next() % 50 == 0) reset (rig->kit); break;
                case 4: bytes[random.next() % kitPatchSize] = byte(); break; // a live edit, read next block
                default: break;
            }
            rig->renderBlock();
        }
    }

    // Whatever happened, the kit falls silent again once the pressure is let go (a shaker in
    // shaker mode keeps playing from held pressure, also through a reset).
    controlChange (rig->kit, 0, 3, 0);
    reset (rig->kit);
    bool silent = false;
    for (int b = 0; b < 3000 && ! silent; ++b)
    {
        rig->renderBlock();
        silent = std::all_of (std::begin (rig->mainBus), std::end (rig->mainBus), [] (auto word) { return word == 0; });
    }
    EXPECT_TRUE (silent);
}

// The kit in the forms the processor runs against the kit in its plain forms, from random
// patches, notes, pressures and live edits: every bus word the same in every block.
TEST (DrumKitSoak, VectorFormsMixAsThePlainForms)
{
    enginetest::TestRandom random { 977 };
    auto byte = [&random] { return static_cast<std::uint8_t> (random.next() & 0xff); };
    auto rig = std::make_unique<KitRig>();
    auto plain = std::make_unique<KitRig>();
    for (int round = 0; round < 40; ++round)
    {
        auto* bytes = reinterpret_cast<std::uint8_t*> (&rig->patch);
        for (int i = 0; i < kitPatchSize; ++i)
            bytes[i] = byte();
        for (int slot = 0; slot < numKitSlots; ++slot)
            rig->patch.midiNote[slot] = static_cast<std::uint8_t> (36 + (random.next() % 12));
        plain->patch = rig->patch;
        setPatch (rig->kit, rig->patch);
        setPatch (plain->kit, plain->patch);

        for (int block = 0; block < 300; ++block)
        {
            const std::uint8_t channel = static_cast<std::uint8_t> (random.next() % 16);
            const std::uint8_t note = static_cast<std::uint8_t> (36 + (random.next() % 12));
            const std::uint8_t value = byte();
            const auto event = random.next() % 6;
            for (KitRig* r : { rig.get(), plain.get() })
            {
                switch (event)
                {
                    case 0: noteOn (r->kit, channel, note, value); break;
                    case 1: noteOff (r->kit, channel, note); break;
                    case 2: controlChange (r->kit, channel, 3, static_cast<std::uint8_t> (value & 0x7f)); break;
                    default: break;
                }
            }
            rig->renderBlock();
            render (plain->noise);
            std::memset (plain->sendBus, 0, sizeof (plain->sendBus));
            renderPlain (plain->kit);
            ASSERT_TRUE (std::equal (std::begin (rig->mainBus), std::end (rig->mainBus), std::begin (plain->mainBus)))
                << "round " << round << ", block " << block;
            ASSERT_TRUE (std::equal (std::begin (rig->sendBus), std::end (rig->sendBus), std::begin (plain->sendBus)))
                << "round " << round << ", block " << block;
        }
    }
}
} // namespace
