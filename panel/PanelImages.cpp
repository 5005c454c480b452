#include "panel/PanelImages.h"

#include <BinaryData.h>

juce::Image loadPanelImage (const char* resourceName)
{
    int size = 0;
    if (const char* data = BinaryData::getNamedResource (resourceName, size))
        return juce::ImageCache::getFromMemory (data, size);

    // Blank, so the control that asked draws nothing visible in its place.
    return juce::Image (juce::Image::ARGB, 4, 4, true);
}
