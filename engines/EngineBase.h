#pragma once

#include "engines/DspPrimitives.h"
#include "engines/ParamTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

// A value one thread writes and another reads without a lock. Relaxed atomics compile to plain
// moves on x86, and keep the sharing well defined (ThreadSanitizer stays quiet).
template <typename T>
struct RelaxedValue
{
    RelaxedValue() noexcept = default;
    RelaxedValue (T v) noexcept : value (v) {}

    operator T() const noexcept { return value.load (std::memory_order_relaxed); }
    RelaxedValue& operator= (T v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        return *this;
    }

    std::atomic<T> value { T {} };
};

// Display data written by the audio thread and read by the panel without a lock:
// a torn ring or a stale index only affects what is drawn.
struct EngineTelemetry
{
    static constexpr int scopeSize = 4096; // a power of two: the write position wraps with a mask
    static constexpr int traceSize = 512;
    static constexpr int numLevels = 5;

    RelaxedValue<float> scope[scopeSize] {};
    RelaxedValue<std::int32_t> scopeWritePos;
    RelaxedValue<float> traceA[traceSize] {};
    RelaxedValue<float> traceB[traceSize] {};
    RelaxedValue<std::int32_t> traceWritePos;
    std::atomic<float> levels[numLevels] { { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f } };
    std::atomic<bool> clip { false };

    // A display polls far less often than blocks arrive (a 33 ms tick spans about 25 blocks of 64), so
    // every block's levels and clip flag are also kept in a ring of its own, numbered by a sequence the
    // reader compares with the one it last saw: it misses no block and needs no lock. The audio thread
    // alone writes it.
    static constexpr int heldBlocks = 1024; // a power of two; a reader further behind takes the newest
    struct HeldBlock
    {
        std::atomic<float> levels[numLevels] { { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f } };
        std::atomic<bool> clip { false };
    };
    HeldBlock held[heldBlocks];
    std::atomic<std::uint32_t> heldSequence { 0 };
    // Bit k set: level k is a gain that falls as the effect works, so its lowest is held, not its largest.
    std::uint8_t lowestHeldLevels = 0;

    // Audio thread, after the block's levels and clip flag are published.
    void holdBlock() noexcept
    {
        const std::uint32_t next = heldSequence.load (std::memory_order_relaxed) + 1;
        auto& slot = held[next & (heldBlocks - 1)];
        for (int k = 0; k < numLevels; ++k)
            slot.levels[k].store (levels[k].load (std::memory_order_relaxed), std::memory_order_relaxed);
        slot.clip.store (clip.load (std::memory_order_relaxed), std::memory_order_relaxed);
        heldSequence.store (next, std::memory_order_release);
    }

    struct HeldLevels
    {
        float levels[numLevels];
        bool clip; // any of the blocks clipped
    };

    // The largest levels (the lowest, for the gains) of every block held since the sequence `seen`,
    // which then moves on to the newest. With no block since, the newest block again, as `levels` shows it.
    HeldLevels readHeld (std::uint32_t& seen) const noexcept
    {
        const std::uint32_t newest = heldSequence.load (std::memory_order_acquire);
        // Kept clear of the slots the writer may be refilling while this reads.
        constexpr std::uint32_t reach = heldBlocks - 64;
        const std::uint32_t count = newest == seen ? 1 : std::min (newest - seen, reach);
        seen = newest;

        HeldLevels result {};
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const auto& slot = held[(newest - i) & (heldBlocks - 1)];
            for (int k = 0; k < numLevels; ++k)
            {
                const float v = slot.levels[k].load (std::memory_order_relaxed);
                const bool lowest = (lowestHeldLevels >> k) & 1;
                // A NaN loses every comparison, so it never hides the other blocks' values.
                if (i == 0 || (lowest ? v < result.levels[k] : v > result.levels[k]) || std::isnan (result.levels[k]))
                    result.levels[k] = v;
            }
            result.clip = result.clip || slot.clip.load (std::memory_order_relaxed);
        }
        return result;
    }
};

class EngineBase
{
public:
    virtual ~EngineBase() = default;

    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    virtual void reset() = 0;
    virtual void process (float* left, float* right, int numSamples) = 0;

    EngineTelemetry telemetry;
    std::int32_t traceDecimation = 0;
    std::vector<std::atomic<float>*> params;
    float sampleRate = 44100.0f;
    std::atomic<bool> resetRequested { false };
};

// The smoothed parameter rows of a run of samples: sample i's rows start at at (i). A stride of 0
// means every row holds still for the whole run, so an engine may hoist what depends on them.
struct SmoothedRun
{
    const float* base;
    int stride;

    const float* at (int i) const noexcept { return base + i * stride; }
    bool isConstant() const noexcept { return stride == 0; }
};

// The block frame shared by the three engines: reset request, block values, smoothing,
// meters, scope, traces and publication. Derived supplies the DSP through:
//   static const ParamSpecTable& getParamSpecs();
//   void beginBlock (bool switchA, bool switchB);        per-block constants, level trackers to block start
//   void processRun (float* left, float* right, int n, SmoothedRun rows);   in place, n <= maxRunLength
//   float traceValueA() const;  float traceValueB() const;   after the run's last sample; may read `smoothed`
//   void publishLevels();                                   the engine's own level slots
// Runs are at most maxRunLength samples, and a run ends on every sample the traces take, so an engine can
// work a run at a time (state-independent parts for all its samples first) with the same result.
//   static constexpr std::uint8_t lowestHeldLevels;   optional: the engine's level slots that are gains (EngineTelemetry)
template <typename Derived>
class FramedEngine : public EngineBase
{
public:
    FramedEngine() noexcept { telemetry.lowestHeldLevels = Derived::lowestHeldLevels; }

