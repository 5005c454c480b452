// Hollvane Chain at program 0 as a DAW runs it: the built bundle loaded through JUCE's VST3 hosting,
// stereo noise at 48 kHz in 512-sample blocks. Run under an X server (xvfb-run): the bundle starts its
// own message thread and X connection when it loads.

#include "EngineBenchmark.h"

#include <juce_audio_processors/juce_audio_processors.h>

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

void ChainProgram0 (benchmark::State& state)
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
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    const auto noiseL = testNoise (blockSize, 0.5f, 1), noiseR = testNoise (blockSize, 0.5f, 2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    runBlocksTimed (state, blockSize, sampleRate, [&]
    {
        buffer.copyFrom (0, 0, noiseL.data(), blockSize);
        buffer.copyFrom (1, 0, noiseR.data(), blockSize);
        plugin->processBlock (buffer, midi);
        benchmark::ClobberMemory();
    });

    plugin->releaseResources();
}
} // namespace

BENCHMARK (ChainProgram0)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
