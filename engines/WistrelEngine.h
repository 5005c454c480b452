#pragma once

#include "engines/CpuDispatch.h"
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
    // The instruction set chosen at the last prepare, which every run takes until the next.
    cpu::Path pathInUse() const noexcept { return avxPath ? cpu::Path::avx : cpu::Path::sse2; }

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

    // What one sample's rows give the DSP: the values derived from them and the stage switches.
    struct RowValues;

    // A run whose stage switches hold, through the stages of RunStages. With `moving`, values[i] belongs to
    // sample i; otherwise values[0] to every sample.
    template <bool moving>
    void processRunOf (float* left, float* right, int n, const RowValues* values) noexcept;
    template <bool moving>
    struct RunStages;
    // processRunOf on the instruction set chosen at prepare (engines/CpuDispatch.h).
    template <bool moving>
    void processRunOnPath (float* left, float* right, int n, const RowValues* values) noexcept;
    template <bool moving>
    void processRunSse2 (float* left, float* right, int n, const RowValues* values) noexcept;
    template <bool moving>
    void processRunAvx (float* left, float* right, int n, const RowValues* values) noexcept;
    float traceValueA() const noexcept;
    float traceValueB() const noexcept;
    void publishLevels() noexcept;

    // One LFO shape (0 sine, 1 triangle, 2 saw, 3 square, 4 sample and hold) at the run's phases u.
    static void lfoShape (int index, const float* u, const float* holdOld, const float* holdNew, float* out, int n) noexcept;

    // A filter's coefficients for each sample of a run, one array per coefficient so the loops that fill them vectorise.
    struct CoefficientRun
    {
        float h[maxRunLength], gh[maxRunLength], g2h[maxRunLength];

        void set (int i, SvfCoefficients c) noexcept { h[i] = c.h, gh[i] = c.gh, g2h[i] = c.g2h; }
        SvfCoefficients at (int i) const noexcept { return { h[i], gh[i], g2h[i] }; }
    };

    // Per-sample values of a run for one voice, computed before its recurrences.
    struct VoiceRun
    {
        float dry[maxRunLength], lfo[maxRunLength], delayTime[maxRunLength], dither[maxRunLength];
        float feedbackLevel[maxRunLength], signal[maxRunLength], squeakBand[maxRunLength], squeakLevel[maxRunLength];
        float wet[maxRunLength], out[maxRunLength];
        float fc2[maxRunLength], kappa[maxRunLength], mutationSine[maxRunLength];
        CoefficientRun filter1, filter2, squeak;
    };
    VoiceRun runs[2];

    bool avxPath = false; // chosen at prepare
    bool scream = false, respeak = false;
    float lfoLeft = 0.0f;
    float squeakPeak = 0.0f, feedbackPeak = 0.0f;
};

// The frame's per-sample loop is compiled once, next to the DSP it inlines.
extern template class FramedEngine<WistrelEngine>;
