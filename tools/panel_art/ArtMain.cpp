// hv_artgen assets <dir>: writes the 96 embedded pictures.
// hv_artgen preview <dir>: writes one composed panel per effect, and reports overlapping captions.
#include "tools/panel_art/ArtGenerator.h"

#include <iostream>

namespace
{
bool writeImage (const juce::File& file, const juce::Image& image)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    if (file.hasFileExtension ("jpg"))
    {
        juce::JPEGImageFormat jpeg;
        // Three backgrounds together stay well under 3 MB at this quality.
        jpeg.setQuality (0.86f);
        return jpeg.writeImageToStream (image, out);
    }
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc != 3 || (juce::String (argv[1]) != "assets" && juce::String (argv[1]) != "preview"))
    {
        std::cerr << "usage: hv_artgen assets|preview <directory>\n";
        return 2;
    }

    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    dir.createDirectory();
    const auto art = drawAllPanelArt();

    if (juce::String (argv[1]) == "assets")
    {
        for (const auto& file : art)
            if (! writeImage (dir.getChildFile (file.fileName), file.image))
            {
                std::cerr << "cannot write " << file.fileName << "\n";
                return 1;
            }
        std::cout << art.size() << " pictures written to " << dir.getFullPathName() << "\n";
        return 0;
    }

    int collisions = 0;
    for (const auto* layout : { &wistrelPanelLayout, &zelvikPanelLayout, &gorvelPanelLayout })
    {
        const auto preview = drawPanelPreview (*layout, art);
        writeImage (dir.getChildFile (juce::String (layout->effectId) + "_preview.png"), preview);
        // Two 1:1 details, the upper left and the upper right, to judge the pictures at full size.
        writeImage (dir.getChildFile (juce::String (layout->effectId) + "_detail_left.png"), preview.getClippedImage ({ 60, 0, 1100, 960 }));
        writeImage (dir.getChildFile (juce::String (layout->effectId) + "_detail_right.png"), preview.getClippedImage ({ 1600, 0, 1088, 960 }));
        for (const auto& line : findLayoutCollisions (*layout))
        {
            std::cout << line << "\n";
            ++collisions;
        }
    }
    std::cout << collisions << " overlaps\n";
    return collisions == 0 ? 0 : 1;
}
