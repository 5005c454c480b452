/*
 * JUCE's plug-in entry point, creating a SingleProcessor around a WistrelEngine.
 */
#include "engines/WistrelEngine.h"
#include "single/SingleProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SingleProcessor<WistrelEngine>();
}
