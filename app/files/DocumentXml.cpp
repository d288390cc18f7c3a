#include "DocumentXml.h"

#include "SynthPatch.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace vemto
{
DocumentVocabulary::DocumentVocabulary (std::initializer_list<const char*> elementNames,
                                        std::initializer_list<const char*> attributeNames,
                                        int depthLimit)
    : maxDepth (depthLimit)
{
    for (auto* name : elementNames)
        add (elements, name);
    for (auto* name : attributeNames)
        add (attributes, name);
}

void DocumentVocabulary::addAttributeName (const char* name)
{
    add (attributes, name);
}

void DocumentVocabulary::add (Names& names, const char* name)
{
    const std::string_view text (name);
    const auto at = std::lower_bound (names.begin(), names.end(), text, [] (const auto& entry, std::string_view n) {
        return std::string_view (entry.first) < n;
    });

    if (at == names.end() || at->first != text)
        names.insert (at, { std::string (text), juce::Identifier (name) });
}

const juce::Identifier* DocumentVocabulary::find (const Names& names, std::string_view name)
{
    const auto at = std::lower_bound (names.begin(), names.end(), name, [] (const auto& entry, std::string_view n) {
        return std::string_view (entry.first) < n;
    });

    return at != names.end() && at->first == name ? &at->second : nullptr;
}

const juce::Identifier* DocumentVocabulary::findElement (std::string_view name) const
{
    return find (elements, name);
}

const juce::Identifier* DocumentVocabulary::findAttribute (std::string_view name) const
{
    return find (attributes, name);
}

const DocumentVocabulary& libraryDocumentVocabulary()
{
    static const DocumentVocabulary vocabulary = [] {
        DocumentVocabulary v (
            { // preset entries and their template parts
              "PresetEntry", "ModifierList", "ModifierEntry", "SeekerList", "SeekerEntry", "BezierCurvesEntry",
              "GestureCurveAssignmentsEntry", "EventCurveAssignmentsEntry", "PatternList", "PatternEntry", "TuningEntry",
              // the sound
              "SoundPreset", "SynthPatch", "KitPatch", "Compatibility",
              // macro sets
              "PatchMacro", "MacroParams", "Parameter", "Destination" },
            { "name", "description", "tagList", "coverImage", "coverImageHash", "mode", "readOnly", "uuid", "chainIndex",
              "gestureUuid", "modifierData", "modifierUuid", "prioIndex", "seekerData", "seekerUuid", "bezierCurvesData",
              "curveAssignmentsData", "patternData", "patternDuration", "intervals", "key", "midiOctave",
              "transpositionType", "tuning", "type", "audioEngineMajor", "audioEngineMinor", "samplePlayback", "numDrums",
              "numCymbals", "numShakers", "VFXStyle", "vfx", "index", "defaultValue", "param", "weight" },
            maxDocumentDepth);

        for (const auto& row : synthPatchDescriptors)
            if (row.attributeName != nullptr && row.attributeName[0] != '\0')
                v.addAttributeName (row.attributeName);

        return v;
    }();

    return vocabulary;
}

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
        DocumentVocabulary v ({ "PROPERTIES", "VALUE", "DEVICESETUP", "MIDIINPUT" }, { "name", "val" }, 4);
        for (auto* name : deviceSetupAttributes)
            v.addAttributeName (name);
        return v;
    }();

    return vocabulary;
}

const DocumentVocabulary& deviceSetupVocabulary()
{
    static const DocumentVocabulary vocabulary = [] {
        DocumentVocabulary v ({ "DEVICESETUP", "MIDIINPUT" }, {}, 2);
        for (auto* name : deviceSetupAttributes)
            v.addAttributeName (name);
        return v;
    }();

    return vocabulary;
}

