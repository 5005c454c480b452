#pragma once

#include "engines/CpuDispatch.h"
#include "engines/EngineBase.h"
#include "engines/FactoryPreset.h"

#include <limits>

// The squash effect: per channel a tone stage, then a stereo-linked compressor whose threshold
// the LFO moves, a shaper per channel, and an optional stereo-linked limiter against the ceiling.
class ZelvikEngine : public FramedEngine<ZelvikEngine>
{
public:
    static const ParamSpecTable& getParamSpecs();
    static const FactoryPresetList& getFactoryPresets();

    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;
    // The instruction set chosen at the last prepare, which every run takes until the next.
    cpu::Path pathInUse() const noexcept { return avxPath ? cpu::Path::avx : cpu::Path::sse2; }

    // One-pole coefficients of the channel stages; the fixed corners follow the sample rate only,
    // the low cut follows its smoothed row.
    struct Coefficients
    {
        float sampleRate = 44100.0f;
        float lowCut = 0.0f;
        float subFollow = 0.0f;  // 150 Hz
        float subSmooth = 0.0f;  // 90 Hz
        float bassSmooth = 0.0f; // 100 Hz
        float fastAttack = 0.0f, fastRelease = 0.0f;
        float slowAttack = 0.0f, slowRelease = 0.0f;

        void setSampleRate (float fs) noexcept;
    };

    static constexpr int maxRun = maxRunLength;

    // The smoothed rows the channel stages read, one value per sample of a run (derived where a stage
    // only ever uses them so), and whether each optional shaper stage runs anywhere in the run.
    struct RunRows
    {
        float input[maxRun], lowCut[maxRun];
        float drive[maxRun], bias[maxRun], biasSaturated[maxRun], driveNorm[maxRun];
        float subdeep[maxRun], subbass[maxRun], squelch[maxRun], depth[maxRun];
        float cutoff[maxRun], resonance[maxRun], squeeze[maxRun], bandpass[maxRun];
        float punch[maxRun], zelvik[maxRun], juice[maxRun], morph[maxRun], clip[maxRun];
        bool zelvikOn = false, juiceOn = false, morphOn = false, clipOn = false;

        // The rows the values were last derived from while at rest, and for how many samples.
        float restingRows[numEngineParams] {};
        int filledAtRest = 0;

        // Everything but lowCut, whose coefficient the engine keeps per row value.
        void fill (SmoothedRun rows, int n) noexcept;
    };

    struct Channel
    {
        float lowCutState = 0.0f;
        float subFollow = 0.0f;
        float subSmooth = 0.0f;
        float bassSmooth = 0.0f;
        float subEnvelope = 0.0f;
        float squelchEnvelope = 0.0f;
        float fastEnvelope = 0.0f;
        float slowEnvelope = 0.0f;
        TptSvf filter;
        DcBlocker dc;
        float subPrevious = 0.0f;
        float subSign = 1.0f;
    };

    // Both channels' stages over a run, in place (x and lfo: left and right). The tone stage: input gain,
    // low cut, drive, sub-octave, sub-bass and the modulated filter.
    static void processFilter (Channel* channels, float* const* x, int n, const RunRows& rows, const float* const* lfo, bool scream,
                               const Coefficients& c) noexcept;
    // The shaper: punch, saturation, fold, Chebyshev, clip and DC blocker.
    static void processShaper (Channel* channels, float* const* x, int n, const RunRows& rows, bool scream, const Coefficients& c) noexcept;

    // The compressor's static curve for one sample: threshold and make-up in dB.
    struct GainComputer
    {
        float threshold;
        float slope;
        float makeUp;

        static GainComputer at (float squash, float zelvik, float pressure, float lfo) noexcept;
        float reduction (float levelDb) const noexcept; // dB, with a 6 dB soft knee
    };

    // The filter damping k for a resonance amount; scream holds the resonance near self-oscillation.
    static float dampingFor (float resonance, bool scream) noexcept;

    // One limiter step: instant attack to ceiling / peak, 60 ms recovery towards 1. Returns the new gain.
    static float limiterStep (float& gain, float peak, float ceilingGain, float recovery) noexcept;
    // The same step towards a target gain already worked out from the peak.
    static float limiterTowards (float& gain, float target, float recovery) noexcept;

    float currentLimiterGain() const noexcept { return limiterGain; }

private:
    friend class FramedEngine<ZelvikEngine>;

    // Its third level is the gain reduction: the deepest of a display tick's blocks is the one to show.
    static constexpr std::uint8_t lowestHeldLevels = 1u << 2;

    void beginBlock (bool screamSwitch, bool limiterSwitch) noexcept;
    void processRun (float* left, float* right, int n, SmoothedRun rows) noexcept;
    // renderSpanOf on the instruction set chosen at prepare (engines/CpuDispatch.h).
    void renderSpan (const float* inL, const float* inR, float* outL, float* outR, int n, SmoothedRun rows) noexcept;
    void renderSpanSse2 (const float* inL, const float* inR, float* outL, float* outR, int n, SmoothedRun rows) noexcept;
    void renderSpanAvx (const float* inL, const float* inR, float* outL, float* outR, int n, SmoothedRun rows) noexcept;
    void renderSpanOf (const float* inL, const float* inR, float* outL, float* outR, int n, SmoothedRun rows) noexcept;
    float traceValueA() const noexcept { return smoothed[7] * lfoLeft; }
    float traceValueB() const noexcept { return lfoLeft * smoothed[8] - reductionDb / 24.0f; }
    void publishLevels() noexcept;

    void followSmoothedCoefficients (const float* sm) noexcept;
    static void shapeRun (float* x, const float* fast, const float* slow, int n, const RunRows& rows, bool scream) noexcept;

    // What a run changes, kept at its start so that a run with a non-finite sample can be rendered again
    // up to that sample, which then resets the engine.
    struct State
    {
        Channel channels[2];
        float lfoPhase, detectorEnv, limiterGain, maxReductionDb, lfoLeft, reductionDb;
    };
    State saveState() const noexcept;
    void restoreState (const State& s) noexcept;

    Channel channels[2];
    float lfoPhase = 0.0f;
    float detectorEnv = 0.0f;
    float limiterGain = 1.0f;

    bool avxPath = false; // chosen at prepare

    // Per-block constants.
    bool scream = false;
    bool limiterOn = false;
    float detectorAttack = 0.0f;
    float limiterRecovery = 0.0f;
    Coefficients coefficients;

    // Coefficients of smoothed rows, recomputed only when their row moves (an exp per sample otherwise).
    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();
    float lowCutFor = unset;
    float releaseFor = unset;
    float detectorRelease = 0.0f;

    // The block's largest reduction gives its lowest gain factor, the third level.
    float maxReductionDb = 0.0f;

    // Last sample's values for the traces.
    float lfoLeft = 0.0f;
    float reductionDb = 0.0f;

    RunRows runRows;
};
