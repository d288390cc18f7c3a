// The processor's preset and macro file operations: thin members over the library code, so
// that the editor's dialogs and panels reach them through the processor.

#include "DrovaSynthLiteAudioProcessor.h"

#include "MacroFile.h"
#include "PresetFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
bool DrovaSynthLiteAudioProcessor::savePresetFile (int category, juce::File target)
{
    return vemto::savePresetFile (engine, category, target);
}

bool DrovaSynthLiteAudioProcessor::loadPresetFile (int /*part: always the Lead*/, juce::File file)
{
    return vemto::loadPresetFile (engine, [this] (bool on) { setBassMode (on); }, file);
}

void DrovaSynthLiteAudioProcessor::openPresetWithChooser()
{
    juce::FileChooser chooser ("Read from file", libraryFolders.getPresetRoot(), "*.vemtopreset", true);

    if (chooser.browseForFileToOpen())
        loadPresetFile (0, chooser.getResult());
}

bool DrovaSynthLiteAudioProcessor::saveMacroFile()
{
    bassModeShown = engine.isBassMode();

    const auto saved = vemto::saveMacroFile (engine, macroSlots, macroName, currentMacroFile, libraryFolders.getMacroFolder());

    if (saved)
        macroSaved = true;

    return saved;
}

bool DrovaSynthLiteAudioProcessor::loadMacroFile (int /*part: always the Lead*/, juce::File file)
{
    return vemto::loadMacroFile (engine, [this] (bool on) { setBassMode (on); }, file, macroSlots, numMacros, macroName, currentMacroFile);
}
} // namespace vemto
