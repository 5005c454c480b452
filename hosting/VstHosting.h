#pragma once

// Loading a built VST3 bundle through JUCE's hosting as a DAW does, without the test framework:
// shared by the host-level tests and the editor measuring tool. JUCE must be running (a
// juce::ScopedJuceInitialiser_GUI on the calling thread) before any of this is used.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <stdexcept>

// Two Xlib calls, declared here because Xlib's header defines macros that clash with C++ code.
extern "C"
{
    int XInitThreads();
    using HostXErrorHandler = int (*) (void*, void*);
    HostXErrorHandler XSetErrorHandler (HostXErrorHandler);
}

namespace hosttest
{
    // Call before JUCE starts: without a JUCE application Xlib's default handler would end the
    // process on a harmless error of a bare X server.
    inline void prepareXlibForHosting()
    {
        XInitThreads();
        XSetErrorHandler ([] (void*, void*) { return 0; });
    }

    inline std::unique_ptr<juce::PluginDescription> findBundleDescription (const juce::String& bundlePath)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundlePath);
        if (types.isEmpty())
            return {};
        return std::make_unique<juce::PluginDescription> (*types[0]);
    }

    inline std::unique_ptr<juce::AudioPluginInstance> instantiateBundle (const juce::String& bundlePath,
                                                                         double sampleRate, int blockSize)
    {
        auto description = findBundleDescription (bundlePath);
        if (description == nullptr)
            throw std::runtime_error (("no plug-in in " + bundlePath).toStdString());

        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
        if (instance == nullptr)
            throw std::runtime_error (("cannot instantiate " + bundlePath + ": " + error).toStdString());
        return instance;
    }

    // Sets the main bus layout (mono or stereo on both sides) and prepares for playback.
    inline bool prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int numChannels = 2)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);

        plugin.releaseResources();
        if (! plugin.setBusesLayout (layout))
            return false;
        plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);
        return true;
    }

    inline void runBlock (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    inline void pumpMessages (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop until `done` answers true or `maximumMs` have passed; returns its last answer.
    // A plug-in answers real input on a message thread of its own, as late as a loaded machine makes it.
    template <typename Condition>
    bool pumpUntil (Condition&& done, int maximumMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maximumMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return done();
            pumpMessages (20);
        }
        return true;
    }

    // <bundle>/Contents/x86_64-linux/<name>.so, the path CMake hands a test, to its bundle.
    inline juce::String bundleOfModule (const char* modulePath)
    {
        return juce::File (modulePath).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
    }
}
