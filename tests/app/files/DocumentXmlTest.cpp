// The XML reader of documents from files: what it refuses, what it keeps, and how long it takes.

#include "DocumentNames.h"
#include "DocumentXml.h"
#include "DocumentTestSupport.h"
#include "PresetTemplates.h"
#include "SettingsVocabulary.h"

#include <gtest/gtest.h>


namespace
{
using namespace vemto;
using namespace document_test;

// Every test here reads against the library vocabulary through this one call, so each document
// meets the same allowed element and attribute names; a null result is how a refusal shows.
std::unique_ptr<juce::XmlElement> readLibrary (std::string_view text)
{
    return readDocumentXml (text, libraryDocumentVocabulary());
}

/** Processor time, which other work on a loaded machine does not add to. */
double secondsToRead (std::string_view text, bool& accepted)
{
    // Only the read falls between the two clock readings, so the time counts parsing and
    // vocabulary checks and leaves out building the test text.
    const auto start = threadSeconds();
    // The verdict goes out through the reference, so one call gives the caller both the time and
    // whether the text was accepted.
    accepted = readLibrary (text) != nullptr;
    return threadSeconds() - start;
}

// Counts element levels with the root as 1, so `<a><b/></a>` gives 2. It uses a stack of (element,
// depth) pairs instead of recursion, so even a deep tree cannot run out of call stack.
int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    // Visiting order does not matter because only the largest depth is kept.
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };

    while (! pending.empty())
    {
        // The pair is copied out before `pop_back` destroys the back entry; binding by reference
        // here would leave `element` dangling.
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);
        for (auto* child : element->getChildIterator())
            pending.push_back ({ child, depth + 1 });
    }

    return deepest;
}

// Each row is read and also timed. A row that turns runaway input into a long read fails on time,
// not only on its verdict. The rows mark the edges of what is accepted: 64 levels pass and 65
// fail; one byte-order mark is accepted only before everything else; only numeric references and
// the lower-case predefined entities are accepted; DTD entities, processing instructions, unknown
// names and repeated attributes are all refused.
TEST (DocumentXml, RefusesWhatNoLibraryDocumentHolds)
{
    // A declaration followed by CRLF and a blank line, put in front of the rows that test what may
    // come before the root.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    const struct
    {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        { "written form", declaration + "<PresetEntry name=\"a &amp; b\" mode='Lead'>\r\n  <SoundPreset/>\r\n</PresetEntry>\r\n", true },
        { "comments, CDATA, references", "<!-- x --><PresetEntry><!-- <b> --><![CDATA[<c>]]>t&#65;&#x42;&lt;<SoundPreset /></PresetEntry><!-- y -->", true },
        { "byte-order mark", "\xef\xbb\xbf<PatchMacro/>", true },
        { "two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf<PatchMacro/>", false },
        { "byte-order mark after the declaration", declaration + "\xef\xbb\xbf<PatchMacro/>", false },
        { "nested 64 deep", repeated ("<Parameter>", 64) + repeated ("</Parameter>", 64), true },
        { "nested 65 deep", repeated ("<Parameter>", 65) + repeated ("</Parameter>", 65), false },
        // A hidden processing instruction behind an entity that is no entity.
        { "entity run on into markup", "<PresetEntry>&lt\x1b<!--;<?p?>x--></PresetEntry>", false },
        { "the same in an attribute", "<PresetEntry name=\"&lt\x1b<!--;<?p?>x-->\"/>", false },
        { "depth hidden behind a false entity", repeated ("<Parameter>&lt\x1b", 100000) + repeated ("</Parameter>;", 100000), false },
        { "processing instruction then text", "<PresetEntry name=\"a\"><?p?>x<SoundPreset/></PresetEntry>", false },
        { "processing instruction after the root", "<PresetEntry/><?p?>", false },
        { "self-referring entity", "<!DOCTYPE PresetEntry [<!ENTITY e \"&e;\">]><PresetEntry>&e;</PresetEntry>", false },
        { "entity expanding a thousandfold",
          "<!DOCTYPE PresetEntry [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><PresetEntry name=\"&c;\"/>", false },
        { "closers hidden in a DOCTYPE", "<!DOCTYPE x [" + repeated ("</Parameter>", 100) + "]>" + repeated ("<Parameter>", 100), false },
        { "closers hidden in a processing instruction", repeated ("<Parameter>", 100) + "<?" + repeated ("</Parameter>", 100) + "?>", false },
        { "closers hidden in a comment", repeated ("<Parameter>", 100) + "<!--" + repeated ("</Parameter>", 100) + "-->", false },
        { "plain deep nesting", repeated ("<Parameter>", 200000) + repeated ("</Parameter>", 200000), false },
        { "unknown entity", "<PresetEntry>&x;</PresetEntry>", false },
        { "entity in the wrong case", "<PresetEntry>&LT;</PresetEntry>", false },
        { "reference to NUL", "<PresetEntry name=\"&#0;\"/>", false },
        { "unknown element", "<PresetEntry><Unknown/></PresetEntry>", false },
        { "unknown attribute", "<PresetEntry unknown=\"1\"/>", false },
        { "repeated attribute", "<PresetEntry name=\"1\" name=\"2\"/>", false },
        { "mismatched closing tag", "<PatchMacro><MacroParams></PatchMacro></MacroParams>", false },
        { "cut off", "<PatchMacro><MacroParams></MacroParams>", false },
        { "text after the root", "<PatchMacro/>x", false },
        { "overlong NUL", "<PatchMacro name=\"\xc0\x80\"/>", false },
        { "empty", "", false },
    };

    // Each row runs on its own, so one bad row does not hide the verdicts of the rows after it.
    for (const auto& c : cases)
    {
        bool accepted = false;
        // `EXPECT_LT` rather than `ASSERT`, so a slow row still has its verdict checked and the
        // loop goes on; `c.what` names the row in any failure.
        EXPECT_LT (secondsToRead (c.text, accepted), hungReadSeconds) << c.what;
        EXPECT_EQ (accepted, c.accepted) << c.what;
    }
}

