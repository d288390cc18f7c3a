// The preset file reader: any bytes as a ".vemtopreset" file, loaded as the load dialog does;
// a sound it accepts, saved again as a preset, loads back as the same patch bytes and mode.

#include "FuzzSupport.h"

#include "EngineAudioSource.h"
#include "PresetFile.h"
#include "SynthPatch.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static EngineAudioSource wrapper;
    fuzz::emptyFolder (fuzz::scratchFolder());
    const auto file = fuzz::writeScratchFile (data, size, "input.vemtopreset");
    const auto setBassMode = [] (bool on) { wrapper.setBassMode (on); };

    const auto document = vemto::readPresetDocument (file);
    if (document.isValid())
        vemto::isBassSound (document.getChildWithName ("SoundPreset"));

    if (! vemto::loadPresetFile (wrapper, setBassMode, file))
        return 0;

    SynthPatch loaded {}, again {};
    wrapper.getPatchBytes (0, loaded.bytes);
    const bool bass = wrapper.isBassMode();

    const auto saved = juce::File (fuzz::scratchFolder()).getChildFile ("Saved.vemtopreset");
    if (! vemto::savePresetFile (wrapper, bass ? 2 : 0, saved) || ! vemto::loadPresetFile (wrapper, setBassMode, saved))
        __builtin_trap();

    wrapper.getPatchBytes (0, again.bytes);
    if (std::memcmp (loaded.bytes, again.bytes, synthPatchSize) != 0 || wrapper.isBassMode() != bass)
        __builtin_trap();
    return 0;
}
