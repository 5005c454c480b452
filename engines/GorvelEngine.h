#pragma once

#include "engines/CpuDispatch.h"
#include "engines/EngineBase.h"
#include "engines/FactoryPreset.h"

#include <cstdint>
#include <limits>

// The bottle-resonance effect: every channel blows a small modelled bottle whose pitch and air
// are moved by a pulse LFO, a random "turbulence" walk and random "gurgle" bursts.
class GorvelEngine : public FramedEngine<GorvelEngine>
{
public:
    // One channel's bottle: two tuned loops, the added voices, drive, cork and echo, blown by the engine's air.
    struct Voice
    {
        DelayBuffer tubeLine;  // full-period loop
        DelayBuffer halfLine;  // half-period loop
        DelayBuffer echoLine;
        float tubeDamp = 0.0f;
        float halfDamp = 0.0f;
        float toneLowpass = 0.0f;
        float echoLowpass = 0.0f;
        float glassLowpass = 0.0f;
        TptSvf hollowFilter;
        TptSvf whistleFilter;
        TptSvf glassModes[3];
        float inputEnvelope = 0.0f;
        DcBlocker dcBlocker;
        float subPhase = 0.0f;
        float resonanceLevel = 0.0f;

        // Clears lines and filters.
        void reset() noexcept;
    };

    // Coefficients that depend only on the sample rate and on settings that come to rest once
    // smoothed; recomputed when their inputs change, so the result is the same bit for bit.
    struct Coefficients
    {
        static constexpr float unset = std::numeric_limits<float>::quiet_NaN();
        float rate = unset, liquid = unset, airspeed = unset, cork = unset, echodamp = unset;
        float attack = 0.0f, release = 0.0f, glassCorner = 0.0f;
        float liquidScale = 0.0f, airCutoff = 0.0f, loopDamp = 0.0f, toneDamp = 0.0f, echoDamp = 0.0f;

        void update (const float* smoothed, float sampleRate) noexcept;
    };

    // Where one line is read and written on each sample of a run.
    struct LineTaps
    {
        std::int32_t first[maxRunLength], second[maxRunLength], write[maxRunLength + 1];
        float frac[maxRunLength];
    };

    // One filter's coefficients on each sample of a run.
    struct SvfRun
    {
        float h[maxRunLength], gh[maxRunLength], g2h[maxRunLength];
    };

    static const ParamSpecTable& getParamSpecs();
    static const FactoryPresetList& getFactoryPresets();

    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;
    // The instruction set chosen at the last prepare, which every run takes until the next.
    cpu::Path pathInUse() const noexcept { return avxPath ? cpu::Path::avx : cpu::Path::sse2; }

    const Voice& getVoice (int index) const noexcept { return voices[index]; }
    const NoiseSource& getAirNoise() const noexcept { return airNoise; }
    const TptSvf& getAirFilter() const noexcept { return airFilter; }

private:
    friend class FramedEngine<GorvelEngine>;

    void beginBlock (bool screamSwitch, bool pressureSwitch) noexcept;
    void processRun (float* left, float* right, int n, SmoothedRun rows) noexcept;
    void processRunAvx (float* left, float* right, int n, SmoothedRun rows) noexcept;
    float traceValueA() const noexcept;
    float traceValueB() const noexcept;
    void publishLevels() noexcept;

    // A run is worked in passes: the rows, the modulators and the noise for every sample first, then from `from`
    // on everything the voices need that does not depend on the loops and the filters, then the loops and the
    // filters sample by sample, then drive, echo and output stage. W: the floats a vector holds on the path
    // (4 with SSE2, 8 with AVX).
    template <int W>
    void passesForRun (float* left, float* right, int n, SmoothedRun rows) noexcept;
    void modulatorsForRun (int n, SmoothedRun rows) noexcept;
    void rowsForRun (int n, SmoothedRun rows) noexcept;
    void voicesInputForRun (const float* left, const float* right, int from, int n) noexcept;
    // Returns where the run continues: n, or the sample after one whose output was not finite (the engine reset).
    template <int W>
    int voicesForRun (float* left, float* right, int from, int n, SmoothedRun rows) noexcept;
    void loopsForRun (int from, int n, SmoothedRun rows) noexcept;
    void resonatorsForRun (int from, int n) noexcept;
    void echoForRun (int from, int n) noexcept;