// The same text goes through this reader and through `juce::parseXML`. The two trees must match,
// so callers get the text that JUCE itself would give them.
TEST (DocumentXml, KeepsTextAsJuceKeepsIt)
{
    // CRLF line ends, a comment splitting `a` from `b`, and two CDATA sections, one of them empty:
    // the places where readers tend to differ on how text is split or kept.
    const auto xml = readLibrary ("<PresetEntry>\r\n  <SoundPreset/> a<!-- c -->b\r\n<![CDATA[ <x>&amp; ]]><![CDATA[]]>\n</PresetEntry>");
    ASSERT_NE (xml, nullptr);
    const auto reference = juce::parseXML (juce::String ("<PresetEntry>\r\n  <SoundPreset/> a<!-- c -->b\r\n<![CDATA[ <x>&amp; ]]><![CDATA[]]>\n</PresetEntry>"));
    ASSERT_NE (reference, nullptr);
    // `false` makes attribute order count, so matching the reference also means matching its
    // attribute order.
    EXPECT_TRUE (xml->isEquivalentTo (reference.get(), false)) << xml->toString() << reference->toString();
    // The equivalence check already compares the trees; checking the count as well pins down how
    // many children the text was split into.
    EXPECT_EQ (xml->getNumChildElements(), 4); // the blanks before SoundPreset are no text
}

