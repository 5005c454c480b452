/*
 * Helpers that check a bus layout, turn a stored program attribute into a usable index, and clean
 * the stored value attributes of a state tree against an engine's spec table. A stored value may
 * be an int, double, bool or text. Text is trimmed and must be wholly numeric, and anything
 * unreadable falls back to zero or to the spec's default.
 */
#include "single/SingleProcessor.h"

#include <cmath>
#include <cstdlib>

namespace SingleProcessorDetail
{
    bool isSupportedLayout (const juce::AudioProcessor::BusesLayout& layouts)
    {
        const auto out = layouts.getMainOutputChannelSet();
        if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
            return false;
        return layouts.getMainInputChannelSet() == out;
    }

    int restoredProgramIndex (const juce::var& stored, int numPrograms)
    {
        int index = 0;

        if (stored.isInt() || stored.isInt64())
            index = (int) stored;
        else if (stored.isString())
        {
            const auto text = stored.toString().trim();
            // Digits with at most one leading minus: "-3" passes, "--3" and "3-" do not, and a
            // lone "-" reads as 0.
            if (text.isNotEmpty() && text.containsOnly ("-0123456789") && text.lastIndexOfChar ('-') <= 0)
                index = text.getIntValue();
        }

        // For example, with 5 programs "3" gives 3, while "7" and "-2" both give 0.
        return juce::isPositiveAndBelow (index, numPrograms) ? index : 0;
    }

    namespace
    {
        // Reads a stored value as a number; false for text that is not one, NaN and infinity included.
        bool readFiniteNumber (const juce::var& stored, double& result)
        {
            // A bool reads as 1.0 or 0.0.
            if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
                result = (double) stored;
            else if (stored.isString())
            {
                const auto text = stored.toString().trim();
                const char* begin = text.toRawUTF8();
                char* end = nullptr;
                result = std::strtod (begin, &end);
                // The whole trimmed text must be consumed: "1.5x" and "" are refused, while "inf"
                // parses but is then refused as not finite.
                if (end == begin || *end != '\0')
                    return false;
            }
            else
                return false;

            return std::isfinite (result);
        }
    }

    void sanitiseStoredValues (juce::ValueTree& state, const ParamSpecTable& table, const juce::String& idPrefix)
    {
        static const juce::Identifier idAttribute ("id"), valueAttribute ("value");

        for (auto child : state)
        {
            const auto id = child.getProperty (idAttribute).toString();

            for (const auto& spec : table)
            {
                // A child whose ID matches no spec, or that lacks an "id", is left as it was.
                if (id != idPrefix + spec.id)
                    continue;

                // A missing value stays missing rather than being filled with the default.
                if (! child.hasProperty (valueAttribute))
                    break;

                double value = 0.0;
                if (! readFiniteNumber (child.getProperty (valueAttribute), value))
                    value = spec.defaultValue;

                // Even the default is clamped: with a range of 0 to 1, a stored 3.2 becomes 1 and
                // "nan" becomes the spec's default.
                child.setProperty (valueAttribute, juce::jlimit ((double) spec.min, (double) spec.max, value), nullptr);
                break;
            }
        }
    }
}
