#pragma once

#include "engines/EngineBase.h"
#include "panel/AboutOverlay.h"
#include "panel/BottleSlider.h"
#include "panel/EditorSupport.h"
#include "panel/FrameTicker.h"
#include "panel/GlowLine.h"
#include "panel/ImageFader.h"
#include "panel/LivingKnob.h"
#include "panel/OskaraLookAndFeel.h"
#include "panel/OverlayToggle.h"
#include "panel/PanelLayout.h"
#include "panel/PresetHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One effect's editor panel, built entirely from its layout record: controls attached to the
// parameter state, a preset box on a PresetHost, and the engine's telemetry shown every 33 ms.
class ProductPanel : public juce::Component
{
public:
    using AboutOverlay = ::AboutOverlay;
    using TitleHotspot = ::TitleHotspot;

    // layout, telemetry, the parameter state and the preset host must outlive the panel.
    ProductPanel (const PanelLayout& layout, juce::AudioProcessorValueTreeState& parameters,
                  const juce::String& idPrefix, const EngineTelemetry* telemetry, PresetHost* presetHost,
                  std::function<void()> onPanic, const juce::String& title);
    ~ProductPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // One display frame, every 33 ms while the panel is shown in a window: follows the telemetry and
    // the preset host, and repaints the displays whose picture changed.
    void tick();
    bool isTicking() const { return ticker.isRunning(); }

    // JUCE's tooltip window polls the pointer on two timers, each poll a round trip to the X server,
    // so the panel keeps one only while the pointer is over its window's content and has moved or
    // clicked in the last moments, or a tip is showing or due under the resting pointer.
    bool hasTooltipWindow() const { return tooltipWindow != nullptr; }
    static constexpr juce::uint32 tooltipIdleMs = 1500;

    // Refills the box from the preset host and selects its current preset, without notification.
    void refreshPresetBox();

    // A design-unit rectangle at the panel's current scale, relative to the design's top left corner.
    juce::Rectangle<float> scaleRect (juce::Rectangle<int> designRect) const;

    static float smoothTowards (float value, float target, float up, float down);

    // Needle angle in radians, clockwise from straight up: -20 dB and below 50 degrees left, +3 dB and above 48 right.
    static float needleAngle (float level);

    // Lit segments (of 22) of an LED ladder showing this level.
    static int litLadderSegments (float level);

    // What the last tick repainted, in panel coordinates: only the displays whose picture changed.
    const juce::RectangleList<int>& regionsRepaintedByLastTick() const { return repaintedByLastTick; }

private:
    friend struct ProductPanelTestAccess;

    // Visible, and so are its parents up to a window on the desktop.
    bool isOnScreen() const;
    bool pointerIsOverEditor() const;
    bool tipIsComing() const;
    void pointerActed (const juce::MouseEvent&);
    void updateTooltipWindow();
    // The design's scale and placement at the current size (centred, margins around it when off-ratio).
    DesignFit fit() const;
    float scale() const;
    // A design-unit rectangle in panel coordinates, rounded: where a child goes.
    juce::Rectangle<int> scaledBounds (juce::Rectangle<int> designRect) const;
    void showPreset (int index);

    void onPanicClick();
    void onPresetBoxChange();
    void onInfoClick();

    // What the meters and LEDs show, as drawn: a tick repaints a display only when this changes.
    struct MeterPicture
    {
        float needleAngles[3];
        int litSegments[2];
        bool signalLed, clipLed;
    };
    MeterPicture meterPicture() const;

    // One tick's reading of the telemetry: meters, LEDs, the spirals' turn and the screens' copies.
    struct ScreensChanged
    {
        bool traces = false, snapshot = false;
    };
    ScreensChanged followTelemetry();

    // Each returns whether the copy differs from the previous one.
    bool takeSnapshot();
    bool takeTraces();
    void repaintChangedDisplays (bool tracesChanged, bool snapshotChanged);
    void repaintDisplay (juce::Rectangle<int> region);
    juce::Rectangle<int> displayRegion (juce::Rectangle<int> designRect) const;
    juce::Rectangle<int> needleRegion (const NeedleEntry& needle) const;
    juce::Rectangle<int> spiralRegion (int k) const;

