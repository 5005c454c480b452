#pragma once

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

        // Input gain, low cut, drive, sub-octave, sub-bass and the modulated filter; sm is the smoothed row array.
        float processFilter (float input, const float* sm, float lfo, bool scream, const Coefficients& c) noexcept;
        // Punch, saturation, fold, Chebyshev, clip and DC blocker.
        float processShaper (float input, const float* sm, bool scream, const Coefficients& c) noexcept;
    };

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

    float currentLimiterGain() const noexcept { return limiterGain; }

private:
    friend class FramedEngine<ZelvikEngine>;

    void beginBlock (bool screamSwitch, bool limiterSwitch) noexcept;
    void processRun (float* left, float* right, int n, SmoothedRun rows) noexcept;
    void processSample (const float* sm, float inL, float inR, float& outL, float& outR) noexcept;
    float traceValueA() const noexcept { return smoothed[7] * lfoLeft; }
    float traceValueB() const noexcept { return lfoLeft * smoothed[8] - reductionDb / 24.0f; }
    void publishLevels() noexcept;

    void followSmoothedCoefficients (const float* sm) noexcept;

    Channel channels[2];
    float lfoPhase = 0.0f;
    float detectorEnv = 0.0f;
    float limiterGain = 1.0f;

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
};
