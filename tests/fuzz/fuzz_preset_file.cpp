// The preset file reader: any bytes as a ".vemtopreset" file, loaded as the load dialog does.

#include "FuzzSupport.h"

#include "EngineAudioSource.h"
#include "PresetFile.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static EngineAudioSource wrapper;
    const auto file = fuzz::writeScratchFile (data, size, "input.vemtopreset");

    const auto document = vemto::readPresetDocument (file);
    if (document.isValid())
        vemto::isBassSound (document.getChildWithName ("SoundPreset"));

    vemto::loadPresetFile (wrapper, [] (bool) {}, file);
    return 0;
}
