/*
 * Loads a factory preset into the parameter state, reporting each change to the host.
 */
#include "engines/PresetApplier.h"

#include <cstring>

void applyFactoryPreset (juce::AudioProcessorValueTreeState& state,
                         const ParamSpecTable& table,
                         const juce::String& idPrefix,
                         const FactoryPreset& preset)
{
    for (const auto& spec : table)
    {
        if (std::strcmp (spec.id, "bypass") == 0)
            continue;
        if (auto* param = state.getParameter (idPrefix + spec.id))
            param->setValueNotifyingHost (param->getDefaultValue());
    }

    // Preset values are in plain units, so each is normalised first; a repeated ID keeps its last
    // value.
    for (const auto& pair : preset.values)
        if (auto* param = state.getParameter (idPrefix + pair.id))
            param->setValueNotifyingHost (param->convertTo0to1 (pair.value));
}
