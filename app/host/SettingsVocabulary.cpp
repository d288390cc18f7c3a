/*
 * Builds, once each and on first use, the two vocabularies the document reader checks settings
 * against: the whole settings file, and the device set-up read on its own. Both accept the same
 * attribute names the device manager writes.
 */
#include "SettingsVocabulary.h"

namespace vemto
{
namespace
{
// What the audio device manager writes and reads as its state.
constexpr const char* deviceSetupAttributes[] = { "deviceType", "audioOutputDeviceName", "audioInputDeviceName",
                                                  "audioDeviceName", "audioDeviceRate", "audioDeviceBufferSize",
                                                  "audioDeviceInChans", "audioDeviceOutChans", "defaultMidiOutput",
                                                  "defaultMidiOutputDevice", "name", "identifier" };
} // namespace

const DocumentVocabulary& settingsFileVocabulary()
{
    // PROPERTIES > VALUE > DEVICESETUP > MIDIINPUT
    static const DocumentVocabulary vocabulary = [] {
        // The vocabulary is built in a lambda so the function-local static is initialised once,
        // thread-safely by the language's rules, and every call returns the same object.
        DocumentVocabulary v ({ "PROPERTIES", "VALUE", "DEVICESETUP", "MIDIINPUT" }, { "name", "val" }, 4);
        // Both vocabularies add this one shared list, so an attribute is accepted the same way
        // whether the set-up sits inside the settings file or is read alone.
        for (auto* name : deviceSetupAttributes)
            v.addAttributeName (name);
        v.addDroppableDepth (2); // VALUE
        v.addDroppableDepth (4); // MIDIINPUT
        return v;
    }();

    return vocabulary;
}

const DocumentVocabulary& deviceSetupVocabulary()
{
    static const DocumentVocabulary vocabulary = [] {
        // Read from its own root, DEVICESETUP is the first level here, so MIDIINPUT moves from
        // depth 4 to depth 2 and only it stays droppable.
        DocumentVocabulary v ({ "DEVICESETUP", "MIDIINPUT" }, {}, 2);
        for (auto* name : deviceSetupAttributes)
            v.addAttributeName (name);
        v.addDroppableDepth (2); // MIDIINPUT
        return v;
    }();

    return vocabulary;
}
} // namespace vemto
