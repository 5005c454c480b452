// The bottle-resonance engine's parameter table and factory presets, in a file of their own so that a
// plug-in links only the tables of the engines it runs.

#include "engines/GorvelEngine.h"

using K = ParamKind;

// Returns the bottle engine's 28 parameter rows. Engines read values by a row's position, so its
// place in the list is part of its meaning: inserting or reordering a row shifts every index after
// it.
const ParamSpecTable& GorvelEngine::getParamSpecs()
{
    // Built once, on the first call, and kept for the rest of the program, so the returned
    // reference stays valid. Each row is ID, display name, minimum, maximum, default and kind, and
    // the order keeps the shared ParamRow positions: the switches "scream" and "pressurebtn" at 14
    // and 15, mix 20, spread 21, input 24, output 25, ceiling 26 and bypass 27. Each default lies
    // inside its own range. For example, "deepres" starts at 110 Hz within 30..1000 and "echotime"
    // at 90 ms within 10..400.
    static const ParamSpecTable table {
        { "blow",        "Blow Pressure",      0.0f,    1.0f,   0.5f, K::percent },
        { "airspeed",    "Air Speed",          0.0f,    1.0f,   0.5f, K::percent },
        { "neck",        "Neck Width",         0.0f,    1.0f,   0.4f, K::percent },
        { "deepres",     "Deep Resonance",    30.0f, 1000.0f, 110.0f, K::frequency },
        { "hollowbass",  "Hollow Bass",        0.0f,    1.0f,   0.3f, K::percent },
        { "whistle",     "Whistle",            0.0f,    1.0f,  0.15f, K::percent },
        { "pulserate",   "Pulse Rate",        0.02f,   15.0f,   0.4f, K::frequency },
        { "airflow",     "Air Flow",           0.0f,    1.0f,   0.3f, K::percent },
        { "swirl",       "Swirl",              0.0f,    1.0f,   0.2f, K::percent },
        { "turbulence",  "Turbulence",         0.0f,    1.0f,  0.15f, K::percent },
        { "gurgle",      "Gurgle",             0.0f,    1.0f,   0.1f, K::percent },
        { "subblow",     "Sub-Blow / Tiefe",   0.0f,    1.0f,   0.3f, K::percent },
        { "overdrive",   "Overdrive",          0.0f,    1.0f,   0.2f, K::percent },
        { "glassres",    "Glass Resonance",    0.0f,    1.0f,  0.15f, K::percent },
        { "scream",      "Scream",             0.0f,    1.0f,   0.0f, K::toggle },
        { "pressurebtn", "Pressure / Druck",   0.0f,    1.0f,   0.0f, K::toggle },
        { "cork",        "Cork / Stopper",     0.0f,    1.0f,   0.2f, K::percent },
        { "morphjuice",  "Morph Juice",        0.0f,    1.0f,   0.3f, K::percent },
        { "liquid",      "Liquid Depth",       0.0f,    1.0f,   0.3f, K::percent },
        { "hollowecho",  "Hollow Echo",        0.0f,    1.0f,   0.2f, K::percent },
        { "mix",         "Wet/Dry Mix",        0.0f,    1.0f,   0.8f, K::percent },
        { "spread",      "Stereo Spread",      0.0f,    1.0f,   0.3f, K::percent },
        { "echotime",    "Echo Time",         10.0f,  400.0f,  90.0f, K::time },
        { "echodamp",    "Echo Damp",          0.0f,    1.0f,   0.5f, K::percent },
        { "input",       "Input",            -24.0f,   24.0f,   0.0f, K::decibels },
        { "output",      "Output",           -36.0f,   12.0f,   0.0f, K::decibels },
        { "ceiling",     "Ceiling",          -24.0f,    0.0f,  -0.3f, K::decibels },
        { "bypass",      "Bypass",             0.0f,    1.0f,   0.0f, K::toggle },
    };
    // The table is const and never changes after it is built, so row indices taken from it stay
    // correct.
    return table;
}

// Index 0 is each engine's signature sound, index 1 "Init" (all defaults). Presets never name
// "bypass", "input" or "output", so loading one keeps the user's gain staging and bypass.

const FactoryPresetList& GorvelEngine::getFactoryPresets()
{
    // Values are in each parameter's own units, not 0..1. "deepres" 70 means 70 Hz within
    // 30..1000, "echotime" 220 means 220 ms within 10..400, and "ceiling" -6 is in decibels;
    // applyFactoryPreset normalises each one. A toggle is switched on with 1.0, as "Pressure
    // Blowout" does for "scream" and "pressurebtn". "Init" lists no pairs, so applying it leaves
    // every parameter but bypass at its default. IDs must match the table's spelling exactly,
    // because a lookup of an unknown ID finds nothing and the value is dropped without notice.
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
    // Built once like the table and returned by reference, so a preset's index and its strings
    // stay valid for the program's life.
    return presets;
}
