/*
 * Loads a plug-in module once per path, then creates and initialises an audio component and its
 * edit controller and connects them both ways. An EditHandler gathers every value the controller
 * or the test sets, under a mutex. Each process call drains these values into a fresh input change
 * list at offset 0. It then copies the last value of each output queue back into the controller
 * and into the handler, so the value goes in again with the next call. A Plugin must be activated
 * before process or runFor. Its destructor stops processing and tears everything down in reverse
 * order.
 */
#pragma once

// A VST3 host without JUCE's hosting layer: the bundle's factory, its component and edit controller
// connected to each other, process calls with parameter-change queues, and state streams. It acts as
// a DAW that keeps its own copy of every value: what the plug-in reports (output parameter changes,
// performEdit) it writes back to the plug-in as input changes with the next process call.

#include "ChunkStream.h"

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vst3host
{
    using namespace Steinberg;

    // The objects below live on the test's stack or in its plug-in; reference counts are not needed.
#define HV_NO_REFCOUNT                                                                                        \
    uint32 PLUGIN_API addRef() override { return 1; }                                                        \
    uint32 PLUGIN_API release() override { return 1; }

    // Shared queryInterface for the classes below that implement one interface: it gives back the
    // object itself for that interface or for FUnknown.
    template <typename Interface>
    tresult answerQuery (Interface* self, const TUID iid, void** obj)
    {
        if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = self;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // Points are kept in the order they are added, with no sorting or merging of equal offsets.
    class ValueQueue final : public Vst::IParamValueQueue
    {
    public:
        explicit ValueQueue (Vst::ParamID idIn) : id (idIn) {}

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return answerQuery<Vst::IParamValueQueue> (this, iid, obj); }
        HV_NO_REFCOUNT

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

        // An index out of range returns kResultFalse and leaves offset and value untouched.
        tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
        {
            if (index < 0 || index >= (int32) points.size())
                return kResultFalse;
            offset = points[(size_t) index].first;
            value = points[(size_t) index].second;
            return kResultTrue;
        }

        // Always appends and reports the new point's position as its index.
        tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
        {
            index = (int32) points.size();
            points.emplace_back (offset, value);
            return kResultTrue;
        }

        Vst::ParamID id;
        std::vector<std::pair<int32, Vst::ParamValue>> points;
    };

    // Holds at most one queue per parameter ID.
    class ChangeList final : public Vst::IParameterChanges
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return answerQuery<Vst::IParameterChanges> (this, iid, obj); }
        HV_NO_REFCOUNT

        int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index].get() : nullptr;
        }

        // A repeated ID gets its existing queue, so a plug-in that reports one parameter twice in
        // a block adds points to a single queue. The search is linear over the queues.
        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
        {
            for (size_t i = 0; i < queues.size(); ++i)
                if (queues[i]->id == id)
                {
                    index = (int32) i;
                    return queues[i].get();
                }
            index = (int32) queues.size();
            queues.push_back (std::make_unique<ValueQueue> (id));
            return queues.back().get();
        }

        // Queues sit behind unique_ptr so the pointers handed to the plug-in stay valid when the
        // vector reallocates.
        std::vector<std::unique_ptr<ValueQueue>> queues;
    };

    // The host's side of the plug-in's edits: every value the plug-in reports goes back to it.
    class EditHandler final : public Vst::IComponentHandler
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return answerQuery<Vst::IComponentHandler> (this, iid, obj); }
        HV_NO_REFCOUNT

        tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
        tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
        tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

        // The edit is only stored; the processor gets it with the next process call. beginEdit and
        // endEdit change nothing.
        tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
        {
            queue (id, value);
            return kResultOk;
        }

        // A later value for the same ID replaces the earlier one, so only the latest per parameter
        // reaches the processor. The lock matters because values arrive from the controller, from
        // the test and from selectProgramFromAnotherThread's thread.
        void queue (Vst::ParamID id, Vst::ParamValue value)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            pending[id] = value;
        }

        // Empties pending in the same locked step that reads it, so a value queued during a
        // process call waits for the next call instead of being lost.
        std::map<Vst::ParamID, Vst::ParamValue> take()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return std::exchange (pending, {});
        }

    private:
        std::mutex mutex;
        std::map<Vst::ParamID, Vst::ParamValue> pending;
    };

    // Each module is opened once and stays open: other tests in the process may hold it too.
    inline IPluginFactory* factoryOf (const char* modulePath)
    {
        // Static, so a module stays loaded for the whole process and is never closed; it is keyed
        // by path.
        static std::map<std::string, std::unique_ptr<juce::DynamicLibrary>> modules;
        auto& module = modules[modulePath];
        if (module == nullptr)
        {
            module = std::make_unique<juce::DynamicLibrary>();
            if (! module->open (modulePath))
                throw std::runtime_error (std::string ("cannot open ") + modulePath);
            using ModuleEntry = bool (*) (void*);
            // ModuleEntry runs only when a module is first opened, with the library's native
            // handle, before any factory is requested.
            reinterpret_cast<ModuleEntry> (module->getFunction ("ModuleEntry")) (module->getNativeHandle());
        }
        using GetFactory = IPluginFactory* (*) ();
        // GetPluginFactory is asked again on every call; the Plugin constructor releases the
        // factory it gets.
        return reinterpret_cast<GetFactory> (module->getFunction ("GetPluginFactory")) ();
    }

    // The ID JUCE's VST3 wrapper gives a plug-in parameter.
    inline Vst::ParamID paramIdOf (const juce::String& pluginID)
    {
        return (Vst::ParamID) ((juce::uint32) pluginID.hashCode() & 0x7fffffffu);
    }

    class Plugin
    {
    public:
        explicit Plugin (const char* modulePath)
        {
            auto* factory = factoryOf (modulePath);
            PClassInfo info;
            // Every class in the audio effect category is instantiated into component, so with
            // several such classes the last one wins.
            for (int32 i = 0; i < factory->countClasses(); ++i)
                if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
            // Both objects are initialised with no host context.
            if (component == nullptr || component->initialize (nullptr) != kResultOk)
                throw std::runtime_error ("no audio component");

            TUID controllerId;
            // The controller class is the one the component names.
            component->getControllerClassId (controllerId);
            factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller);
            if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
                throw std::runtime_error ("no edit controller");
            // The factory is released only after both instances exist.
            factory->release();

            component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);
            component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
            controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
            // Connected in both directions so component and controller can message each other.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
            // Routes the controller's performEdit calls into the handler's queue.
            controller->setComponentHandler (&handler);

            // ids follows the controller's parameter order. A parameter flagged as program change
            // or bypass gives its ID to programParam or bypassParam; without one, the field stays
            // kNoParamId.
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo p {};
                controller->getParameterInfo (i, p);
                ids.push_back (p.id);
                if ((p.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                    programParam = p.id;
                if ((p.flags & Vst::ParameterInfo::kIsBypass) != 0)
                    bypassParam = p.id;
            }
        }

        // Processing is stopped and the component deactivated only if activate ran. Then the
        // objects are disconnected, the handler cleared and both terminated before any pointer is
        // released, including the ones obtained through queryInterface.
        ~Plugin()
        {
            if (active)
            {
                processor->setProcessing (false);
                component->setActive (false);
            }
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
            controller->setComponentHandler (nullptr);
            controller->terminate();
            component->terminate();
            componentPoint->release();
            controllerPoint->release();
            processor->release();
            controller->release();
            component->release();
        }

        Plugin (const Plugin&) = delete;
        Plugin& operator= (const Plugin&) = delete;

        // The order matters: bus arrangements and setup come before setActive, and setProcessing
        // comes last. A channel count of 1 asks for mono; any other count asks for stereo.
        void activate (double sampleRate, int blockSizeIn, int channelsIn = 2)
        {
            blockSize = blockSizeIn;
            channels = channelsIn;
            Vst::SpeakerArrangement arrangement = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
            processor->setBusArrangements (&arrangement, 1, &arrangement, 1);
            // Real-time, 32-bit float samples, blockSize as the largest block, and the given rate.
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
            processor->setupProcessing (setup);
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
            component->setActive (true);
            processor->setProcessing (true);
            active = true;
        }

        // One block in place; what the host queued goes in, what the plug-in reports is queued for the next.
        void process (std::vector<std::vector<float>>& audio, int start, int numSamples)
        {
            // Fresh lists on every call, so nothing from an earlier block is sent again.
            ChangeList in, out;
            for (const auto& [id, value] : handler.take())
            {
                int32 index = 0, point = 0;
                // One point per pending parameter, at sample offset 0, so the value applies from
                // the start of the block.
                in.addParameterData (id, index)->addPoint (0, value, point);
            }

            std::vector<float*> pointers;
            for (auto& channel : audio)
                pointers.push_back (channel.data() + start);
            Vst::AudioBusBuffers inBus {}, outBus {};
            // Input and output share the same channel pointers, so the plug-in works in place. The
            // channel count comes from audio.size(), not from the count given to activate.
            inBus.numChannels = outBus.numChannels = (int32) pointers.size();
            inBus.channelBuffers32 = outBus.channelBuffers32 = pointers.data();

            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = numSamples;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &inBus;
            data.outputs = &outBus;
            data.inputParameterChanges = &in;
            data.outputParameterChanges = &out;
            processor->process (data);

            // Only the last point of each reported queue counts, the value at the end of the
            // block. If a parameter is reported at 0.5 at offset 100 and at 0.75 at offset 400,
            // the controller gets 0.75 and the next block sends 0.75 at offset 0. Queues with no
            // points are skipped.
            for (auto& queue : out.queues)
                if (! queue->points.empty())
                {
                    controller->setParamNormalized (queue->id, queue->points.back().second);
                    handler.queue (queue->id, queue->points.back().second);
                }
        }

        // Blocks of silence with pauses between them, so the plug-in's message thread runs too.
        void runFor (int numBlocks)
        {
            // Uses the block size and channel count from activate, or 256 and 2 if activate never
            // ran. The buffer is zeroed once and processed in place, so each later block feeds in
            // the previous block's output.
            std::vector<std::vector<float>> audio ((size_t) channels, std::vector<float> ((size_t) blockSize, 0.0f));
            for (int i = 0; i < numBlocks; ++i)
            {
                process (audio, 0, blockSize);
                // The 20 ms pause gives the plug-in's message thread time to run between blocks.
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        }

        // As a host sets a value from its own controls.
        void setValue (Vst::ParamID id, double normalised)
        {
            // The controller sees the value at once; the processor sees it with the next process
            // call.
            controller->setParamNormalized (id, normalised);
            handler.queue (id, normalised);
        }

        // A program picked in the host's preset list, from a thread of the host's own.
        void selectProgramFromAnotherThread (int program, int numPrograms)
        {
            // A program index maps to program / (numPrograms - 1): program 2 of 5 gives 0.5, so
            // numPrograms must be at least 2. The thread is joined before returning, so the value
            // is queued when the call ends. It goes to programParam, which is kNoParamId when
            // there is no program parameter.
            std::thread ([&] { setValue (programParam, (double) program / (numPrograms - 1)); }).join();
        }

        // The component writes into an empty stream, and whatever it wrote is returned.
        std::vector<char> getState()
        {
            hosttest::ChunkStream stream;
            component->getState (&stream);
            return stream.bytes;
        }

        tresult setState (const std::vector<char>& state)
        {
            // Each side gets its own stream so both start reading at position 0, and the
            // controller reads the same bytes as the component. Only the component's result is
            // returned.
            hosttest::ChunkStream forComponent (state.data(), state.size()), forController (state.data(), state.size());
            const auto result = component->setState (&forComponent);
            controller->setComponentState (&forController);
            return result;
        }

        // Raw interface pointers that Plugin owns and releases in its destructor.
        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        Vst::IEditController* controller = nullptr;
        std::vector<Vst::ParamID> ids;
        Vst::ParamID programParam = Vst::kNoParamId, bypassParam = Vst::kNoParamId;

    private:
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        EditHandler handler;
        // Set by activate; it tells the destructor whether processing must be stopped first.
        bool active = false;
        // Set by activate and used by runFor.
        int blockSize = 256, channels = 2;
    };

#undef HV_NO_REFCOUNT
}
