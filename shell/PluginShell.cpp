/*
 * Checks bus layouts and reads and writes the plugin's parameter state. A host's blob goes through
 * stateText, which checks the binary header and the text's bounds, then readState walks its XML
 * with a small non-recursive parser that keeps the root's attributes and one PARAM child per known
 * parameter id, refusing the whole blob on any fault. restoreParameters rebuilds a clean tree with
 * every value clamped and snapped into its range and pushes the values to the parameters, while
 * stateToSave writes the value and normalised attributes that restoreParameters reads back. Stored
 * numbers and indexes are parsed with the locale-free from_chars.
 */
#include "shell/PluginShell.h"

#include "engines/EngineParameters.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace PluginShell
{
    // Mono or stereo only, with the input matching the output: mono in with stereo out is refused.
    bool isSupportedLayout (const juce::AudioProcessor::BusesLayout& layouts)
    {
        const auto out = layouts.getMainOutputChannelSet();
        if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
            return false;
        return layouts.getMainInputChannelSet() == out;
    }

    namespace
    {
        bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

        std::string_view trimmed (std::string_view text)
        {
            while (! text.empty() && isBlank (text.front()))
                text.remove_prefix (1);
            while (! text.empty() && isBlank (text.back()))
                text.remove_suffix (1);
            return text;
        }

        // from_chars takes no '+' sign; a stored value never has one, but a hand-edited one might.
        template <typename Number>
        bool parseWhole (std::string_view text, Number& result)
        {
            text = trimmed (text);
            // A single leading plus is dropped: "+5" reads as 5, while "+-5" and a lone "+" are
            // left for from_chars to refuse.
            if (text.size() > 1 && text.front() == '+' && text[1] != '-')
                text.remove_prefix (1);

            const auto* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars (text.data(), end, result);
            // The whole trimmed text must be consumed, so "12abc" or "1,5" fails, and so does
            // empty text.
            return error == std::errc() && stop == end && ! text.empty();
        }

        // A stored value as a number: numbers as they are, text through the locale-free parser.
        bool readFiniteNumber (const juce::var& stored, double& result)
        {
            // Numeric and boolean vars convert directly, true to 1 and false to 0; an infinite or
            // NaN double is refused.
            if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
            {
                result = (double) stored;
                return std::isfinite (result);
            }

            if (! stored.isString())
                return false;

            const auto text = stored.toString();
            return parseFiniteNumber ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, result);
        }
    }

    bool parseFiniteNumber (std::string_view text, double& result)
    {
        return parseWhole (text, result) && std::isfinite (result);
    }

    // Only integer vars and integer text count: a double var, a 64-bit value outside int's range
    // or unreadable text gives 0.
    int restoredIndex (const juce::var& stored)
    {
        if (stored.isInt() || stored.isInt64())
        {
            const auto wide = (juce::int64) stored;
            return wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max() ? (int) wide : 0;
        }

        if (! stored.isString())
            return 0;

        const auto text = stored.toString();
        int index = 0;
        return parseWhole (std::string_view { text.toRawUTF8(), text.getNumBytesAsUTF8() }, index) ? index : 0;
    }

    // Anything outside 0 to numPrograms minus 1 falls back to the first program; with 8 programs,
    // 8 and -1 both give 0.
    int restoredProgramIndex (const juce::var& stored, int numPrograms)
    {
        const int index = restoredIndex (stored);
        return juce::isPositiveAndBelow (index, numPrograms) ? index : 0;
    }

    namespace
    {
        // JUCE 7's VST3 wrapper strips a trailer that ends with this mark from the host's chunk and
        // subtracts the trailer's stored size unchecked, so the size it hands us may run past the
        // real buffer. Our XML never holds the mark, and the real buffer then always ends with it.
        constexpr std::string_view wrapperMark = "JUCEPrivateData";

        bool startsWithWrapperMark (const char* text, size_t available)
        {
            // One byte at a time, stopping at the first difference: the mark has no prefix that is
            // also its suffix, so no comparison can read past a buffer that ends with it.
            for (size_t i = 0; i < wrapperMark.size(); ++i)
                if (i >= available || text[i] != wrapperMark[i])
                    return false;
            return true;
        }

        // The XML text of a blob written by copyXmlToBinary: as long as its header says, within the size
        // limit, then a NUL, and valid UTF-8 without NUL or wrapper mark. Empty when refused: a blob cut
        // short anywhere, even by its final NUL alone, is damaged.
        std::string_view stateText (const void* data, int sizeInBytes)
        {
            // The blob is a 4-byte little-endian magic, a 4-byte little-endian text length, then
            // the text and its NUL, so any text needs more than 8 bytes.
            constexpr juce::uint32 magic = 0x21324356;   // "VC2!", as copyXmlToBinary writes it
            if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
                return {};

            const auto* text = static_cast<const char*> (data) + 8;
            const auto length = juce::ByteOrder::littleEndianInt (text - 4);
            // The length must leave room for the NUL inside the blob: with sizeInBytes 20 there
            // are 12 bytes after the header, so a length of at most 11 passes and text[11] must
            // then be NUL.
            if (length > maxStateTextBytes || length >= (juce::uint32) (sizeInBytes - 8))
                return {};

            // Stops at the first NUL or mark, so that nothing beyond a wrapper's chunk is read.
            for (juce::uint32 i = 0; i < length; ++i)
                if (text[i] == '\0' || (text[i] == wrapperMark[0] && startsWithWrapperMark (text + i, length - i)))
                    return {};

            // Reached only after the loop has shown the first length bytes hold no NUL, so
            // text[length] is the byte just past the text.
            if (text[length] != '\0' || ! juce::CharPointer_UTF8::isValidString (text, (int) length))
                return {};
            return { text, length };
        }

        // Bytes at or above 0x80 count as name characters, so UTF-8 names pass byte by byte
        // without being decoded.
        bool isNameChar (char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.' || (unsigned char) c >= 0x80;
        }

        // UTF-8 encoding of one code point: 0xE9 becomes the bytes 0xC3 0xA9. Its one caller
        // passes only values up to 0x10FFFF and outside the surrogates.
        void appendUtf8 (std::string& out, juce::uint32 c)
        {
            if (c < 0x80)
                out += (char) c;
            else if (c < 0x800)
                out += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
            else if (c < 0x10000)
                out += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
            else
                out += { (char) (0xf0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3f)),
                         (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
        }

        // An attribute value with its entities replaced; false for an unknown or malformed one.
        bool decodeValue (std::string_view raw, std::string& out)
        {
            out.clear();
            for (size_t i = 0; i < raw.size();)
            {
                if (raw[i] != '&')
                {
                    out += raw[i++];
                    continue;
                }

                // An entity runs from '&' to the next ';', at most 10 bytes apart, enough for
                // "&#1114111;"; a longer or unterminated one fails.
                const auto end = raw.find (';', i);
                if (end == std::string_view::npos || end - i > 10)
                    return false;
                const auto entity = raw.substr (i + 1, end - i - 1);
                i = end + 1;

                if (entity == "amp") out += '&';
                else if (entity == "lt") out += '<';
                else if (entity == "gt") out += '>';
                else if (entity == "quot") out += '"';
                else if (entity == "apos") out += '\'';
                else if (entity.size() > 1 && entity[0] == '#')
                {
                    // Only a lowercase x marks hexadecimal, so "&#X41;" is read as the decimal
                    // digits "X41" and refused.
                    const bool hex = entity[1] == 'x';
                    const auto digits = entity.substr (hex ? 2 : 1);
                    juce::uint32 c = 0;
                    const auto [stop, error] = std::from_chars (digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
                    // NUL, values past 0x10FFFF and surrogate halves are refused, so appendUtf8
                    // only sees encodable code points.
                    if (error != std::errc() || stop != digits.data() + digits.size() || digits.empty()
                        || c == 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
                        return false;
                    appendUtf8 (out, c);
                }
                else
                    return false;
            }
            return true;
        }

        // The name is a view into the blob's text and is valid only while that text is; the value
        // is an owned, decoded copy.
        struct XmlAttribute
        {
            std::string_view name;
            std::string value;
        };

        // Walks one element (after an optional XML declaration) without recursion, calling
        // onElement (depth, name, attributes) at each start tag; stops as soon as that returns false.
        // True only for a whole, well-formed element: matching end tags, nothing but blanks around it,
        // no comments, processing instructions, DOCTYPE or CDATA, and the limits held.
        template <typename OnElement>
        bool walkElement (std::string_view text, OnElement&& onElement)
        {
            size_t pos = 0;
            if (text.rfind ("<?xml", 0) == 0)
            {
                const auto declarationEnd = text.find ("?>");
                if (declarationEnd == std::string_view::npos)
                    return false;
                pos = declarationEnd + 2;
            }

            auto skipBlanks = [&] { while (pos < text.size() && isBlank (text[pos])) ++pos; };
            auto readName = [&]
            {
                const auto start = pos;
                while (pos < text.size() && isNameChar (text[pos]))
                    ++pos;
                return text.substr (start, pos - start);
            };

            // Names of the unclosed elements, innermost last; the size is the depth handed to
            // onElement and checked against maxStateDepth.
            std::vector<std::string_view> open;
            std::vector<XmlAttribute> attributes;
            bool rootDone = false;

            for (;;)
            {
                const auto tagStart = text.find ('<', pos);
                const auto between = text.substr (pos, (tagStart == std::string_view::npos ? text.size() : tagStart) - pos);
                // Only text outside the root is checked, and it must be blank; character data
                // inside elements is skipped unread.
                if (open.empty() && ! std::all_of (between.begin(), between.end(), isBlank))
                    return false;
                // Running out of text ends the walk: true only if the root has been closed.
                if (tagStart == std::string_view::npos)
                    return rootDone;
                pos = tagStart + 1;

                if (pos < text.size() && text[pos] == '/')
                {
                    ++pos;
                    const auto name = readName();
                    skipBlanks();
                    // An end tag must name the innermost open element, allowing blanks before its
                    // '>'.
                    if (open.empty() || name != open.back() || pos >= text.size() || text[pos] != '>')
                        return false;
                    ++pos;
                    open.pop_back();
                    rootDone = open.empty();
                    continue;
                }

                const auto name = readName();
                // An empty name refuses comments, declarations and other '<!' or '<?' forms after
                // the start; a second root element is refused too.
                if (name.empty() || rootDone || (int) open.size() >= maxStateDepth)
                    return false;

                attributes.clear();
                bool selfClosing = false;
                for (;;)
                {
                    skipBlanks();
                    if (pos >= text.size())
                        return false;
                    if (text[pos] == '>')
                    {
                        ++pos;
                        break;
                    }
                    if (text[pos] == '/')
                    {
                        if (++pos >= text.size() || text[pos] != '>')
                            return false;
                        ++pos;
                        selfClosing = true;
                        break;
                    }

                    XmlAttribute attribute { readName(), {} };
                    skipBlanks();
                    if (attribute.name.empty() || pos >= text.size() || text[pos] != '=')
                        return false;
                    ++pos;
                    skipBlanks();
                    if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                        return false;
                    // The value runs to the next quote of the same kind, so a single quote may
                    // appear inside a double-quoted value.
                    const auto valueEnd = text.find (text[pos], pos + 1);
                    if (valueEnd == std::string_view::npos || (int) attributes.size() >= maxStateAttributes
                        || ! decodeValue (text.substr (pos + 1, valueEnd - pos - 1), attribute.value))
                        return false;
                    pos = valueEnd + 1;
                    attributes.push_back (std::move (attribute));
                }

                // Called before the element is pushed, so the root is reported at depth 0 and its
                // direct children at depth 1.
                if (! onElement ((int) open.size(), name, attributes))
                    return false;
                if (selfClosing)
                    rootDone = open.empty();
                else
                    open.push_back (name);
            }
        }

        const XmlAttribute* findAttribute (const std::vector<XmlAttribute>& attributes, std::string_view name)
        {
            for (const auto& attribute : attributes)
                if (attribute.name == name)
                    return &attribute;
            return nullptr;
        }

        juce::String toString (std::string_view text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }
    }

    juce::ValueTree readState (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters)
    {
        const auto text = stateText (data, sizeInBytes);
        if (text.empty())
            return {};

        // ids holds every ranged parameter's id; restored holds those already taken from the blob.
        std::set<std::string, std::less<>> ids, restored;
        for (auto* param : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                ids.insert (ranged->getParameterID().toStdString());

        const auto type = parameters.state.getType();
        juce::ValueTree state;
        const bool whole = walkElement (text, [&] (int depth, std::string_view name, const std::vector<XmlAttribute>& attributes)
        {
            if (depth == 0)
            {
                // As JUCE's hasTagName: the root type in any case.
                if (! toString (name).equalsIgnoreCase (type.toString()))
                    return false;
                // The tree takes the parameter state's own type rather than the stored spelling,
                // and of repeated root attributes only the first is kept.
                state = juce::ValueTree (type);
                for (const auto& attribute : attributes)
                    if (const juce::Identifier key (toString (attribute.name)); ! state.hasProperty (key))
                        state.setProperty (key, toString (attribute.value), nullptr);
                return true;
            }

            // Only PARAM elements directly under the root that carry an id are taken; any other
            // element, at any depth, is passed over.
            const auto* id = depth == 1 && name == "PARAM" ? findAttribute (attributes, "id") : nullptr;
            if (id == nullptr)
                return true;
            // An id naming no parameter refuses the whole blob, so readState returns an empty
            // tree.
            if (ids.count (id->value) == 0)
                return false;
            // A repeated id keeps its first occurrence.
            if (! restored.insert (id->value).second)
                return true;

            // Each child keeps only its id, value and normalised attributes, as text for
            // restoreParameters to parse.
            juce::ValueTree child ("PARAM");
            child.setProperty ("id", toString (id->value), nullptr);
            for (const char* key : { "value", "normalised" })
                if (const auto* attribute = findAttribute (attributes, key))
                    child.setProperty (key, toString (attribute->value), nullptr);
            state.appendChild (child, nullptr);
            return true;
        });

        // A walk stopped anywhere yields an empty tree, never a partly built one.
        return whole ? state : juce::ValueTree();
    }

    // Builds a fresh tree with one PARAM per ranged parameter in the processor's order, taking
    // each value from the stored child when it reads as a finite number and from the default
    // otherwise, installs it with replaceState, then pushes each value to its parameter.
    void restoreParameters (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& stored)
    {
        static const juce::Identifier paramType ("PARAM"), idAttribute ("id"), valueAttribute ("value"),
                                      normalisedAttribute ("normalised");

        struct Restored
        {
            juce::RangedAudioParameter* param;
            float value, normalised;
        };
        juce::ValueTree clean (parameters.state.getType());
        std::vector<Restored> restored;

        for (auto* param : parameters.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            if (ranged == nullptr)
                continue;

            const auto& range = ranged->getNormalisableRange();
            const auto child = stored.getChildWithProperty (idAttribute, ranged->getParameterID());
            // The default is held in normalised form and converted to a plain value here.
            float value = range.convertFrom0to1 (ranged->getDefaultValue());
            if (double storedValue = 0.0; readFiniteNumber (child.getProperty (valueAttribute), storedValue))
                value = range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, storedValue));

            clean.appendChild (juce::ValueTree (paramType, { { idAttribute, ranged->getParameterID() },
                                                             { valueAttribute, value } }),
                               nullptr);

            // The normalised value the host last set, where it still gives the stored value.
            float normalised = normalisedFor (*ranged, value);
            // A stored normalised value is kept only inside 0 to 1 and only if it converts back
            // exactly to the restored value; otherwise normalisedFor's result stands.
            if (double stored = 0.0; readFiniteNumber (child.getProperty (normalisedAttribute), stored)
                                     && stored >= 0.0 && stored <= 1.0 && ranged->convertFrom0to1 ((float) stored) == value)
                normalised = (float) stored;
            restored.push_back ({ ranged, value, normalised });
        }
        parameters.replaceState (clean);

        // The state's adapters go through the normalised form, and skip a parameter whose value they
        // think unchanged, which would keep an in-between normalised value a host set on a toggle or choice.
        for (const auto& r : restored)
            if (heldValue (*r.param) != r.value || r.param->getValue() != r.normalised)
                r.param->setValueNotifyingHost (r.normalised);
    }

    // An EngineFloatParameter reports its own held value; any other parameter is read back through
    // its normalised value.
    float heldValue (const juce::RangedAudioParameter& param)
    {
        if (const auto* floatParam = dynamic_cast<const EngineFloatParameter*> (&param))
            return floatParam->get();
        return param.convertFrom0to1 (param.getValue());
    }

    // Starts from the direct conversion and, while converting back misses the value, steps one
    // float at a time towards it, up to 32 steps; if none lands or a step leaves 0 to 1, the first
    // guess is returned.
    float normalisedFor (const juce::RangedAudioParameter& param, float value)
    {
        const float first = param.convertTo0to1 (value);
        float normalised = first;

        // The conversions round, each way: a few float steps from the first guess there is usually one that lands.
        for (int step = 0; step < 32; ++step)
        {
            const float landed = param.convertFrom0to1 (normalised);
            if (landed == value)
                return normalised;

            // The targets 2 and -1 only set the direction of a one-float step; each call moves by
            // a single representable float.
            normalised = std::nextafter (normalised, landed < value ? 2.0f : -1.0f);
            if (normalised < 0.0f || normalised > 1.0f)
                break;
        }
        return first;
    }

    // Copies the state and overwrites each parameter child's value with the held value; only
    // EngineFloatParameter children also get a normalised attribute, which restoreParameters reads
    // back. Parameters without a child in the copy are skipped.
    juce::ValueTree stateToSave (juce::AudioProcessorValueTreeState& parameters)
    {
        static const juce::Identifier idAttribute ("id"), valueAttribute ("value"), normalisedAttribute ("normalised");

        auto state = parameters.copyState();
        for (auto* param : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            {
                auto child = state.getChildWithProperty (idAttribute, ranged->getParameterID());
                if (! child.isValid())
                    continue;
                child.setProperty (valueAttribute, heldValue (*ranged), nullptr);
                if (dynamic_cast<EngineFloatParameter*> (ranged) != nullptr)
                    child.setProperty (normalisedAttribute, ranged->getValue(), nullptr);
            }
        return state;
    }
}
