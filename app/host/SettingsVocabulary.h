#pragma once

#include "DocumentXml.h"

/*  What the document reader accepts in the settings file and in the device set-up kept in
    it: the names JUCE's PropertiesFile and the audio device manager write, and nothing else. */

namespace vemto
{
/** The settings file as JUCE's PropertiesFile writes it, with the device set-up as the one
    XML value. A VALUE, or a MIDIINPUT of the device set-up, that holds what the vocabulary
    does not is left out alone. */
const DocumentVocabulary& settingsFileVocabulary();

/** The device set-up that the audio device manager writes (a DEVICESETUP element). */
const DocumentVocabulary& deviceSetupVocabulary();
} // namespace vemto