namespace
{
/*  JUCE's writer puts control characters (in a name, say) as character references, which
    XML 1.0 forbids and expat refuses. Before parsing, each such reference is turned into one
    to a stand-in in the last private-use plane (U+10FF00 plus the control's code), and the
    stand-ins are turned back in the values read. This only moves characters: expat still
    checks everything. A document that needs stand-ins and also holds one of them itself is
    refused, since the two could not be told apart. Comments and CDATA sections are left as
    they are: references are not references there. */
constexpr char32_t standInBase = 0x10ff00;

bool isForbiddenControl (unsigned long c)
{
    return (c >= 1 && c <= 8) || c == 0xb || c == 0xc || (c >= 0xe && c <= 0x1f);
}

bool isStandIn (unsigned long c)
{
    return c >= standInBase && c <= standInBase + 0x1f;
}

struct PreparedText
{
    std::string_view text;
    bool usesStandIns = false;
};

std::optional<PreparedText> prepareControlReferences (std::string_view in, std::string& storage)
{
    std::size_t copiedUpTo = 0;
    bool rewritten = false;
    bool holdsStandIn = false;

    for (std::size_t i = 0; i < in.size();)
    {
        const auto rest = in.substr (i);

        if (rest.starts_with ("<!--") || rest.starts_with ("<![CDATA["))
        {
            const auto end = in.find (rest[2] == '-' ? "-->" : "]]>", i + 4);
            if (end == std::string_view::npos)
                break; // unterminated: expat refuses it
            i = end + 3;
            continue;
        }

        if (! rest.starts_with ("&#"))
        {
            ++i;
            continue;
        }

        const bool hex = rest.size() > 2 && rest[2] == 'x';
        std::size_t j = hex ? 3 : 2;
        unsigned long value = 0;

        for (; j < rest.size() && j < 16; ++j)
        {
            const auto c = rest[j];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                break;
            value = value * (hex ? 16 : 10) + (unsigned long) digit;
        }

        if (j == (hex ? 3u : 2u) || j >= rest.size() || rest[j] != ';')
        {
            ++i;
            continue;
        }

        holdsStandIn = holdsStandIn || isStandIn (value);

        if (isForbiddenControl (value))
        {
            storage.append (in.substr (copiedUpTo, i - copiedUpTo));
            storage += juce::String::formatted ("&#x%X;", (unsigned) (standInBase + value)).toStdString();
            copiedUpTo = i + j + 1;
            rewritten = true;
        }

        i += j + 1;
    }

    if (! rewritten)
        return PreparedText { in, false };

    // The stand-ins are U+10FF00..U+10FF1F: F4 8F BC 80..9F in UTF-8.
    for (auto at = in.find ("\xf4\x8f\xbc"); at != std::string_view::npos; at = in.find ("\xf4\x8f\xbc", at + 1))
        if (at + 3 < in.size() && (unsigned char) in[at + 3] <= 0x9f)
            holdsStandIn = true;

    if (holdsStandIn)
        return std::nullopt;

    storage.append (in.substr (copiedUpTo));
    return PreparedText { storage, true };
}

class TreeBuilder
{
public:
    TreeBuilder (const DocumentVocabulary& vocabularyToUse, bool controlsUseStandIns)
        : vocabulary (vocabularyToUse), usesStandIns (controlsUseStandIns), parser (XML_ParserCreate ("UTF-8"))
    {
        if (parser == nullptr)
            return;

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    std::unique_ptr<juce::XmlElement> parse (std::string_view text)
    {
        if (parser == nullptr || text.size() > (std::size_t) INT_MAX)
            return nullptr;

        const auto status = XML_Parse (parser, text.data(), (int) text.size(), XML_TRUE);

        if (status != XML_STATUS_OK || refused || root == nullptr || ! open.empty())
            return nullptr;

        return std::move (root);
    }

private:
    const DocumentVocabulary& vocabulary;
    const bool usesStandIns;
    XML_Parser parser;
    /** An element being read, with its children so far: JUCE appends a child by walking the
        list of those before it, so they are joined to it at its end, each put in front. */
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    std::unique_ptr<juce::XmlElement> root;
    std::vector<OpenElement> open;
    std::string text, cdata;
    bool inCdata = false;
    bool refused = false;

    static TreeBuilder& of (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void refuse()
    {
        if (! refused)
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }
    }

    juce::String toJuce (std::string_view utf8) const
    {
        if (! usesStandIns || utf8.find ("\xf4\x8f\xbc") == std::string_view::npos)
            return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());

        std::string mapped;
        mapped.reserve (utf8.size());

        for (std::size_t i = 0; i < utf8.size(); ++i)
        {
            if (utf8.substr (i, 3) == "\xf4\x8f\xbc" && i + 3 < utf8.size() && (unsigned char) utf8[i + 3] > 0x80
                && (unsigned char) utf8[i + 3] <= 0x9f)
            {
                mapped.push_back ((char) ((unsigned char) utf8[i + 3] - 0x80));
                i += 3;
            }
            else
            {
                mapped.push_back (utf8[i]);
            }
        }

        return juce::String::fromUTF8 (mapped.data(), (int) mapped.size());
    }