// A round trip: trees written by JUCE's own writer must read back equal, whatever characters their
// attributes hold.
TEST (DocumentXml, ReadsBackWhatJucesWriterWrites)
{
    // Every code point from 1 to 0x7f, control characters included, then three chosen high code
    // points, then U+10FF00 to U+10FF3F, then a UTF-8 literal mixing markup characters and quotes.
    juce::String awkward;
    for (juce::juce_wchar c = 1; c < 0x80; ++c)
        awkward += juce::String::charToString (c);
    for (juce::juce_wchar c : { 0xfffe, 0xffff, 0x10fffd })
        awkward += juce::String::charToString (c);
    for (juce::juce_wchar c = 0x10ff00; c < 0x10ff40; ++c)
        awkward += juce::String::charToString (c);
    awkward += juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9 ]]> \"' & <x/>"));

    // The last name is one character repeated 20,000 times, so it tests a long attribute as well
    // as odd characters.
    const juce::String names[] = { awkward, "]]>", "\"quoted\" & 'single'", juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 20000) };

    for (const auto& name : names)
    {
        // Three levels whose names and attributes the library vocabulary allows, with the awkward
        // name on two of them.
        juce::XmlElement root ("PatchMacro");
        root.setAttribute ("name", name);
        auto* sound = root.createNewChildElement ("SoundPreset");
        sound->setAttribute ("name", name);
        sound->createNewChildElement ("SynthPatch")->setAttribute ("mode", "Bass");

        // Both the default multi-line form and the single-line form are read, since they differ in
        // declaration and line breaks.
        for (const auto& form : { root.toString(), root.toString (juce::XmlElement::TextFormat().singleLine()) })
        {
            const auto read = readDocumentXml (form, libraryDocumentVocabulary());
            // The message is cut to 40 characters so the 20,000-character name does not flood the
            // test output.
            ASSERT_NE (read, nullptr) << name.substring (0, 40);
            EXPECT_TRUE (read->isEquivalentTo (&root, false)) << name.substring (0, 40);
        }
    }

    // The built-in templates of categories 0 to 2 must also read the same as `juce::parseXML`
    // reads them.
    for (int category = 0; category < 3; ++category)
    {
        const auto text = presetTemplateText (category);
        const auto read = readDocumentXml (text, libraryDocumentVocabulary());
        ASSERT_NE (read, nullptr) << category;
        EXPECT_TRUE (read->isEquivalentTo (juce::parseXML (text).get(), false)) << category;
    }
}

// Characters that XML refuses but JUCE's writer writes come back through stand-ins, also in
// a document that holds the stand-ins' own characters; references of any length read as XML
// reads them.
TEST (DocumentXml, ReferencesReadAsWrittenBesideStandIns)
{
    // Turns UTF-8 byte literals into `juce::String`, so expected values can be written byte for
    // byte.
    const auto text = [] (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); };
    const struct
    {
        const char* what;
        std::string name;
        // Because an empty value marks refusal, no row can expect an attribute that reads as
        // empty.
        juce::String expected; // empty: refused
    } cases[] = {
        { "controls", "a&#1;&#x1f;b", text ("a\x01\x1f" "b") },
        { "non-characters", "&#65534;&#xFFFF;", text ("\xef\xbf\xbe\xef\xbf\xbf") },
        { "stand-in written plainly beside a control", "&#1;\xf4\x8f\xbc\x81", text ("\x01\xf4\x8f\xbc\x81") },
        { "stand-in as a reference beside a control", "&#1;&#x10FF01;&#1113887;", text ("\x01\xf4\x8f\xbc\x81\xf4\x8f\xbc\x9f") },
        { "the escape itself", "&#xFFFE;\xf4\x8f\xbc\xbf&#x10FF3F;", text ("\xef\xbf\xbe\xf4\x8f\xbc\xbf\xf4\x8f\xbc\xbf") },
        { "leading zeros", "&#x0000000010FF01;&#1;", text ("\xf4\x8f\xbc\x81\x01") },
        { "twenty decimal digits", "&#00000000000000000001;&#000000000000000000065;", text ("\x01" "A") },
        { "fifteen hex digits", "&#x00000000000001F;", text ("\x1f") },
        { "past U+10FFFF", "&#x110000;", {} },
        { "far past it", "&#99999999999999999999999;&#1;", {} },
        { "NUL with leading zeros", "&#x00000000000000;", {} },
        { "a plain non-character", "\xef\xbf\xbe", {} },
    };

    for (const auto& c : cases)
    {
        // The name goes into the attribute unescaped, so its references are decoded by the reader
        // under test.
        const auto read = readLibrary ("<PatchMacro name=\"" + c.name + "\"/>");
        // A null result must line up exactly with an empty expectation. References are judged by
        // the value they name, not by how many digits they have: twenty zero-padded digits pass,
        // while any value past U+10FFFF, or zero, fails.
        EXPECT_EQ (read == nullptr, c.expected.isEmpty()) << c.what;
        if (read != nullptr)
        {
            EXPECT_EQ (read->getStringAttribute ("name"), c.expected) << c.what;
        }
    }

    // Comments and CDATA sections hold no references, but CDATA's characters are text.
    const auto read = readLibrary ("<PatchMacro name=\"&#2;\"><!-- &#2; \xf4\x8f\xbc\x81 --><![CDATA[&#3;\xf4\x8f\xbc\x81]]></PatchMacro>");
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("name"), "\x02");
    EXPECT_EQ (read->getFirstChildElement()->getText(), text ("&#3;\xf4\x8f\xbc\x81"));
}

