/*
 * Builds an engine's host parameters from its spec table and converts between their values and
 * text. addEngineParameters makes one parameter per row: a bool for toggles, otherwise an
 * EngineFloatParameter with a range chosen by kind and a text function from valueTextFor.
 * bindEngineParameters then looks up the same IDs, so it finds them only under the same prefix and
 * table. Typed text goes through valueFromText, which undoes each kind's display format before the
 * range normalises it.
 */
#include "engines/EngineParameters.h"

#include <cmath>

namespace
{
    // Indexed by the rounded shape value; lfoShapeText and valueFromText both rely on exactly five
    // entries, for 0 to 4.
    const char* const lfoShapeNames[] { "Sine", "Triangle", "Saw", "Square", "S&H" };

    struct FilterModeName
    {
        const char* text;
        float value;
    };

    // Each name stands for the middle of its band, so the text comes back unchanged.
    const FilterModeName filterModeNames[] {
        { "LP", 0.0f }, { "LP/BP", 0.25f }, { "BP", 0.5f }, { "BP/HP", 0.75f }, { "HP", 1.0f }
    };

    // For example, fixed (1.5f, 2) gives "1.50".
    juce::String fixed (float v, int decimals) { return juce::String ((double) v, decimals); }

    // Returns the display function for a kind. Percent, toggle and any unlisted kind show as
    // percent.
    juce::String (*valueTextFor (ParamKind kind)) (float, int)
    {
        switch (kind)
        {
            case ParamKind::frequency:  return frequencyText;
            case ParamKind::time:       return timeText;
            case ParamKind::decibels:   return decibelText;
            case ParamKind::lfoShape:   return lfoShapeText;
            case ParamKind::filterMode: return filterModeText;
            case ParamKind::octaves:    return octaveText;
            case ParamKind::pulse:      return pulseText;
            case ParamKind::percent:
            case ParamKind::toggle:
            default:                    return percentText;
        }
    }
}

juce::String percentText (float value, int)
{
    // The value is a proportion, so 0.7 shows as "70 %".
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String frequencyText (float value, int)
{
    // For example, 1500 gives "1.50 kHz", 440 gives "440 Hz" and 5 gives "5.00 Hz".
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 2) + " kHz";
    return fixed (value, value < 10.0f ? 2 : 0) + " Hz";
}

juce::String timeText (float value, int)
{
    // Below 10 ms one decimal is shown: 2.5 gives "2.5 ms" and 250 gives "250 ms".
    return fixed (value, value < 10.0f ? 1 : 0) + " ms";
}

juce::String decibelText (float value, int)
{
    return fixed (value, 1) + " dB";
}

juce::String lfoShapeText (float value, int)
{
    // A name is shown only within 0.05 of a whole shape: 2.02 gives "Saw", 2.3 gives "2.30", and 5
    // gives "5.00" despite the clamped index.
    const int i = juce::jlimit (0, 4, juce::roundToInt (value));
    if (std::abs (value - (float) i) < 0.05f)
        return lfoShapeNames[i];
    return fixed (value, 2);
}

juce::String filterModeText (float value, int)
{
    // For example, 0.35 shows "LP/BP", and typing that name sets 0.25.
    if (value < 0.1f) return "LP";
    if (value < 0.4f) return "LP/BP";
    if (value < 0.6f) return "BP";
    if (value < 0.9f) return "BP/HP";
    return "HP";
}

juce::String octaveText (float value, int)
{
    // The value is a fraction of six octaves: 0.5 shows "3.0 oct".
    return fixed (value * 6.0f, 1) + " oct";
}

juce::String pulseText (float value, int)
{
    // Between the named ends, 0.3 shows "30 % Pulse".
    if (value < 0.05f) return "Smooth";
    if (value > 0.95f) return "Hard Pulse";
    return juce::String (juce::roundToInt (value * 100.0f)) + " % Pulse";
}

float valueFromText (ParamKind kind, const juce::String& text)
{
    // Trimming lets names with surrounding spaces match. getFloatValue reads only the leading
    // number, so the unit suffix is ignored here and handled per kind below.
    const auto t = text.trim();
    // A typed "nan" would reach the host as a NaN proportion; JUCE reads other non-numbers as 0 too.
    const float parsed = t.getFloatValue();
    const float number = std::isnan (parsed) ? 0.0f : parsed;
    // A percent sign marks the number as a percentage: "70 %" becomes 0.7, while a plain "70"
    // stays 70.
    const bool hasPercent = t.containsChar ('%');

    switch (kind)
    {
        case ParamKind::frequency:
            // "1.5 kHz" becomes 1500; "1500 Hz" or "1500" stays 1500.
            return t.containsIgnoreCase ("khz") ? number * 1000.0f : number;

        case ParamKind::lfoShape:
            // Names match ignoring case, so "saw" gives 2; anything else is taken as the number
            // itself.
            for (int i = 0; i < 5; ++i)
                if (t.equalsIgnoreCase (lfoShapeNames[i]))
                    return (float) i;
            return number;

        case ParamKind::filterMode:
            for (const auto& mode : filterModeNames)
                if (t.equalsIgnoreCase (mode.text))
                    return mode.value;
            return hasPercent ? number / 100.0f : number;

        case ParamKind::octaves:
            // "3 oct" becomes 0.5; a plain "0.5" stays 0.5.
            return t.containsIgnoreCase ("oct") ? number / 6.0f : number;

        case ParamKind::pulse:
            // The names are checked first; "30 % Pulse" then becomes 0.3 through the percent sign.
            if (t.equalsIgnoreCase ("Smooth")) return 0.0f;
            if (t.equalsIgnoreCase ("Hard Pulse")) return 1.0f;
            return hasPercent ? number / 100.0f : number;

        case ParamKind::time:
        case ParamKind::decibels:
            // Their units are only shown, never scaled: "250 ms" gives 250 and "-6 dB" gives -6.
            return number;

        case ParamKind::percent:
        case ParamKind::toggle:
        default:
            return hasPercent ? number / 100.0f : number;
    }
}

