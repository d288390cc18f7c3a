/*
 * Builds, once, the vocabulary of element and attribute names that library preset and macro
 * documents may use, together with the nesting limit, and returns that same instance on every
 * later call. The list combines the shared Identifiers of documentNames with literal names of the
 * instrument's template parts, and the attribute names from the synth patch byte table are
 * appended after it.
 */
#include "DocumentNames.h"

#include "SynthPatch.h"

namespace vemto
{
namespace
{
/** The text of a name above; pooled names live as long as the program. */
const char* text (const juce::Identifier& name)
{
    return name.getCharPointer().getAddress();
}
} // namespace

const DocumentVocabulary& libraryDocumentVocabulary()
{
    using namespace documentNames;

    // A function-local static built by an immediately called lambda, so C++ initialises it exactly
    // once, on the first call, even when several threads make that call together.
    static const DocumentVocabulary vocabulary = [] {
        DocumentVocabulary v (
            { // preset entries and their template parts
              text (presetEntryType), "ModifierList", "ModifierEntry", "SeekerList", "SeekerEntry", "BezierCurvesEntry",
              "GestureCurveAssignmentsEntry", "EventCurveAssignmentsEntry", "PatternList", "PatternEntry", "TuningEntry",
              // the sound
              text (soundPresetType), text (synthPatchType), "KitPatch", text (compatibilityType),
              // macro sets
              text (patchMacroType), text (macroParamsType), text (parameterType), text (destinationType) },
            { text (nameAttribute), "description", "tagList", "coverImage", "coverImageHash", text (modeAttribute), "readOnly",
              text (uuidAttribute), "chainIndex", "gestureUuid", "modifierData", "modifierUuid", "prioIndex", "seekerData",
              "seekerUuid", "bezierCurvesData", "curveAssignmentsData", "patternData", "patternDuration", "intervals", "key",
              "midiOctave", "transpositionType", "tuning", "type", "audioEngineMajor", "audioEngineMinor", "samplePlayback",
              "numDrums", "numCymbals", "numShakers", text (vfxStyleAttribute), text (vfxAttribute), text (indexAttribute),
              text (defaultValueAttribute), text (paramAttribute), text (weightAttribute) },
            maxDocumentDepth);

        // Every descriptor row with a real attribute name becomes an accepted attribute, so a
        // patch byte added to the table is accepted without editing the lists above; rows whose
        // name is null or empty are skipped.
        for (const auto& row : synthPatchDescriptors)
            if (row.attributeName != nullptr && row.attributeName[0] != '\0')
                v.addAttributeName (row.attributeName);

        return v;
    }();

    return vocabulary;
}
} // namespace vemto
