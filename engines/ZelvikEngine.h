#pragma once

#include "engines/EngineBase.h"
#include "engines/FactoryPreset.h"

// Placeholder until the engine's DSP lands: passes the input through the output stage.
class ZelvikEngine : public FramedEngine<ZelvikEngine>
{
public:
    static const ParamSpecTable& getParamSpecs();
    static const FactoryPresetList& getFactoryPresets();

    void prepare (double newSampleRate, int) override
    {
        sampleRate = (float) newSampleRate;
        smoothingReady = false;
    }

    void reset() override {}

private:
    friend class FramedEngine<ZelvikEngine>;

    void beginBlock (bool, bool) noexcept {}

    void processSample (float inL, float inR, float& outL, float& outR) noexcept
    {
        const float gain = smoothed[ParamRow::input];
        outL = outputStage (inL * gain, inL * gain);
        outR = outputStage (inR * gain, inR * gain);
    }

    float traceValueA() const noexcept { return 0.0f; }
    float traceValueB() const noexcept { return 0.0f; }
    void publishLevels() noexcept {}
};
