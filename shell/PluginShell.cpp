#include "shell/PluginShell.h"

#include "engines/EngineParameters.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace PluginShell
{
    bool isSupportedLayout (const juce::AudioProcessor::BusesLayout& layouts)
    {
        const auto out = layouts.getMainOutputChannelSet();
        if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
            return false;
        return layouts.getMainInputChannelSet() == out;
    }

    namespace
    {
        std::string_view trimmed (std::string_view text)
        {
            const auto isBlank = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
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
            if (text.size() > 1 && text.front() == '+' && text[1] != '-')
                text.remove_prefix (1);

            const auto* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars (text.data(), end, result);
            return error == std::errc() && stop == end && ! text.empty();
        }

        // A stored value as a number: numbers as they are, text through the locale-free parser.
        bool readFiniteNumber (const juce::var& stored, double& result)
        {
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

    int restoredProgramIndex (const juce::var& stored, int numPrograms)
    {
        const int index = restoredIndex (stored);
        return juce::isPositiveAndBelow (index, numPrograms) ? index : 0;
    }

    std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 magic = 0x21324356;   // "VC2!", as copyXmlToBinary writes it
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
            return {};

        const auto* text = static_cast<const char*> (data) + 8;
        const auto storedLength = juce::ByteOrder::littleEndianInt (text - 4);
        int length = (int) std::min ((juce::uint32) (sizeInBytes - 8), storedLength);
        length = (int) (std::find (text, text + length, '\0') - text);

        if (length == 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
            return {};

        // A saved state holds no comments or processing instructions after its declaration, and
        // JUCE's reader never returns from an unterminated one inside an element.
        std::string_view body (text, (size_t) length);
        if (body.rfind ("<?xml", 0) == 0)
        {
            const auto declarationEnd = body.find ("?>");
            if (declarationEnd == std::string_view::npos)
                return {};
            body.remove_prefix (declarationEnd + 2);
        }
        if (body.find ("<?") != std::string_view::npos || body.find ("<!") != std::string_view::npos)
            return {};

        return juce::parseXML (juce::String::fromUTF8 (text, length));
    }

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
            float value = range.convertFrom0to1 (ranged->getDefaultValue());
            if (double storedValue = 0.0; readFiniteNumber (child.getProperty (valueAttribute), storedValue))
                value = range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, storedValue));

            clean.appendChild (juce::ValueTree (paramType, { { idAttribute, ranged->getParameterID() },
                                                             { valueAttribute, value } }),
                               nullptr);

            // The normalised value the host last set, where it still gives the stored value.
            float normalised = normalisedFor (*ranged, value);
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

    float heldValue (const juce::RangedAudioParameter& param)
    {
        if (const auto* floatParam = dynamic_cast<const EngineFloatParameter*> (&param))
            return floatParam->get();
        return param.convertFrom0to1 (param.getValue());
    }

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

            normalised = std::nextafter (normalised, landed < value ? 2.0f : -1.0f);
            if (normalised < 0.0f || normalised > 1.0f)
                break;
        }
        return first;
    }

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

    ProgramWriter::ProgramWriter (juce::AudioProcessorValueTreeState& parameters)
        : params (parameters.processor.getParameters()),
          pending (new std::atomic<bool>[(size_t) params.size()]),
          writtenValues (new std::atomic<float>[(size_t) params.size()]),
          toldValues (new std::atomic<float>[(size_t) params.size()])
    {
        for (int i = 0; i < params.size(); ++i)
        {
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
            rawValues.push_back (ranged != nullptr ? parameters.getRawParameterValue (ranged->getParameterID()) : nullptr);
            pending[(size_t) i].store (false);
            writtenValues[(size_t) i].store (-1.0f);
            toldValues[(size_t) i].store (-1.0f);
        }
    }

    ProgramWriter::~ProgramWriter()
    {
        cancelPendingUpdate();
    }

    void ProgramWriter::set (juce::AudioProcessorParameter& param, float normalised)
    {
        const int index = param.getParameterIndex();
        const bool notifyNow = ! deferring || juce::MessageManager::getInstanceWithoutCreating() == nullptr
                               || juce::MessageManager::existsAndIsCurrentThread()
                               || ! juce::isPositiveAndBelow (index, params.size()) || rawValues[(size_t) index] == nullptr;
        if (notifyNow)
        {
            param.setValueNotifyingHost (normalised);
            return;
        }

        // The value the state's adapter would give the engines, had it been told.
        auto& ranged = static_cast<juce::RangedAudioParameter&> (param);
        ranged.setValue (normalised);
        rawValues[(size_t) index]->store (ranged.convertFrom0to1 (ranged.getValue()));
        written (index, ranged.getValue());
    }

    void ProgramWriter::restored()
    {
        if (! toldSinceRestore.exchange (false))
            return;

        for (int i = 0; i < params.size(); ++i)
            written (i, params[i]->getValue());
    }

    void ProgramWriter::written (int index, float normalised)
    {
        writtenValues[(size_t) index].store (normalised);
        pending[(size_t) index].store (true);
        triggerAsyncUpdate();
    }

    bool ProgramWriter::isStaleEcho (int index, float value) const
    {
        return value == toldValues[(size_t) index].load() && value != writtenValues[(size_t) index].load();
    }

    void ProgramWriter::settle()
    {
        for (int i = 0; i < params.size(); ++i)
        {
            if (! pending[(size_t) i].load() || rawValues[(size_t) i] == nullptr || ! isStaleEcho (i, params[i]->getValue()))
                continue;

            // Quietly, as the write itself was: the host still hears of the value from handleAsyncUpdate.
            auto& ranged = static_cast<juce::RangedAudioParameter&> (*params[i]);
            ranged.setValue (writtenValues[(size_t) i].load());
            rawValues[(size_t) i]->store (ranged.convertFrom0to1 (ranged.getValue()));
        }
    }

    void ProgramWriter::handleAsyncUpdate()
    {
        for (int i = 0; i < params.size(); ++i)
        {
            if (! pending[(size_t) i].exchange (false))
                continue;

            auto* param = params[i];
            const float value = param->getValue(), newest = writtenValues[(size_t) i].load();
            toldSinceRestore.store (true);

            if (isStaleEcho (i, value))
            {
                toldValues[(size_t) i].store (newest);
                param->setValueNotifyingHost (newest);
                continue;
            }

            toldValues[(size_t) i].store (value);
            param->sendValueChangedMessageToListeners (value);
        }
    }
}
