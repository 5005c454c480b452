// What an open editor costs, and pictures of it, with the plug-in loaded from its built bundle
// through JUCE's VST3 hosting as a DAW loads it. Run by hand under an X server, for example
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 6 hv_editor_probe cpu "<bundle>.vst3" 1344
//
//   <bundle> is a .vst3 bundle or the module inside it.
//   cpu <bundle> [width]                      process CPU in % of one core: 5 s at rest (audio has
//                                             played and stopped, the needles have settled), then 5 s
//                                             while audio plays, the audio thread's own time subtracted;
//                                             and, for reference, 5 s before the editor opens
//   snapshot <bundle> <width> <playing.png> [<rest.png>]
//                                             the editor's window as the X server shows it, while audio
//                                             plays and, when asked, after it has stopped

#include "hosting/EditorWindow.h"
#include "hosting/TestSignals.h"
#include "hosting/VstHosting.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    // One second: the 110 Hz tone fits it a whole number of times, so the loop has no seam.
    constexpr int loopLength = 48000;
    constexpr int measureMilliseconds = 5000;

    double cpuSeconds (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    std::vector<float> testSignal (std::uint32_t seed)
    {
        auto signal = testSine (loopLength, 110.0f, (float) sampleRate, 0.4f);
        const auto noise = testNoise (loopLength, 0.15f, seed);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] += noise[i];
        return signal;
    }

    // A host's audio thread at real-time pace: one block every 512 / 48000 s, a tone with noise.
    class RealTimeAudio
    {
    public:
        explicit RealTimeAudio (juce::AudioPluginInstance& pluginToRun)
            : plugin (pluginToRun), left (testSignal (1)), right (testSignal (2)), thread ([this] { run(); })
        {
        }

        ~RealTimeAudio()
        {
            stop.store (true);
            thread.join();
        }

        // The audio thread's CPU time after its latest block.
        double threadSeconds() const { return threadCpu.load(); }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                std::chrono::duration<double> (blockSize / sampleRate));
            auto deadline = std::chrono::steady_clock::now();

            for (int position = 0; ! stop.load(); position = (position + blockSize) % loopLength)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    buffer.setSample (0, i, left[(size_t) ((position + i) % loopLength)]);
                    buffer.setSample (1, i, right[(size_t) ((position + i) % loopLength)]);
                }
                hosttest::runBlock (plugin, buffer);
                threadCpu.store (cpuSeconds (CLOCK_THREAD_CPUTIME_ID));

                deadline += period;
                std::this_thread::sleep_until (deadline);
            }
        }

        juce::AudioPluginInstance& plugin;
        const std::vector<float> left, right;
        std::atomic<bool> stop { false };
        std::atomic<double> threadCpu { 0.0 };
        std::thread thread;
    };

    // The probe's steps run on a thread of their own, while the main thread runs JUCE's message loop as a
    // host runs it, asleep until an event comes (runDispatchLoopUntil would wake every millisecond to look,
    // which would be counted as the editor's cost). Whatever touches the editor goes through here.
    template <typename Function>
    void onMessageThread (Function&& function)
    {
        std::promise<void> done;
        juce::MessageManager::callAsync ([&]
        {
            function();
            done.set_value();
        });
        done.get_future().wait();
    }

    void waitFor (int milliseconds)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    }

    struct Reading
    {
        double process = 0.0, audio = 0.0;   // % of one core
    };

    // The whole process over the measuring time: the message loop, the plug-in's own threads and the audio.
    Reading measure (const RealTimeAudio* audio)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const double processStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        const double audioStart = audio != nullptr ? audio->threadSeconds() : 0.0;

        waitFor (measureMilliseconds);

        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        Reading r;
        r.process = 100.0 * (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processStart) / wall;
        r.audio = audio != nullptr ? 100.0 * (audio->threadSeconds() - audioStart) / wall : 0.0;
        return r;
    }

    // Opens the editor at the width (0: its default) and hands it on with its size; 1 when the plug-in has none.
    template <typename Action>
    int withEditor (juce::AudioPluginInstance& plugin, int width, Action&& action)
    {
        std::unique_ptr<OpenEditor> open;
        juce::Rectangle<int> bounds;
        onMessageThread ([&]
        {
            open = std::make_unique<OpenEditor> (plugin);
            if (open->editor == nullptr)
                return;

            const auto& e = *open->editor;
            if (width > 0 && width != e.getWidth())
                open->resizeTo (width, juce::roundToInt ((double) width * e.getHeight() / e.getWidth()));
            bounds = e.getLocalBounds();
        });

        const bool hasEditor = ! bounds.isEmpty();
        if (hasEditor)
            action (*open, bounds);

        onMessageThread ([&] { open.reset(); });
        return hasEditor ? 0 : 1;
    }

    int measureCpu (juce::AudioPluginInstance& plugin, int width)
    {
        // The floor: the host and the loaded plug-in with no editor open.
        waitFor (1000);
        const auto closed = measure (nullptr);

        return withEditor (plugin, width, [&] (OpenEditor&, juce::Rectangle<int> bounds)
        {
            {
                // The displays hold the picture of the last audio, as after a stopped transport.
                RealTimeAudio audio (plugin);
                waitFor (2000);
            }
            waitFor (3000);
            const auto rest = measure (nullptr);

            Reading playing;
            {
                RealTimeAudio audio (plugin);
                waitFor (1000);
                playing = measure (&audio);
            }

            std::printf ("%s at %d x %d: at rest %.1f %% of one core; while playing %.1f %% (process %.1f %%, audio thread %.1f %%); "
                         "editor closed %.1f %%\n",
                         plugin.getName().toRawUTF8(), bounds.getWidth(), bounds.getHeight(), rest.process,
                         playing.process - playing.audio, playing.process, playing.audio, closed.process);
        });
    }

    int takeSnapshots (juce::AudioPluginInstance& plugin, int width, const juce::File& playingFile, const juce::File& restFile)
    {
        const auto snapshot = [] (OpenEditor& open, const juce::File& file)
        {
            onMessageThread ([&] { writePng (open.grab(), file); });
        };

        return withEditor (plugin, width, [&] (OpenEditor& open, juce::Rectangle<int>)
        {
            {
                RealTimeAudio audio (plugin);
                waitFor (3000);
                snapshot (open, playingFile);
            }

            if (restFile != juce::File())
            {
                waitFor (3000);
                snapshot (open, restFile);
            }
        });
    }

    int usage()
    {
        std::fprintf (stderr, "usage: hv_editor_probe cpu <bundle> [width]\n"
                              "       hv_editor_probe snapshot <bundle> <width> <playing.png> [<rest.png>]\n");
        return 2;
    }
}

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const bool cpu = args[0] == "cpu" && args.size() >= 2;
    const bool snapshot = args[0] == "snapshot" && args.size() >= 4;
    if (! cpu && ! snapshot)
        return usage();

    hosttest::prepareXlibForHosting();
    juce::ScopedJuceInitialiser_GUI juce;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A bundle, or the module inside it (what CMake calls the plug-in's target file).
    const auto named = cwd.getChildFile (args[1]);
    const auto bundle = named.existsAsFile() ? hosttest::bundleOfModule (named.getFullPathName().toRawUTF8()) : named.getFullPathName();
    auto plugin = hosttest::instantiateBundle (bundle, sampleRate, blockSize);
    if (! hosttest::prepare (*plugin, sampleRate, blockSize))
        return 1;

    const int width = args[2].getIntValue();
    int result = 1;
    std::thread steps ([&]
    {
        result = cpu ? measureCpu (*plugin, width)
                     : takeSnapshots (*plugin, width, cwd.getChildFile (args[3]),
                                      args.size() > 4 ? cwd.getChildFile (args[4]) : juce::File());
        onMessageThread ([&] { plugin.reset(); });
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    // A stopped loop cannot run again (JUCE then refuses new messages), so this one runs to the end.
    juce::MessageManager::getInstance()->runDispatchLoop();
    steps.join();
    return result;
}