    /** Text between tags is kept, as JUCE keeps it, only when it holds more than blanks. */
    void flushText()
    {
        if (text.empty())
            return;

        auto value = toJuce (text);
        text.clear();

        if (! open.empty() && value.containsNonWhitespaceChars())
            open.back().children.emplace_back (juce::XmlElement::createTextElement (value));
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = of (userData);
        if (self.refused)
            return;

        self.flushText();

        const auto* tag = self.vocabulary.findElement (name);
        if (tag == nullptr || (int) self.open.size() >= self.vocabulary.getMaxDepth())
        {
            self.refuse();
            return;
        }

        auto element = std::make_unique<juce::XmlElement> (*tag);

        // Expat has already refused repeated attribute names.
        for (auto** a = attributes; a[0] != nullptr; a += 2)
        {
            const auto* attributeName = self.vocabulary.findAttribute (a[0]);
            if (attributeName == nullptr)
            {
                self.refuse();
                return;
            }

            element->setAttribute (*attributeName, self.toJuce (a[1]));
        }

        self.open.push_back ({ std::move (element), {} });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& self = of (userData);
        if (self.refused)
            return;

        self.flushText();

        auto closed = std::move (self.open.back());
        self.open.pop_back();

        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());

        if (self.open.empty())
            self.root = std::move (closed.element);
        else
            self.open.back().children.push_back (std::move (closed.element));
    }

    static void XMLCALL characterData (void* userData, const XML_Char* s, int length)
    {
        auto& self = of (userData);
        if (! self.refused)
            (self.inCdata ? self.cdata : self.text).append (s, (std::size_t) length);
    }

    static void XMLCALL startCdata (void* userData)
    {
        auto& self = of (userData);
        self.flushText();
        self.inCdata = true;
        self.cdata.clear();
    }

    static void XMLCALL endCdata (void* userData)
    {
        auto& self = of (userData);
        self.inCdata = false;

        if (! self.refused && ! self.open.empty())
            self.open.back().children.emplace_back (juce::XmlElement::createTextElement (self.toJuce (self.cdata)));

        self.cdata.clear();
    }

    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*) { of (userData).refuse(); }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                           const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of (userData).refuse();
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> readDocumentXml (std::string_view text, const DocumentVocabulary& vocabulary)
{
    if (text.starts_with ("\xef\xbb\xbf"))
        text.remove_prefix (3);

    std::string storage;
    const auto prepared = prepareControlReferences (text, storage);

    if (! prepared.has_value())
        return nullptr;

    return TreeBuilder (vocabulary, prepared->usesStandIns).parse (prepared->text);
}

std::unique_ptr<juce::XmlElement> readDocumentXml (const juce::String& text, const DocumentVocabulary& vocabulary)
{
    return readDocumentXml (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()), vocabulary);
}

std::unique_ptr<juce::XmlElement> readDocumentXml (const juce::MemoryBlock& bytes, const DocumentVocabulary& vocabulary)
{
    return readDocumentXml (std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()), vocabulary);
}
} // namespace vemto