// In floats start * (end / start)^1 can miss end (999.99994 for 30..1000), so the ends are exact.
float logConvertFrom0To1 (float rangeStart, float rangeEnd, float proportion)
{
    // The start must be positive for the ratio's power. For example, 0.5 in 30..1000 gives 30 ×
    // 33.33^0.5 ≈ 173.2.
    if (proportion <= 0.0f)
        return rangeStart;
    if (proportion >= 1.0f)
        return rangeEnd;
    return rangeStart * std::pow (rangeEnd / rangeStart, proportion);
}

// The ends map to exactly 0 and 1; anything below the start (a typed zero or negative value) to 0.
float logConvertTo0To1 (float rangeStart, float rangeEnd, float value)
{
    // The negated test also sends NaN to 0. For example, 173.2 in 30..1000 gives log 5.77 / log
    // 33.33 ≈ 0.5.
    if (! (value > rangeStart))
        return 0.0f;
    if (value >= rangeEnd)
        return 1.0f;
    return std::log (value / rangeStart) / std::log (rangeEnd / rangeStart);
}

float logSnapToLegalValue (float rangeStart, float rangeEnd, float value)
{
    // Only clamps into the range; there is no step to round to.
    return value < rangeStart ? rangeStart : std::min (rangeEnd, value);
}

juce::NormalisableRange<float> makeParamRange (const ParamSpec& spec)
{
    // The linear range has an interval of 0 to stay continuous and a skew of 1 to stay linear.
    if (spec.kind == ParamKind::frequency || spec.kind == ParamKind::time)
        return { spec.min, spec.max, logConvertFrom0To1, logConvertTo0To1, logSnapToLegalValue };
    return { spec.min, spec.max, 0.0f, 1.0f, false };
}

// The normalised value starts as the range's conversion of the default, and the real value as the
// default itself.
EngineFloatParameter::EngineFloatParameter (const juce::ParameterID& id, const juce::String& name,
                                            juce::NormalisableRange<float> rangeIn, float defaultValueIn,
                                            ParamKind kindIn, TextFunction textIn)
    : juce::RangedAudioParameter (id, name),
      range (std::move (rangeIn)), defaultValue (defaultValueIn), kind (kindIn), text (textIn),
      normalised (range.convertTo0to1 (defaultValueIn)), value (defaultValueIn)
{
}

void EngineFloatParameter::setValue (float newValue)
{
    // The normalised value is kept as given, clamped to 0..1, and the real value is derived from
    // it.
    normalised.store (juce::jlimit (0.0f, 1.0f, newValue));
    value.store (convertFrom0to1 (newValue));
}

juce::String EngineFloatParameter::getText (float normalisedValue, int maximumStringLength) const
{
    // Converts to real units first, so the kind's text function always formats real values.
    return text (convertFrom0to1 (normalisedValue), maximumStringLength);
}

float EngineFloatParameter::getValueForText (const juce::String& typed) const
{
    return convertTo0to1 (valueFromText (kind, typed));
}

void addEngineParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                          const ParamSpecTable& table,
                          const juce::String& idPrefix,
                          const juce::String& namePrefix)
{
    for (const auto& spec : table)
    {
        // The 1 is the parameter's version hint.
        const juce::ParameterID id { idPrefix + spec.id, 1 };
        const auto name = namePrefix + spec.name;

        // Toggles become plain bools, on when the default is above 0.5, and never use a kind's
        // text.
        if (spec.kind == ParamKind::toggle)
        {
            layout.add (std::make_unique<juce::AudioParameterBool> (id, name, spec.defaultValue > 0.5f));
            continue;
        }

        layout.add (std::make_unique<EngineFloatParameter> (id, name, makeParamRange (spec), spec.defaultValue,
                                                            spec.kind, valueTextFor (spec.kind)));
    }
}

void bindEngineParameters (std::vector<std::atomic<float>*>& params,
                           juce::AudioProcessorValueTreeState& state,
                           const ParamSpecTable& table,
                           const juce::String& idPrefix)
{
    // Clearing first makes index i always match table row i.
    params.clear();
    params.reserve (table.size());
    for (const auto& spec : table)
        params.push_back (state.getRawParameterValue (idPrefix + spec.id));
}
