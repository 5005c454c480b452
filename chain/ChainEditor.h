#pragma once

#include "chain/ChainHeader.h"
#include "chain/ChainProcessor.h"
#include "chain/SlotPresets.h"
#include "panel/FrameTicker.h"
#include "panel/OskaraLookAndFeel.h"
#include "panel/ProductPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The chain's window: the header with its stage tabs, order box and program box above three stage
// panels, of which only the selected one is shown. Resizable at a fixed aspect ratio.
class ChainEditor : public juce::AudioProcessorEditor
{
public:
    explicit ChainEditor (ChainProcessor& owner);
    ~ChainEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows the panel of one stage and hides the others.
    void selectStage (int index);

    // Follows the processor's current program without loading it; every 100 ms while the editor
    // is in a window.
    void tick();
    bool isTicking() const { return ticker.isRunning(); }

    ChainProcessor& processor;
    std::array<SlotPresets, numChainSlots> slotPresets;
    ChainHeader header;
    std::array<std::unique_ptr<ProductPanel>, numChainSlots> panels;
    std::array<std::unique_ptr<ChainHeader::StageTab>, numChainSlots> tabs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numChainSlots> bypassAttachments;
    juce::ComboBox orderBox;
    juce::ComboBox programBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> orderAttachment;
    std::unique_ptr<OskaraLookAndFeel> lookAndFeel;

private:
    void onChainProgramChange();
    void showProgram (int index);

    // The program index the box was last brought to; a tick acts only when the processor's index
    // moves away from it, so a pick whose change message is still on its way is left standing.
    int shownProgram = -1;
    FrameTicker ticker { *this, 100.0, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainEditor)
};
