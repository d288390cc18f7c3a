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

std::unique_ptr<juce::FileChooser> DrovaSynthLiteAudioProcessor::openPresetWithChooser (std::function<void()> whenClosed)
{
    auto chooser = std::make_unique<juce::FileChooser> ("Read from file", libraryFolders.getPresetRoot(), "*.vemtopreset", true);
    constexpr auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // Asynchronous: a quit request can dismiss every dialog while the chooser is open, and
    // nothing may then return into a dialog that is gone.
    chooser->launchAsync (flags, [this, whenClosed = std::move (whenClosed)] (const juce::FileChooser& closed)
    {
        if (const auto chosen = closed.getResult(); chosen != juce::File())
            loadPresetFile (0, chosen);

        if (whenClosed)
            whenClosed();
    });

    return chooser;
}

MacroSaveResult DrovaSynthLiteAudioProcessor::saveMacroFile()
{
    bassModeShown = engine.isBassMode();

    const auto result = vemto::saveMacroFile (engine, macroSlots, macroName, currentMacroFile, libraryFolders.getMacroFolder());

    if (result == MacroSaveResult::saved)
        macroSaved = true;

    return result;
}

bool DrovaSynthLiteAudioProcessor::loadMacroFile (int /*part: always the Lead*/, juce::File file)
{
    return vemto::loadMacroFile (engine, [this] (bool on) { setBassMode (on); }, file, macroSlots, numMacros, macroName, currentMacroFile);
}
} // namespace vemto
