#pragma once

#include "engines/EngineBase.h"
#include "engines/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Value texts: what the host shows for a value in real units. The length limit is ignored.
juce::String percentText (float value, int maximumStringLength);
juce::String frequencyText (float value, int maximumStringLength);
juce::String timeText (float value, int maximumStringLength);
juce::String decibelText (float value, int maximumStringLength);
juce::String lfoShapeText (float value, int maximumStringLength);
juce::String filterModeText (float value, int maximumStringLength);
juce::String octaveText (float value, int maximumStringLength);
juce::String pulseText (float value, int maximumStringLength);

// The inverse of each kind's value text, so a typed "70 %" or "1.50 kHz" means what it shows.
// A plain number is taken in real units.
float valueFromText (ParamKind kind, const juce::String& text);

// Remap functions of the logarithmic frequency and time ranges.
float logConvertFrom0To1 (float rangeStart, float rangeEnd, float proportion);
float logConvertTo0To1 (float rangeStart, float rangeEnd, float value);
float logSnapToLegalValue (float rangeStart, float rangeEnd, float value);

// The range a row's parameter uses (logarithmic for frequencies and times, linear otherwise).
juce::NormalisableRange<float> makeParamRange (const ParamSpec& spec);

// A continuous row's host parameter. It reports exactly the normalised value it was last given:
// a host compares what it set with what it reads back after a reopen, and a round trip through the
// real value can move a normalised value by a float step.
class EngineFloatParameter : public juce::RangedAudioParameter
{
public:
    using TextFunction = juce::String (*) (float value, int maximumStringLength);

    EngineFloatParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range,
                          float defaultValue, ParamKind kind, TextFunction text);

    // The value in real units.
    float get() const noexcept { return value.load(); }

    float getValue() const override { return normalised.load(); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return convertTo0to1 (defaultValue); }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    const juce::NormalisableRange<float> range;
    const float defaultValue;
    const ParamKind kind;
    const TextFunction text;
    std::atomic<float> normalised, value;
};

// Appends one host parameter per table row, in table order.
void addEngineParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                          const ParamSpecTable& table,
                          const juce::String& idPrefix,
                          const juce::String& namePrefix);

// Fills params with the raw value of each row's parameter, in table order (null where an ID is missing).
void bindEngineParameters (std::vector<std::atomic<float>*>& params,
                           juce::AudioProcessorValueTreeState& state,
                           const ParamSpecTable& table,
                           const juce::String& idPrefix);
