#pragma once

#include "panel/ProductPanel.h"
#include "single/SingleProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The panel's Panic callback in a single plug-in: asks the engine to reset at its next processed block.
template <typename Engine>
struct enginePanicHandler
{
    SingleProcessor<Engine>* processor;

    void operator()() const { processor->engine.resetRequested.exchange (true); }
};

// The single plug-in's window: one product panel covering it, resizable at the design's aspect ratio
// between a quarter and the full design size.
template <typename Engine>
class SingleEditor : public juce::AudioProcessorEditor
{
public:
    explicit SingleEditor (SingleProcessor<Engine>& processor)
        : juce::AudioProcessorEditor (processor),
          panel (*processor.layout, processor.parameters, {}, &processor.engine.telemetry, &processor,
                 enginePanicHandler<Engine> { &processor }, SingleTraits<Engine>::title)
    {
        addAndMakeVisible (panel);

        const int w = processor.layout->designWidth;
        const int h = processor.layout->designHeight;
        setResizable (true, true);
        setResizeLimits (w / 4, h / 4, w, h);
        getConstrainer()->setFixedAspectRatio ((double) w / (double) h);
        setSize (w / 2, h / 2);
    }

    ~SingleEditor() override = default;

    void resized() override { panel.setBounds (0, 0, getWidth(), getHeight()); }

    ProductPanel panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleEditor)
};
