#include "engines/FactoryPresets.h"

#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

// Index 0 is each engine's signature sound, index 1 "Init" (all defaults). Presets never name
// "bypass", "input" or "output", so loading one keeps the user's gain staging and bypass.

const FactoryPresetList& WistrelEngine::getFactoryPresets()
{
    static const FactoryPresetList presets {
        { "Squealing Skin", { { "cutoff1", 900.0f }, { "cutoff2", 2800.0f }, { "resonance", 0.72f }, { "squeak", 0.65f },
                              { "feedback", 0.3f }, { "speed", 1.4f }, { "depth", 0.7f }, { "sweep", 0.55f },
                              { "drive", 0.35f }, { "mix", 0.8f }, { "fbtime", 4.0f } } },
        { "Init", {} },
        { "Gentle Caress", { { "cutoff1", 2400.0f }, { "resonance", 0.25f }, { "speed", 0.15f }, { "depth", 0.6f },
                             { "sweep", 0.4f }, { "squeak", 0.0f }, { "feedback", 0.1f }, { "drive", 0.05f },
                             { "warp", 0.35f }, { "mix", 0.6f } } },
        { "Areola Sweep", { { "cutoff1", 400.0f }, { "cutoff2", 1800.0f }, { "resonance", 0.8f }, { "speed", 0.35f },
                            { "depth", 1.0f }, { "sweep", 0.85f }, { "shape", 1.0f }, { "bandpass", 0.5f },
                            { "mix", 1.0f } } },
        { "Feedback Howl", { { "feedback", 0.88f }, { "fbtime", 12.0f }, { "damp", 0.3f }, { "resonance", 0.6f },
                             { "squeak", 0.3f }, { "speed", 0.08f }, { "depth", 0.5f }, { "sweep", 0.3f },
                             { "mix", 0.75f }, { "ceiling", -6.0f } } },
        { "Pierced Squelch", { { "feedback", 0.0f }, { "squelch", 0.9f }, { "cutoff1", 300.0f }, { "resonance", 0.78f },
                               { "drive", 0.5f }, { "twist", 0.4f }, { "depth", 0.2f }, { "mix", 1.0f } } },
        { "Goosebumps", { { "pinch", 0.55f }, { "morph", 0.4f }, { "jitter", 0.8f }, { "shape", 4.0f },
                          { "speed", 6.0f }, { "depth", 0.6f }, { "sweep", 0.6f }, { "mix", 0.85f } } },
        { "Mutant Milk", { { "mutation", 0.6f }, { "warp", 0.6f }, { "twist", 0.3f }, { "speed", 2.5f },
                           { "shape", 2.0f }, { "depth", 0.5f }, { "spread", 0.5f }, { "mix", 0.9f } } },
        { "Scream Machine", { { "scream", 1.0f }, { "respeak", 1.0f }, { "squeak", 0.8f }, { "feedback", 0.7f },
                              { "fbtime", 2.0f }, { "drive", 0.6f }, { "speed", 3.0f }, { "depth", 0.8f },
                              { "sweep", 0.7f }, { "mix", 0.85f }, { "ceiling", -6.0f } } },
        { "Twisted Tease", { { "feedback", 0.0f }, { "twist", 0.75f }, { "morph", 0.7f }, { "cutoff1", 1600.0f },
                             { "bandpass", 0.8f }, { "speed", 0.9f }, { "shape", 3.0f }, { "depth", 0.4f },
                             { "mix", 0.7f } } },
    };
    return presets;
}

