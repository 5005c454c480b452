#pragma once

#include "engines/EngineBase.h"
#include "engines/FactoryPreset.h"

// Filter and warp effect: one LFO for both channels and one voice per channel, each a feedback
// delay into two resonant state-variable filters followed by optional warp, mutation, squeak,
// twist, morph and pinch stages.
class WistrelEngine : public FramedEngine<WistrelEngine>
{
public:
    static const ParamSpecTable& getParamSpecs();
    static const FactoryPresetList& getFactoryPresets();

    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    struct Voice
    {
        TptSvf filter1, filter2, squeakFilter;
        float allpassState[4] {};
        float warpFeedback = 0.0f;
        DelayBuffer delay;
        float feedbackFiltered = 0.0f;
        float envelope = 0.0f;
        DcBlocker dc;
        float pinchHeld = 0.0f;
        float pinchCounter = 0.0f;
        float mutationPhase = 0.0f;
        float squeakLevel = 0.0f;
        float feedbackLevel = 0.0f;
        NoiseSource noise { 99 };

        // Silences the voice; the delay keeps its size and write position, the dither its sequence.
        void reset() noexcept;
    };

    // Public so that tests can inspect the sound's state; only the audio thread writes them.
    Voice voices[2];
    float lfoPhase = 0.0f;
    float sampleHoldNew = 0.0f;
    float sampleHoldOld = 0.0f;
    float jitterState = 0.0f;
    NoiseSource noise { 1234 };

private:
    friend class FramedEngine<WistrelEngine>;

    void beginBlock (bool screamOn, bool respeakOn) noexcept;
    void processRun (float* left, float* right, int n, SmoothedRun rows) noexcept;
    void processSample (const float* p, float inL, float inR, float& outL, float& outR) noexcept;
    float traceValueA() const noexcept;
    float traceValueB() const noexcept;
    void publishLevels() noexcept;

    float lfoValue (float u, int shapeIndex, float shapeFraction, float jitterOffset) const noexcept;
    // One sample of both voices (0 left, 1 right), each returned after the common output stage.
    void processVoices (const float* p, const float* input, const float* lfo, float* output) noexcept;

    bool scream = false, respeak = false;
    float lfoLeft = 0.0f;
    float squeakPeak = 0.0f, feedbackPeak = 0.0f;
};

// The frame's per-sample loop is compiled once, next to the DSP it inlines.
extern template class FramedEngine<WistrelEngine>;