    struct VoiceRun;
    void filterCoefficientsForRun (VoiceRun& vr, int from, int n) noexcept;
    // Drive and output stage W samples at a time; the output stage returns whether every sample is finite.
    template <int W>
    void driveForRun (VoiceRun& vr, int from, int n) noexcept;
    template <int W>
    bool outputForRun (VoiceRun& vr, int from, int n) noexcept;

    struct VoiceRun
    {
        float x[maxRunLength], envelope[maxRunLength], fres[maxRunLength], excitation[maxRunLength];
        float whistleIn[maxRunLength], subPhase[maxRunLength], sub[maxRunLength], glassIn[maxRunLength];
        float delay[maxRunLength]; // scratch for the taps
        float tanArg[5][maxRunLength]; // the five resonant filters' tan arguments
        float res[maxRunLength], hollowBand[maxRunLength], whistleBand[maxRunLength], glassSum[maxRunLength];
        float whistleLow[maxRunLength];
        float driven[maxRunLength], wet[maxRunLength], output[maxRunLength];
        SvfRun whistle;
        // The three glass modes and the hollow filter side by side, worked four at a time: [4 i + mode], hollow last.
        float bankH[4 * maxRunLength], bankGh[4 * maxRunLength], bankG2h[4 * maxRunLength];
        float bankBand[4 * maxRunLength], bankLow[4 * maxRunLength];
        LineTaps tube, half, echo;
    };

    // The rows (and the coefficients made from them) the passes read, one array per row.
    enum RunRow : int
    {
        runInput, runDeepres, runSwirl, runTurbulence, runGurgle, runBlow, runAirflow, runSubblow, runGlassres,
        runHollowbass, runWhistle, runEchotime, runSpread, runOverdrive, runHollowecho, runMix, runOutput, runCeiling,
        runLiquidScale, runAirCutoff, runLoopDamp, runToneDamp, runEchoDamp, numRunRows
    };

    struct Run
    {
        float rows[numRunRows][maxRunLength];
        float lfo[2][maxRunLength], walk[2][maxRunLength];
        float lfoPhase[2][maxRunLength], lfoOffset[maxRunLength];
        float airNoise[maxRunLength], airBand[maxRunLength], gurgleChance[maxRunLength], gurgleLift[maxRunLength];
        bool gurgleHit[maxRunLength];
        VoiceRun voice[2];
    };

    Voice voices[2]; // 0 left, 1 right
    float lfoPhase = 0.0f;
    float jitter = 0.0f;
    NoiseSource lfoNoise { 1234 };
    NoiseSource walkNoise { 77 };
    float walkValue = 0.0f;
    float walkTarget = 0.0f;
    std::int32_t walkCountdown = 0;
    NoiseSource gurgleNoise { 31337 };
    float gurgleEnvelope = 0.0f;
    // The air both channels blow: one noise band, cleared with the voices; the noise keeps running.
    NoiseSource airNoise { 4242 };
    TptSvf airFilter;

    // Per block: the two switches and the gurgle decay.
    bool screamOn = false;
    bool pressureOn = false;
    float gurgleDecay = 1.0f;
    Coefficients coefficients;

    // Whether runs take the AVX path, chosen at prepare.
    bool avxPath = false;

    // The walk's glide coefficient, kept until its rate or the sample rate changes.
    float walkGlideRate = Coefficients::unset;
    float walkGlideFs = Coefficients::unset;
    float walkGlide = 0.0f;

    float resonancePeak = 0.0f; // left voice only, from block start
    float leftLfo = 0.0f;       // the last sample's left LFO, for the traces

    Run run {};
    // Never-prepared lines write here (and read silence).
    float discardedWrite = 0.0f;
};
