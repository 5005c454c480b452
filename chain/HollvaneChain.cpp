/*
 * The plug-in entry point: each call creates a new ChainProcessor for the wrapper.
 */
#include "chain/ChainProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ChainProcessor();
}
