#pragma once

#include "engines/DspPrimitives.h"
#include "engines/ParamTable.h"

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

// The block frame shared by the three engines: reset request, block values, smoothing,
// meters, scope, traces and publication. Derived supplies the per-sample DSP through:
//   static const ParamSpecTable& getParamSpecs();
//   void beginBlock (bool switchA, bool switchB);        per-block constants, level trackers to block start
//   void processSample (float inL, float inR, float& outL, float& outR);   reads `smoothed`
//   float traceValueA() const;  float traceValueB() const;
//   void publishLevels();                                   the engine's own level slots
template <typename Derived>
class FramedEngine : public EngineBase
{
public:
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
        bool smoothingAtRest = false;

        for (int i = 0; i < numSamples; ++i)
        {
            if (! smoothingReady)
            {
                std::copy (block, block + numEngineParams, smoothed);
                smoothingReady = true;
            }
            else if (! smoothingAtRest)
            {
                bool moved = false;
                for (int r = 0; r < numEngineParams; ++r)
                {
                    const float next = smoothed[r] + (block[r] - smoothed[r]) * a;
                    moved |= next != smoothed[r];
                    smoothed[r] = next;
                }
                smoothingAtRest = ! moved;
            }

            const float inL = left[i], inR = right[i];
            self.processSample (inL, inR, left[i], right[i]);

            inPeak = maxNumber (inPeak, maxNumber (std::fabs (inL), std::fabs (inR)));
            outPeak = maxNumber (outPeak, maxNumber (std::fabs (left[i]), std::fabs (right[i])));

            t.scope[scopePos] = (left[i] + right[i]) * 0.5f;
            scopePos = (scopePos + 1) & (EngineTelemetry::scopeSize - 1);
            t.scopeWritePos = scopePos;

            if (++traceDecimation >= 256)
            {
                traceDecimation = 0;
                t.traceA[t.traceWritePos] = self.traceValueA();
                t.traceB[t.traceWritePos] = std::fmin (std::fmax (self.traceValueB(), -1.0f), 1.0f);
                t.traceWritePos = (t.traceWritePos + 1) % EngineTelemetry::traceSize;
            }
        }

        self.publishLevels();
        telemetry.levels[0].exchange (inPeak);
        telemetry.levels[1].exchange (outPeak);
        telemetry.clip.exchange (outPeak > 0.85f * smoothed[ParamRow::ceiling]);
    }

protected:
    float outputStage (float dry, float wet) const noexcept
    {
        return ::outputStage (dry, wet, smoothed[ParamRow::mix], smoothed[ParamRow::output], smoothed[ParamRow::ceiling]);
    }

    float smoothed[numEngineParams] {};
    bool smoothingReady = false;

private:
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
