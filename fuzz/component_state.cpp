// A built bundle's audio component restores arbitrary bytes as a host hands it a project's chunk
// (IComponent::setState, through JUCE's VST3 wrapper and its framing), then runs blocks of noise
// through JUCE's VST3 hosting; every output sample must be finite, and the chunk it then saves must
// restore unchanged. HV_FUZZ_MODULE names the bundle's shared library.

#include "StateFuzzer.h"

#include "tests/host/ComponentState.h"
#include "hosting/VstHosting.h"

namespace
{
    struct ComponentFixture
    {
        ComponentFixture()
        {
            plugin->prepareToPlay (48000.0, statefuzz::blockSize);
            const auto first = hosttest::componentState (*plugin);
            hosttest::setComponentState (*plugin, first.getData(), first.getSize());
        }

        juce::MemoryBlock saveAndRestore()
        {
            const auto saved = hosttest::componentState (*plugin);
            hosttest::setComponentState (*plugin, saved.getData(), saved.getSize());
            return saved;
        }

        void run (const std::uint8_t* data, size_t size)
        {
            hosttest::setComponentState (*plugin, data, size);

            std::uint32_t seed = 1;
            juce::AudioBuffer<float> stereo (2, statefuzz::blockSize);
            statefuzz::runBlock (*plugin, stereo, seed);
            statefuzz::runBlock (*plugin, stereo, seed);

            const auto restored = saveAndRestore();
            const auto again = hosttest::componentState (*plugin);
            const bool same = statefuzz::sameState (restored, again);
            if (! same)
                std::fprintf (stderr, "saved:\n%s\nrestored and saved again:\n%s\n",
                              statefuzz::xmlText (restored).toRawUTF8(), statefuzz::xmlText (again).toRawUTF8());
            statefuzz::check (same, "a restored chunk saves and restores unchanged");

            // What the bundle's JUCE posted to the host's message thread.
            if (++runs % 64 == 0)
                hosttest::pumpMessages (1);
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin
            = hosttest::instantiateBundle (hosttest::bundleOfModule (HV_FUZZ_MODULE), 48000.0, statefuzz::blockSize);
        int runs = 0;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    statefuzz::startJuce();
    static auto* fixture = new ComponentFixture();
    fixture->run (data, size);
    return 0;
}