const FactoryPresetList& ZelvikEngine::getFactoryPresets()
{
    static const FactoryPresetList presets {
        { "Deep Plum Squash", { { "squash", 0.6f }, { "cutoff", 1800.0f }, { "resonance", 0.45f }, { "subdeep", 0.45f },
                                { "subbass", 0.4f }, { "zelvik", 0.45f }, { "punch", 0.4f }, { "pressure", 0.4f },
                                { "speed", 0.8f } } },
        { "Init", {} },
        { "Mesk Fiction", { { "meskdrive", 0.7f }, { "juice", 0.4f }, { "cutoff", 3500.0f }, { "resonance", 0.6f },
                            { "squelch", 0.6f }, { "zelvik", 0.3f }, { "mix", 0.8f } } },
        { "Jam Session", { { "squash", 0.5f }, { "pressure", 0.8f }, { "speed", 2.0f }, { "pulse", 0.8f },
                           { "depth", 0.6f }, { "cutoff", 1200.0f }, { "resonance", 0.5f } } },
        { "Brutal Crush", { { "zelvik", 0.95f }, { "squash", 0.9f }, { "clip", 0.6f }, { "meskdrive", 0.6f },
                            { "scream", 1.0f }, { "punch", 0.6f }, { "ceiling", -3.0f } } },
        { "Damson Dub", { { "cutoff", 600.0f }, { "resonance", 0.7f }, { "subdeep", 0.7f }, { "subbass", 0.7f },
                          { "speed", 0.25f }, { "depth", 0.7f }, { "squeeze", 0.5f }, { "squash", 0.5f } } },
        { "Prune Pump", { { "pressure", 1.0f }, { "squash", 0.75f }, { "speed", 4.0f }, { "pulse", 1.0f },
                          { "release", 40.0f }, { "punch", 0.7f } } },
        { "Overripe", { { "morph", 0.6f }, { "juice", 0.5f }, { "squeeze", 0.7f }, { "bandpass", 0.5f },
                        { "speed", 1.2f }, { "depth", 0.8f }, { "spread", 0.6f }, { "mix", 0.85f } } },
    };
    return presets;
}

const FactoryPresetList& GorvelEngine::getFactoryPresets()
{
    static const FactoryPresetList presets {
        { "Empty Jug Howl", { { "deepres", 70.0f }, { "neck", 0.15f }, { "blow", 0.7f }, { "hollowbass", 0.5f },
                              { "subblow", 0.5f }, { "liquid", 0.05f }, { "hollowecho", 0.35f }, { "swirl", 0.3f },
                              { "mix", 0.85f } } },
        { "Init", {} },
        { "Ghost Flute", { { "deepres", 330.0f }, { "neck", 0.1f }, { "blow", 0.9f }, { "airspeed", 0.7f },
                           { "whistle", 0.4f }, { "swirl", 0.4f }, { "pulserate", 4.5f }, { "cork", 0.1f },
                           { "mix", 0.9f } } },
        { "Gurgle Gargle", { { "gurgle", 0.9f }, { "turbulence", 0.6f }, { "liquid", 0.7f }, { "deepres", 140.0f },
                             { "blow", 0.5f }, { "morphjuice", 0.6f } } },
        { "Deep Demijohn", { { "deepres", 45.0f }, { "subblow", 0.8f }, { "hollowbass", 0.7f }, { "neck", 0.25f },
                             { "cork", 0.5f }, { "overdrive", 0.35f }, { "mix", 0.9f } } },
        { "Whistle Wind", { { "whistle", 0.85f }, { "airspeed", 0.9f }, { "blow", 0.8f }, { "turbulence", 0.5f },
                            { "airflow", 0.6f }, { "pulserate", 0.15f } } },
        { "Message in a Bottle", { { "hollowecho", 0.7f }, { "echotime", 220.0f }, { "echodamp", 0.7f },
                                   { "glassres", 0.4f }, { "liquid", 0.5f }, { "deepres", 180.0f },
                                   { "mix", 0.7f } } },
        { "Corked Hollow", { { "cork", 0.85f }, { "deepres", 90.0f }, { "morphjuice", 0.9f }, { "hollowbass", 0.6f },
                             { "overdrive", 0.4f } } },
        { "Pressure Blowout", { { "pressurebtn", 1.0f }, { "scream", 1.0f }, { "blow", 0.8f }, { "deepres", 160.0f },
                                { "overdrive", 0.5f }, { "ceiling", -6.0f }, { "mix", 0.8f } } },
    };
    return presets;
}

const FactoryPresetList& getSlotFactoryPresets (int slot)
{
    switch (slot)
    {
        case 0:  return WistrelEngine::getFactoryPresets();
        case 1:  return ZelvikEngine::getFactoryPresets();
        default: return GorvelEngine::getFactoryPresets();
    }
}
