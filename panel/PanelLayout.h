#pragma once

#include "panel/OskaraLookAndFeel.h"

#include <cstdint>

// How a knob picture moves with its value.
enum class KnobMotion : std::int32_t
{
    none = 0,
    grow = 1,
    squash = 2
};

struct KnobEntry
{
    const char* paramId;
    const char* image;
    float x, y;     // centre
    float size;     // the component is a square of side 3 x size
    KnobMotion motion;
};

struct BottleEntry
{
    const char* paramId;
    const char* fullImage;
    const char* emptyImage;
    std::int32_t x, y, w, h;
    float levelTopY;     // liquid surface at the maximum, panel design units
    float levelBottomY;  // liquid surface at the minimum, panel design units
    juce::Colour colour;
};

struct ToggleEntry
{
    const char* paramId;
    std::int32_t x, y, w, h;
    std::int32_t type;      // 1: picture with glow; anything else: glow only
    const char* onImage;    // null for glow-only toggles
};

struct NeedleEntry
{
    float pivotX, pivotY;
    float tipX, tipY;       // only the distance from the pivot is used
    std::int32_t source;    // 0 input, 1 output, 2 third level
};

// What an effect's displays show beyond those every panel has.
struct DisplayTraits
{
    float thirdLevelScale;  // the third needle follows the engine's third level times this
    bool traceBFilled;      // the area under trace B filled in trace A's colour
    bool spirals;           // four spirals on the traces screen, turning one way and the other
};

// One effect panel's design in units of a 2688 x 1414 design space.
struct PanelLayout
{
    const char* effectId;
    const char* backgroundImage;
    std::int32_t designWidth;
    std::int32_t designHeight;
    const KnobEntry* knobs;
    std::int32_t knobCount;
    const BottleEntry* bottles;
    std::int32_t bottleCount;
    const ToggleEntry* toggles;
    std::int32_t toggleCount;
    const NeedleEntry* needles;
    std::int32_t needleCount;
    juce::Rectangle<int> scopeRect;
    juce::Rectangle<int> snapshotRect;
    juce::Rectangle<int> ladderRect;   // width 0: no LED ladders
    juce::Rectangle<int> presetBoxRect;
    juce::Rectangle<int> bypassRect;
    juce::Rectangle<int> outputFaderRect;
    juce::Rectangle<int> ceilingFaderRect;
    juce::Rectangle<int> panicRect;
    juce::Rectangle<int> signalLedRect;
    juce::Rectangle<int> clipLedRect;
    juce::Rectangle<int> infoRect;
    const char* outputThumbImage;
    const char* ceilingThumbImage;
    DisplayTraits displays;
    PanelColours colours;
};

extern const PanelLayout wistrelPanelLayout;
extern const PanelLayout zelvikPanelLayout;
extern const PanelLayout gorvelPanelLayout;