    static constexpr int maxRunLength = 64;
    static constexpr int traceInterval = 256;

    void process (float* left, float* right, int numSamples) final
    {
        auto& self = static_cast<Derived&> (*this);

        if (resetRequested.exchange (false))
            self.reset();

        float block[numEngineParams];
        readBlockValues (block);

        self.beginBlock (block[ParamRow::switchA] > 0.5f, block[ParamRow::switchB] > 0.5f);

        const float a = onePoleTime (0.03f, sampleRate);
        float inPeak = 0.0f, outPeak = 0.0f;
        auto& t = telemetry;
        std::int32_t scopePos = t.scopeWritePos & (EngineTelemetry::scopeSize - 1);

        // Once a smoothing step leaves every row where it was, every later step of the block does too
        // (the targets hold for the block), so the rest of the block skips it with the same result.
        // Checked before the first sample too, so that a block at rest runs on constant rows throughout.
        bool smoothingAtRest = smoothingReady && ! smoothingStepMoves (block, a);

        for (int start = 0; start < numSamples;)
        {
            if (traceDecimation < 0 || traceDecimation >= traceInterval)
                traceDecimation = 0;
            const int n = std::min ({ maxRunLength, numSamples - start, traceInterval - traceDecimation });
            float* const l = left + start;
            float* const r = right + start;

            for (int i = 0; i < n; ++i)
                inPeak = maxNumber (inPeak, maxNumber (std::fabs (l[i]), std::fabs (r[i])));

            // While every row holds, the run reads `smoothed` itself.
            SmoothedRun rows { smoothed, 0 };
            if (! (smoothingReady && smoothingAtRest))
            {
                rows = { &runRows[0][0], numEngineParams };
                for (int i = 0; i < n; ++i)
                {
                    if (! smoothingReady)
                    {
                        std::copy (block, block + numEngineParams, smoothed);
                        smoothingReady = true;
                    }
                    else if (! smoothingAtRest)
                    {
                        bool moved = false;
                        for (int row = 0; row < numEngineParams; ++row)
                        {
                            const float next = smoothed[row] + (block[row] - smoothed[row]) * a;
                            moved |= next != smoothed[row];
                            smoothed[row] = next;
                        }
                        smoothingAtRest = ! moved;
                    }
                    std::copy (smoothed, smoothed + numEngineParams, runRows[i]);
                }
            }

            self.processRun (l, r, n, rows);

            for (int i = 0; i < n; ++i)
            {
                outPeak = maxNumber (outPeak, maxNumber (std::fabs (l[i]), std::fabs (r[i])));
                t.scope[scopePos] = (l[i] + r[i]) * 0.5f;
                scopePos = (scopePos + 1) & (EngineTelemetry::scopeSize - 1);
            }
            t.scopeWritePos = scopePos;

            traceDecimation += n;
            if (traceDecimation >= traceInterval)
            {
                traceDecimation = 0;
                t.traceA[t.traceWritePos] = self.traceValueA();
                t.traceB[t.traceWritePos] = std::fmin (std::fmax (self.traceValueB(), -1.0f), 1.0f);
                t.traceWritePos = (t.traceWritePos + 1) % EngineTelemetry::traceSize;
            }

            start += n;
        }

        self.publishLevels();
        telemetry.levels[0].exchange (inPeak);
        telemetry.levels[1].exchange (outPeak);
        telemetry.clip.exchange (outPeak > 0.85f * smoothed[ParamRow::ceiling]);
        telemetry.holdBlock();
    }

protected:
    static constexpr std::uint8_t lowestHeldLevels = 0;

    static float outputStage (const float* p, float dry, float wet) noexcept
    {
        return ::outputStage (dry, wet, p[ParamRow::mix], p[ParamRow::output], p[ParamRow::ceiling]);
    }

    // The rows as of the last sample processed.
    float smoothed[numEngineParams] {};
    bool smoothingReady = false;

private:
    float runRows[maxRunLength][numEngineParams] {};

    bool smoothingStepMoves (const float* block, float a) const noexcept
    {
        bool moved = false;
        for (int row = 0; row < numEngineParams; ++row)
            moved |= smoothed[row] + (block[row] - smoothed[row]) * a != smoothed[row];
        return moved;
    }

    // Floors: the output row's minimum mutes; input and ceiling reach silence only far below their ranges.
    static float toBlockValue (int row, float value) noexcept
    {
        switch (row)
        {
            case ParamRow::input:   return decibelsToGain (value, -100.0f);
            case ParamRow::output:  return decibelsToGain (value, -36.0f);
            case ParamRow::ceiling: return decibelsToGain (value, -100.0f);
            default:                return value;
        }
    }

    void readBlockValues (float* block) const noexcept
    {
        const auto& specs = Derived::getParamSpecs();

        for (int r = 0; r < numEngineParams; ++r)
        {
            const float raw = params[(size_t) r]->load();

            // A NaN or infinity from a host or a state blob must not poison the smoothing.
            if (std::isfinite (raw))
                block[r] = toBlockValue (r, raw);
            else
                block[r] = smoothingReady ? smoothed[r] : toBlockValue (r, specs[(size_t) r].defaultValue);
        }
    }
};
