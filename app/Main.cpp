/*
 * Starts the program as a JUCE application run by StandaloneFilterApp.
 */
#include "StandaloneFilterApp.h"

START_JUCE_APPLICATION (vemto::StandaloneFilterApp)
