// The panel art generator's layout: what it paints into the backgrounds stays clear of the controls, of each
// other and of the plates' borders.

#include "tools/panel_art/ArtGenerator.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

TEST (PanelArt, CaptionsSitInsideTheirPlatesAndClearOfEverythingElse)
{
    ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI gui;

    for (const auto* layout : { &wistrelPanelLayout, &zelvikPanelLayout, &gorvelPanelLayout })
        EXPECT_EQ (findLayoutCollisions (*layout).joinIntoString ("\n"), "") << layout->effectId;
}
