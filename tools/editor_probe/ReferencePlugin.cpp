// A pass-through plug-in whose editor, of the panels' size and limits, paints one colour and nothing
// else. Run through hv_editor_probe, it shows what an open editor costs before it draws anything: JUCE's
// own timers in the plug-in and in the host, on the machine at hand. Not a product: never installed.

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class ReferenceEditor final : public juce::AudioProcessorEditor
{
public:
    explicit ReferenceEditor (juce::AudioProcessor& processor) : juce::AudioProcessorEditor (processor)
    {
        setOpaque (true);
        setResizable (true, false);
        setResizeLimits (672, 354, 2688, 1414);
        setSize (1344, 707);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202428)); }
};

class ReferenceProcessor final : public juce::AudioProcessor
{
public:
    ReferenceProcessor()
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return "Reference Editor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new ReferenceEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ReferenceProcessor();
}
