// One editor timer tick while audio plays (or at rest: audio has played and stopped, the needles have
// settled): the panel polls its engine's telemetry, then the display regions it repaints are painted
// the way JUCE's Linux window paints them (into an ARGB image, each region cleared first, one software
// renderer clipped to the regions).
// Needs an X server: the panel only polls while it is on screen.
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 7 build/bench/bench_editor_paint

#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"
#include "panel/GlowLine.h"
#include "single/SingleProcessor.h"

#include "EngineHarness.h"
#include "GuiTestSupport.h"

#include <benchmark/benchmark.h>


namespace
{
    constexpr int blockSize = 512;
    // About one 33 ms tick of audio at 48 kHz between two ticks.
    constexpr int blocksPerTick = 3;

    template <typename Engine, bool playing = true>
    void paintOneTick (benchmark::State& state)
    {
        SingleProcessor<Engine> processor;
        processor.setRateAndBufferSizeDetails (48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& panel = static_cast<SingleEditor<Engine>&> (*editor).panel;
        const auto& layout = *processor.layout;
        const int width = (int) state.range (0);
        editor->setSize (width, juce::roundToInt ((double) width * layout.designHeight / layout.designWidth));
        editor->addToDesktop (0);
        editor->setVisible (true);

        const auto noise = testNoise (blockSize * 16, 0.5f, 3);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Image windowImage (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        int position = 0;
        // The first paint at a size draws the layers kept for it; the ticks after it are what is measured.
        {
            juce::Graphics g (windowImage);
            editor->paintEntireComponent (g, true);
        }

        const auto playOneTick = [&]
        {
            for (int b = 0; b < blocksPerTick; ++b, position = (position + blockSize) % (int) noise.size())
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, noise.data() + position, blockSize);
                processor.processBlock (buffer, midi);
            }
        };

        if (! playing)
        {
            // A few seconds of audio, then ten seconds of ticks without it.
            for (int tick = 0; tick < 400; ++tick)
            {
                if (tick < 100)
                    playOneTick();
                panel.tick();
            }
        }

        for (auto _ : state)
        {
            if (playing)
            {
                state.PauseTiming();
                playOneTick();
                state.ResumeTiming();
            }

            panel.tick();
            auto regions = panel.regionsRepaintedByLastTick();
            const auto origin = regions.getBounds().getPosition();
            regions.offsetAll (-origin);
            for (const auto& r : regions)
                windowImage.clear (r);
            juce::LowLevelGraphicsSoftwareRenderer context (windowImage, -origin, regions);
            juce::Graphics g (context);
            editor->paintEntireComponent (g, true);
        }

        editor->removeFromDesktop();
    }

    // The snapshot screen's main line at a panel scale (0.5 or 1): a 110 Hz tone with noise, 1024
    // points across the screen, rebuilt and drawn as on every tick while audio plays.
    void glowLineOfSnapshot (benchmark::State& state)
    {
        const float s = (float) state.range (0) / 2688.0f;
        const int w = juce::roundToInt (659.0f * s), h = juce::roundToInt (287.0f * s);
        const float iw = 627.0f * s, ih = 263.0f * s;
        constexpr int count = 1024;
        const auto tone = testSine (count * 8, 110.0f, 48000.0f, 0.4f);
        const auto noise = testNoise (count * 8, 0.15f, 5);
        std::vector<float> ys (count);
        juce::Image image (juce::Image::RGB, w, h, true);
        GlowLine line;
        int offset = 0;

        for (auto _ : state)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto at = (size_t) (offset + i);
                ys[(size_t) i] = 0.5f * (float) h - ih * 0.42f * juce::jlimit (-1.2f, 1.2f, 1.6f * (tone[at] + noise[at]));
            }
            offset = (offset + 997) % (count * 7);
            line.setLine (ys.data(), count, 16.0f * s, iw / (float) (count - 1));
            juce::Graphics g (image);
            line.draw (g, image.getBounds(), juce::Colour (0xFFFF8A8A), 3.0f * s);
        }
    }
}

BENCHMARK (glowLineOfSnapshot)->Name ("GlowLineSnapshot")->Arg (1344)->Arg (2688)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintOneTick<WistrelEngine>)->Name ("WistrelTick")->Arg (1344)->Arg (2688)->Unit (benchmark::kMillisecond);
BENCHMARK (paintOneTick<ZelvikEngine>)->Name ("ZelvikTick")->Arg (1344)->Arg (2688)->Unit (benchmark::kMillisecond);
BENCHMARK (paintOneTick<GorvelEngine>)->Name ("GorvelTick")->Arg (1344)->Arg (2688)->Unit (benchmark::kMillisecond);
// At rest only the spirals move.
BENCHMARK (paintOneTick<GorvelEngine, false>)->Name ("GorvelRestTick")->Arg (1344)->Arg (2688)->Unit (benchmark::kMillisecond);

// JUCE runs for the whole program: the benchmark calls each function several times.
int main (int argc, char** argv)
{
    ignoreXErrors();
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
