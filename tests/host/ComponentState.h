#pragma once

// A project's chunk handed to a plug-in's audio component the way a host hands it
// (IComponent::setState through a stream), and the chunk the component gives back.

#include "ChunkStream.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>

namespace hosttest
{
    // The audio component behind a plug-in loaded through JUCE's VST3 hosting.
    inline Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        plugin.getExtensions (visitor);
        return visitor.component;
    }

    inline Steinberg::tresult setComponentState (juce::AudioPluginInstance& plugin, const void* data, size_t size)
    {
        ChunkStream stream (data, size);
        auto* component = componentOf (plugin);
        return component != nullptr ? component->setState (&stream) : Steinberg::kNotImplemented;
    }

    inline juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
    {
        ChunkStream stream;
        if (auto* component = componentOf (plugin))
            component->getState (&stream);
        return { stream.bytes.data(), stream.bytes.size() };
    }
}
