// Writes the files the project itself writes into the seed corpora: a saved preset of each
// category, a saved macro set and a settings file as the stand-alone host leaves it.
// Run once by hand when the writers change: write_seeds <tests/fuzz/corpus>

#include "FuzzSupport.h"

#include "EngineAudioSource.h"
#include "MacroFile.h"
#include "PresetFile.h"

#include <juce_data_structures/juce_data_structures.h>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 1;

    fuzz::initialiseJuce();
    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    EngineAudioSource wrapper;

    const char* const categories[] = { "lead", "chords", "bass" };
    for (int category = 0; category < 3; ++category)
        vemto::savePresetFile (wrapper, category,
                               corpus.getChildFile ("fuzz_preset_file").getChildFile (juce::String ("saved_") + categories[category]
                                                                                      + "_0123456789abcdef0123456789abcdef.vemtopreset"));

    vemto::MacroSlotTable slots {};
    for (int i = 0; i < 3; ++i)
    {
        auto& slot = slots[(size_t) i];
        slot.name = "Knob " + juce::String (i);
        slot.vfx = i;
        slot.index = i;
        slot.defaultValue = 12.5f * (float) i;
        slot.numDestinations = 2;
        slot.param[0] = juce::String (3 + i);
        slot.weight[0] = 0.5f;
        slot.param[1] = "-1";
        slot.weight[1] = -1.25f;
    }
    const auto macroFolder = corpus.getChildFile ("fuzz_macro_file");
    vemto::saveMacroFile (wrapper, slots, "saved", juce::File(), macroFolder);

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (corpus.getChildFile ("fuzz_settings").getChildFile ("saved.settings"), options);
    settings.setValue ("audioSetup", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\"/>");
    settings.setValue ("shouldMuteInput", true);
    settings.setValue ("filterState", "4.AAAAAA");
    settings.setValue ("windowX", 200);
    settings.setValue ("windowY", 150);
    settings.saveIfNeeded();
    return 0;
}
