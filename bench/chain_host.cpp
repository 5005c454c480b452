// Hollvane Chain at program 0 as a DAW runs it: the built bundle loaded through JUCE's VST3 hosting,
// stereo noise (or NaN) at 48 kHz (or another rate) in 512-sample blocks. Run under an X server (xvfb-run): the bundle starts its
// own message thread and X connection when it loads.

#include "EngineBenchmark.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::unique_ptr<juce::AudioPluginInstance> loadChain()
{
    const auto module = juce::File (HV_MODULE_HOLLVANECHAIN);
    const auto bundle = module.getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    if (types.isEmpty())
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

// rate: the sample rate the host prepares; nan: the input is a stream of NaN instead of noise.
void renderChain (benchmark::State& state, double rate, bool nan)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto plugin = loadChain();
    if (plugin == nullptr)
    {
        state.SkipWithError ("cannot load the Hollvane Chain bundle");
        return;
    }

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    plugin->setBusesLayout (layout);
    plugin->setCurrentProgram (0);
    plugin->setRateAndBufferSizeDetails (rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);

    auto noiseL = testNoise (blockSize, 0.5f, 1), noiseR = testNoise (blockSize, 0.5f, 2);
    if (nan)
    {
        std::fill (noiseL.begin(), noiseL.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill (noiseR.begin(), noiseR.end(), std::numeric_limits<float>::quiet_NaN());
    }
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    runBlocksTimed (state, blockSize, rate, [&]
    {
        buffer.copyFrom (0, 0, noiseL.data(), blockSize);
        buffer.copyFrom (1, 0, noiseR.data(), blockSize);
        plugin->processBlock (buffer, midi);
        benchmark::ClobberMemory();
    });

    plugin->releaseResources();
}

void ChainProgram0 (benchmark::State& state) { renderChain (state, sampleRate, false); }

// Noise beside a stream of NaN, at every supported rate.
void ChainNoiseInput (benchmark::State& state) { renderChain (state, (double) state.range (0), false); }

void ChainNaNInput (benchmark::State& state) { renderChain (state, (double) state.range (0), true); }
} // namespace

BENCHMARK (ChainProgram0)->Unit (benchmark::kMicrosecond);
BENCHMARK (ChainNoiseInput)->Apply (atSupportedRates)->Unit (benchmark::kMicrosecond);
BENCHMARK (ChainNaNInput)->Apply (atSupportedRates)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