TEST (DocumentXml, AcceptedDocumentsHaveTheShapeTheyClaim)
{
    // Exactly the 64 levels that the refusal table accepts, with a known attribute on every level.
    const auto xml = readLibrary (repeated ("<Parameter name=\"x\">", 64) + repeated ("</Parameter>", 64));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (depthOf (*xml), 64);

    // In the settings vocabulary, PROPERTIES, VALUE, DEVICESETUP and MIDIINPUT make four levels.
    const auto settings = readDocumentXml (std::string_view ("<PROPERTIES><VALUE name=\"a\"><DEVICESETUP><MIDIINPUT/></DEVICESETUP></VALUE></PROPERTIES>"),
                                           settingsFileVocabulary());
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (depthOf (*settings), 4);
    // A MIDI input nested too deep is left out alone.
    const auto dropped = readDocumentXml (std::string_view ("<PROPERTIES><VALUE><DEVICESETUP><MIDIINPUT><MIDIINPUT/></MIDIINPUT></DEVICESETUP></VALUE></PROPERTIES>"),
                                          settingsFileVocabulary());
    ASSERT_NE (dropped, nullptr);
    // The depth is 3, not 4: the outer MIDIINPUT goes along with the one nested in it, while
    // PROPERTIES, VALUE and DEVICESETUP stay.
    EXPECT_EQ (depthOf (*dropped), 3);
    // A library root under the settings vocabulary is refused whole, not trimmed, so each kind of
    // document is read only by its own vocabulary.
    EXPECT_EQ (readDocumentXml (std::string_view ("<PresetEntry/>"), settingsFileVocabulary()), nullptr);
}

// JUCE's name pool made 300,000 distinct names take a minute; any 4 MB document of any shape
// reads without hanging (the slowest here takes 0.4 s in the release build: expat reads a
// whole tag before the first of its names is refused).
TEST (DocumentXml, FourMegabytesOfAnyShapeReadQuickly)
{
    // The 64 bytes held back leave room for the tags wrapped around each body below, so every row
    // stays under 4 MiB.
    constexpr int size = 4 * 1024 * 1024 - 64;

    // Every attribute has a new name (`n0`, `n1`, and so on), none of them known, so the row is
    // refused; what it tests is that many distinct names do not slow the read.
    std::string manyNames = "<PresetEntry";
    for (int i = 0; manyNames.size() < size - 40; ++i)
        manyNames += " n" + std::to_string (i) + "=\"\"";
    manyNames += "/>";

    std::string knownAttributes = "<PatchMacro>";
    while (knownAttributes.size() < size - 200)
        knownAttributes += "<Parameter name=\"a\" vfx=\"1\" index=\"2\" defaultValue=\"0.5\"><Destination param=\"3\" weight=\"1\"/></Parameter>";
    knownAttributes += "</PatchMacro>";

    const struct
    {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        { "distinct attribute names", manyNames, false },
        { "many known elements", knownAttributes, true },
        { "one long attribute", "<PresetEntry name=\"" + std::string (size, 'a') + "\"/>", true },
        { "references", "<PresetEntry name=\"" + repeated ("&#1;&amp;", size / 9) + "\"/>", true },
        { "text", "<PresetEntry>" + repeated ("x&lt; ", size / 6) + "</PresetEntry>", true },
        { "empty elements", "<PatchMacro>" + repeated ("<MacroParams/>", size / 14) + "</PatchMacro>", true },
        { "nesting repeated", "<PatchMacro>" + repeated (repeated ("<Parameter>", 60) + repeated ("</Parameter>", 60), size / 1400) + "</PatchMacro>", true },
        { "comments", "<PatchMacro>" + repeated ("<!-- -->", size / 8) + "</PatchMacro>", true },
        { "digits", "<Destination weight=\"0." + std::string (size, '1') + "\"/>", true },
    };

    for (const auto& c : cases)
    {
        bool accepted = false;
        // Unlike the refusal table, every row here is near full size, so the time limit is the
        // main check.
        EXPECT_LT (secondsToRead (c.text, accepted), hungReadSeconds) << c.what;
        EXPECT_EQ (accepted, c.accepted) << c.what;
    }
}
} // namespace