    void renderStaticLayer (juce::Rectangle<int> content);
    void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base) const;
    void drawTraces (juce::Graphics& g);
    void drawScopeSnapshot (juce::Graphics& g);
    void drawLadderPlate (juce::Graphics& g) const;
    void drawLedLadders (juce::Graphics& g) const;
    void drawNeedle (juce::Graphics& g, const NeedleEntry& needle) const;
    void drawStatusLeds (juce::Graphics& g) const;
    void drawLed (juce::Graphics& g, juce::Rectangle<int> designRect, juce::Colour colour, bool lit) const;

    // A torn or damaged telemetry value must not put NaN or infinity into a path.
    static float finiteOrZero (float v) { return std::isfinite (v) ? v : 0.0f; }

    // The slots of `colours`: the palette's first seven entries.
    enum ColourSlot { snapshotScreenSlot, gridSlot, traceASlot, traceBSlot, snapshotLineSlot, snapshotEchoSlot, accentSlot };

    const PanelLayout* layout;
    const EngineTelemetry* telemetry;
    PresetHost* presetHost;
    std::function<void()> onPanic;
    juce::String title;
    OskaraLookAndFeel lookAndFeel;
    juce::Image background;
    juce::Colour colours[7];
    juce::Colour traceScreenColour;
    std::vector<std::unique_ptr<LivingKnob>> knobs;
    std::vector<std::unique_ptr<BottleSlider>> bottles;
    std::vector<std::unique_ptr<OverlayToggle>> toggles;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::unique_ptr<ImageFader> outputFader;
    std::unique_ptr<ImageFader> ceilingFader;
    std::unique_ptr<OverlayToggle> bypassToggle;
    PanicButton panicButton;
    juce::ComboBox presetBox;
    std::unique_ptr<TitleHotspot> infoHotspot;
    std::unique_ptr<AboutOverlay> aboutOverlay;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    // Told when the pointer moves or clicks in any part of the editor the panel is in (the chain's
    // header too, whose tooltips the shown panel's window displays).
    struct PointerWatch : juce::MouseListener
    {
        explicit PointerWatch (ProductPanel& p) : panel (p) {}
        void mouseEnter (const juce::MouseEvent& e) override { panel.pointerActed (e); }
        void mouseMove (const juce::MouseEvent& e) override { panel.pointerActed (e); }
        void mouseDown (const juce::MouseEvent& e) override { panel.pointerActed (e); }
        void mouseUp (const juce::MouseEvent& e) override { panel.pointerActed (e); }
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { panel.pointerActed (e); }
        ProductPanel& panel;
    };
    PointerWatch pointerWatch { *this };
    juce::uint32 lastPointerActionMs = 0;
    juce::Point<int> lastPointerAt;
    juce::Component::SafePointer<juce::Component> watchedEditor;
    FrameTicker ticker { *this, 100.0 / 3.0, [this] { tick(); } };
    float needleLevels[3] {};
    float ladderLevels[2] {};
    float spiralPhase = 0.0f;
    bool signalLed = false;
    bool clipLed = false;
    // The telemetry's held block the last tick read up to.
    std::uint32_t heldSequenceSeen = 0;
    std::vector<float> snapshot;
    // The traces as of the last tick, oldest first, damaged values as 0.
    std::vector<float> traces[2];
    juce::RectangleList<int> repaintedByLastTick;
    // The meters as the displays were last asked to show them.
    MeterPicture shownMeters { { needleAngle (0.0f), needleAngle (0.0f), needleAngle (0.0f) }, { 0, 0 }, false, false };

    // Drawn once per size: the background scaled to it, the empty screens and the ladder plate.
    juce::Image staticLayer;
    // Each screen's two lines in one picture, rebuilt only when their values or the size changed.
    GlowLine traceLines, snapshotLines;
    juce::Path traceFill;
    // One spiral's stroke outline, unturned and centred on the origin.
    juce::Path spiralOutline;
    bool tracesStale = true, snapshotStale = true;
    // The preset index the box was last brought to; a tick acts only when the host's index moves
    // away from it, so a pick whose change message JUCE has not delivered yet is left standing.
    int shownPreset = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductPanel)
};
