// The squash engine's parameter table and factory presets, in a file of their own so that a
// plug-in links only the tables of the engines it runs.

#include "engines/ZelvikEngine.h"

using K = ParamKind;

// Builds the 28-row table once, on first call, as a function-local static, and hands back a
// reference that stays valid for the rest of the program; the presets below name parameters by the
// first string of a row.
const ParamSpecTable& ZelvikEngine::getParamSpecs()
{
    // Each row gives an id, a display name, a lowest and highest value, a default inside that
    // range and the kind of value. The values are plain, not normalised: cutoff defaults to 2500
    // Hz between 20 and 20000, and ceiling to -0.3 dB between -24 and 0. The three toggles span
    // 0..1, and only the limiter is on by default.
    static const ParamSpecTable table {
        { "squash",    "Squash",               0.0f,     1.0f,    0.4f, K::percent },
        { "cutoff",    "Cutoff",              20.0f, 20000.0f, 2500.0f, K::frequency },
        { "resonance", "Resonance",            0.0f,     1.0f,    0.3f, K::percent },
        { "meskdrive", "Mesk Drive",           0.0f,     1.0f,    0.3f, K::percent },
        { "subdeep",   "Sub Deep",             0.0f,     1.0f,   0.25f, K::percent },
        { "bandpass",  "Bandpass",             0.0f,     1.0f,    0.0f, K::filterMode },
        { "speed",     "Speed",               0.02f,    20.0f,    0.5f, K::frequency },
        { "depth",     "Depth",                0.0f,     1.0f,    0.4f, K::percent },
        { "pressure",  "Pressure",             0.0f,     1.0f,    0.3f, K::percent },
        { "squeeze",   "Squeeze",              0.0f,     1.0f,    0.2f, K::percent },
        { "pulse",     "Pulse",                0.0f,     1.0f,    0.0f, K::pulse },
        { "zelvik",    "Zelvik",               0.0f,     1.0f,   0.35f, K::percent },
        { "punch",     "Punch",                0.0f,     1.0f,    0.3f, K::percent },
        { "subbass",   "Sub-Bass",             0.0f,     1.0f,    0.3f, K::percent },
        { "scream",    "Scream / Saturation",  0.0f,     1.0f,    0.0f, K::toggle },
        { "limiter",   "Druck Limiter",        0.0f,     1.0f,    1.0f, K::toggle },
        { "squelch",   "Squelch",              0.0f,     1.0f,    0.2f, K::percent },
        { "juice",     "Juice",                0.0f,     1.0f,    0.0f, K::percent },
        { "morph",     "Morph",                0.0f,     1.0f,    0.0f, K::percent },
        { "clip",      "Clip",                 0.0f,     1.0f,    0.1f, K::percent },
        { "mix",       "Wet/Dry",              0.0f,     1.0f,    1.0f, K::percent },
        { "spread",    "Stereo Spread",        0.0f,     1.0f,    0.2f, K::percent },
        { "release",   "Release",              5.0f,   500.0f,   80.0f, K::time },
        { "lowcut",    "Low Cut",             10.0f,   400.0f,   20.0f, K::frequency },
        { "input",     "Input",              -24.0f,    24.0f,    0.0f, K::decibels },
        { "output",    "Output",             -36.0f,    12.0f,    0.0f, K::decibels },
        { "ceiling",   "Ceiling",            -24.0f,     0.0f,   -0.3f, K::decibels },
        { "bypass",    "Bypass",               0.0f,     1.0f,    0.0f, K::toggle },
    };
    // C++ initialises the static once even when several threads call at the same time, so every
    // caller shares this one table.
    return table;
}

// Index 0 is each engine's signature sound, index 1 "Init" (all defaults). Presets never name
// "bypass", "input" or "output", so loading one keeps the user's gain staging and bypass.

const FactoryPresetList& ZelvikEngine::getFactoryPresets()
{
    // Each preset lists only the ids it sets, with plain values inside the table's ranges: release
    // 40 ms within 5..500, speed 4 Hz within 0.02..20, ceiling -3 dB within -24..0. Init's list is
    // empty. Brutal Crush is the only preset that turns scream on, with 1.0 on its 0..1 toggle,
    // and Overripe sets bandpass to 0.5, between the ends of its filter-mode range.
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
    // Like the table, the list is built once on the first call, and the reference stays valid for
    // the program's lifetime.
    return presets;
}
