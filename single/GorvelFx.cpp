/*
 * Plug-in entry point: the host gets a single-effect processor built around GorvelEngine.
 */
#include "engines/GorvelEngine.h"
#include "single/SingleProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SingleProcessor<GorvelEngine>();
}
