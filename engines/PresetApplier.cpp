#include "engines/PresetApplier.h"

#include <cstring>

void applyFactoryPreset (juce::AudioProcessorValueTreeState& state,
                         const ParamSpecTable& table,
                         const juce::String& idPrefix,
                         const FactoryPreset& preset)
{
    applyFactoryPreset (state, table, idPrefix, preset,
                        [] (juce::AudioProcessorParameter& param, float normalised) { param.setValueNotifyingHost (normalised); });
}

void applyFactoryPreset (juce::AudioProcessorValueTreeState& state,
                         const ParamSpecTable& table,
                         const juce::String& idPrefix,
                         const FactoryPreset& preset,
                         const ParameterSetter& set)
{
    for (const auto& spec : table)
    {
        if (std::strcmp (spec.id, "bypass") == 0)
            continue;
        if (auto* param = state.getParameter (idPrefix + spec.id))
            set (*param, param->getDefaultValue());
    }

    for (const auto& pair : preset.values)
        if (auto* param = state.getParameter (idPrefix + pair.id))
            set (*param, param->convertTo0to1 (pair.value));
}
