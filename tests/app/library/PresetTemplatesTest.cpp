// The three compiled-in preset templates: structure, plain values, counts and field sizes.

#include "PresetTemplates.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
using namespace vemto;

// One row of expected values per category: the root's mode, the number of modifier and seeker
// pairs, and the TuningEntry's scale name, intervals, MIDI octave and tuning text.
struct Expected
{
    const char* mode;
    int pairs;
    const char* scaleName;
    const char* intervals;
    const char* midiOctave;
    const char* tuning;
};

// Rows are indexed by category number, so the order Lead, Chords, Bass must match
// presetTemplateText's categories 0, 1 and 2.
const Expected expectedTemplates[] = {
    { "Lead", 9, "Major Pentatonic", "P1, M2, M3, P5, M6, P8, M9, M10", "3", "60, 62, 64, 67, 69, 72, 74, 76" },
    { "Chords", 8, "Major", "P1, M2, M3, P4, P5, M6, M7, P8", "2", "48, 50, 52, 53, 55, 57, 59, 60" },
    { "Bass", 9, "Major", "P1, M2, M3, P4, P5, M6, M7, P8", "2", "48, 50, 52, 53, 55, 57, 59, 60" },
};

// Returns the attribute names in document order, so joining them checks order as well as
// membership.
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

// Tag names of the direct children, in order. Deeper descendants are not included.
juce::StringArray childNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (auto* child : e.getChildIterator())
        names.add (child->getTagName());
    return names;
}

// True only for exactly length characters drawn from lower-case hex digits, so any upper-case
// letter fails.
bool isHex (const juce::String& text, int length)
{
    return text.length() == length && text.containsOnly ("0123456789abcdef");
}

// Splits on hyphens and requires five groups of 8, 4, 4, 4 and 12 lower-case hex digits, which
// makes 36 characters with the hyphens.
bool isHyphenatedUuid (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, "-", "");
    return parts.size() == 5 && isHex (parts[0], 8) && isHex (parts[1], 4) && isHex (parts[2], 4)
           && isHex (parts[3], 4) && isHex (parts[4], 12);
}

// Checks the exact text length and that JUCE's base64 decoder accepts the text. The decoded bytes
// are discarded.
bool isBase64 (const juce::String& text, int length)
{
    juce::MemoryOutputStream decoded;
    return text.length() == length && juce::Base64::convertFromBase64 (decoded, text);
}

// Each template must parse, and printing the parsed tree must reproduce the template text exactly.
TEST (PresetTemplates, AreWrittenInTheProgramsOwnTextForm)
{
    for (int category = 0; category < 3; ++category)
    {
        const auto text = presetTemplateText (category);
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        // Read and written again, a template comes out byte for byte the same, so everything
        // that the preset writer does not replace reaches the saved file unchanged.
        EXPECT_EQ (xml->toString(), text) << category;
        // The same prefix that written preset files are checked for: XML declaration, CRLF, an
        // empty line, then the PresetEntry root.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PresetEntry "));
    }

    // Category numbers outside 0 to 2 give empty text rather than a template.
    EXPECT_TRUE (presetTemplateText (3).isEmpty());
    EXPECT_TRUE (presetTemplateText (-1).isEmpty());
}

TEST (PresetTemplates, HoldTheInstrumentsEntriesInOrder)
{
    // Filled across all three templates to prove afterwards that their uuids and cover hashes all
    // differ.
    juce::StringArray rootUuids, digests;
    // Taken from Lead's template. Every other template must carry exactly the same cover text.
    juce::String cover;

    for (int category = 0; category < 3; ++category)
    {
        const auto& expected = expectedTemplates[category];
        const auto root = juce::parseXML (presetTemplateText (category));
        ASSERT_NE (root, nullptr);
        SCOPED_TRACE (expected.mode);

        EXPECT_EQ (root->getTagName(), "PresetEntry");
        EXPECT_EQ (attributeNames (*root).joinIntoString (","), "name,description,tagList,coverImage,coverImageHash,uuid,readOnly,mode");
        EXPECT_EQ (root->getStringAttribute ("name"), "Vemtosynth Preset");
        EXPECT_EQ (root->getStringAttribute ("description"), "A custom Vemtosynth preset.");
        EXPECT_EQ (root->getStringAttribute ("tagList"), "#vemtosynth");
        EXPECT_EQ (root->getStringAttribute ("readOnly"), "0");
        EXPECT_EQ (root->getStringAttribute ("mode"), expected.mode);
        // The root uuid is 32 hex digits with no hyphens, unlike the hyphenated modifier, gesture
        // and seeker identifiers checked below.
        EXPECT_TRUE (isHex (root->getStringAttribute ("uuid"), 32));
        EXPECT_TRUE (root->getStringAttribute ("coverImageHash").containsOnly ("0123456789"));
        // Exact base64 length of 19052 characters. The cover is decoded and checked as a picture
        // at the end.
        EXPECT_TRUE (isBase64 (root->getStringAttribute ("coverImage"), 19052));
        rootUuids.addIfNotAlreadyThere (root->getStringAttribute ("uuid"));
        digests.addIfNotAlreadyThere (root->getStringAttribute ("coverImageHash"));
        if (category == 0)
            cover = root->getStringAttribute ("coverImage");
        EXPECT_EQ (root->getStringAttribute ("coverImage"), cover);

        // Children must appear in exactly this order with SoundPreset first, which is why the
        // preset file test compares the remaining children from index 1.
        EXPECT_EQ (childNames (*root).joinIntoString (","),
                   "SoundPreset,ModifierList,SeekerList,BezierCurvesEntry,GestureCurveAssignmentsEntry,"
                   "EventCurveAssignmentsEntry,PatternList,TuningEntry");

        auto* sound = root->getChildByName ("SoundPreset");
        EXPECT_EQ (attributeNames (*sound).joinIntoString (","), "name");
        // The template's SoundPreset is an empty placeholder with only a blank name.
        EXPECT_EQ (sound->getStringAttribute ("name"), "");

        auto* modifiers = root->getChildByName ("ModifierList");
        auto* seekers = root->getChildByName ("SeekerList");
        // ASSERT rather than EXPECT, because the loop below indexes both lists up to pairs minus
        // one and would fail on a shorter list.
        ASSERT_EQ (modifiers->getNumChildElements(), expected.pairs);
        ASSERT_EQ (seekers->getNumChildElements(), expected.pairs);

        juce::StringArray pairUuids;
        // Walks both lists in step, so entry i of the modifiers is checked against entry i of the
        // seekers.
        for (int i = 0; i < expected.pairs; ++i)
        {
            auto* modifier = modifiers->getChildElement (i);
            auto* seeker = seekers->getChildElement (i);
            EXPECT_EQ (modifier->getTagName(), "ModifierEntry");
            EXPECT_EQ (attributeNames (*modifier).joinIntoString (","), "chainIndex,prioIndex,modifierData,modifierUuid,gestureUuid,uuid");
            EXPECT_EQ (modifier->getStringAttribute ("chainIndex"), "0");
            EXPECT_EQ (modifier->getStringAttribute ("prioIndex"), "0");
            EXPECT_TRUE (isBase64 (modifier->getStringAttribute ("modifierData"), 236));
            EXPECT_TRUE (isHyphenatedUuid (modifier->getStringAttribute ("modifierUuid")));
            EXPECT_TRUE (isHyphenatedUuid (modifier->getStringAttribute ("gestureUuid")));

            EXPECT_EQ (seeker->getTagName(), "SeekerEntry");
            EXPECT_EQ (attributeNames (*seeker).joinIntoString (","), "seekerData,seekerUuid,uuid");
            EXPECT_TRUE (isBase64 (seeker->getStringAttribute ("seekerData"), 40));
            EXPECT_TRUE (isHyphenatedUuid (seeker->getStringAttribute ("seekerUuid")));

            // Modifier and seeker entries pair up by position and uuid.
            EXPECT_TRUE (isHex (modifier->getStringAttribute ("uuid"), 32));
            EXPECT_EQ (modifier->getStringAttribute ("uuid"), seeker->getStringAttribute ("uuid"));
            pairUuids.addIfNotAlreadyThere (modifier->getStringAttribute ("uuid"));
        }
        // Having as many distinct uuids as pairs means no two pairs in one template share a uuid.
        EXPECT_EQ (pairUuids.size(), expected.pairs);

        auto* bezier = root->getChildByName ("BezierCurvesEntry");
        EXPECT_EQ (attributeNames (*bezier).joinIntoString (","), "name,bezierCurvesData");
        EXPECT_EQ (bezier->getStringAttribute ("name"), "Default BezierCurves");
        // Each curve block has a fixed encoded length: 344 characters here, 64 for the gesture
        // assignments and 20 for the event assignments.
        EXPECT_TRUE (isBase64 (bezier->getStringAttribute ("bezierCurvesData"), 344));

        auto* gesture = root->getChildByName ("GestureCurveAssignmentsEntry");
        EXPECT_EQ (attributeNames (*gesture).joinIntoString (","), "name,curveAssignmentsData");
        EXPECT_EQ (gesture->getStringAttribute ("name"), "Default GestureCurveAssignments");
        EXPECT_TRUE (isBase64 (gesture->getStringAttribute ("curveAssignmentsData"), 64));

        auto* event = root->getChildByName ("EventCurveAssignmentsEntry");
        EXPECT_EQ (event->getStringAttribute ("name"), "Default EventCurveAssignments");
        EXPECT_TRUE (isBase64 (event->getStringAttribute ("curveAssignmentsData"), 20));

        auto* patterns = root->getChildByName ("PatternList");
        // Twelve pattern slots, each with an empty name, empty data and zero duration.
        ASSERT_EQ (patterns->getNumChildElements(), 12);
        for (auto* pattern : patterns->getChildIterator())
        {
            EXPECT_EQ (pattern->getTagName(), "PatternEntry");
            EXPECT_EQ (attributeNames (*pattern).joinIntoString (","), "name,patternData,patternDuration");
            // Joining both attributes and comparing the result with an empty string checks that
            // both are empty in one assertion.
            EXPECT_EQ (pattern->getStringAttribute ("name") + pattern->getStringAttribute ("patternData"), "");
            EXPECT_EQ (pattern->getStringAttribute ("patternDuration"), "0");
        }

        auto* tuning = root->getChildByName ("TuningEntry");
        EXPECT_EQ (attributeNames (*tuning).joinIntoString (","), "key,name,intervals,midiOctave,transpositionType,type,tuning");
        EXPECT_EQ (tuning->getStringAttribute ("key"), "C");
        EXPECT_EQ (tuning->getStringAttribute ("name"), expected.scaleName);
        EXPECT_EQ (tuning->getStringAttribute ("intervals"), expected.intervals);
        EXPECT_EQ (tuning->getStringAttribute ("midiOctave"), expected.midiOctave);
        EXPECT_EQ (tuning->getStringAttribute ("transpositionType"), "RetainNotes");
        EXPECT_EQ (tuning->getStringAttribute ("type"), "tonal");
        EXPECT_EQ (tuning->getStringAttribute ("tuning"), expected.tuning);
    }

    // Three distinct values in each list: no two templates share a root uuid or a cover hash, even
    // though all three share one cover image.
    EXPECT_EQ (rootUuids.size(), 3);
    EXPECT_EQ (digests.size(), 3);

    // Decodes the shared cover and loads it through JUCE's image format detection. It must be a
    // valid 120 by 120 image with an alpha channel.
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (png, cover));
    const auto picture = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 120);
    EXPECT_EQ (picture.getHeight(), 120);
    EXPECT_TRUE (picture.hasAlphaChannel());
}
} // namespace
