// The filter-warp engine's parameter table and factory presets, in a file of their own so that a
// plug-in links only the tables of the engines it runs.

#include "engines/WistrelEngine.h"

using K = ParamKind;

// Hands out one shared description of every parameter: each row pairs an id with a display label,
// three bounds and a kind, and callers look parameters up by the id string, so renaming an id
// breaks every preset and lookup that uses the old one.
const ParamSpecTable& WistrelEngine::getParamSpecs()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // construction thread-safe. In each row the third number lies between the first two, so they
    // read as lower bound, upper bound and default. For example, "cutoff1" spans 20 to 20000 and
    // starts at 1200, and "ceiling" spans -24 to 0 and starts at -0.3. The toggles use 0 to 1 with
    // a default of 0, and "shape" takes 0 to 4.
    static const ParamSpecTable table {
        { "cutoff1",   "Cutoff 1",        20.0f, 20000.0f, 1200.0f, K::frequency },
        { "cutoff2",   "Cutoff 2",        20.0f, 20000.0f, 3500.0f, K::frequency },
        { "resonance", "Resonance",        0.0f,     1.0f,   0.35f, K::percent },
        { "bandpass",  "Bandpass",         0.0f,     1.0f,   0.25f, K::filterMode },
        { "warp",      "Warp",             0.0f,     1.0f,    0.2f, K::percent },
        { "mutation",  "Mutation",         0.0f,     1.0f,    0.0f, K::percent },
        { "speed",     "Speed",           0.02f,    20.0f,    0.6f, K::frequency },
        { "depth",     "Depth",            0.0f,     1.0f,    0.5f, K::percent },
        { "shape",     "Shape",            0.0f,     4.0f,    0.0f, K::lfoShape },
        { "sweep",     "Sweep",            0.0f,     1.0f,    0.5f, K::octaves },
        { "jitter",    "Jitter",           0.0f,     1.0f,    0.1f, K::percent },
        { "squeak",    "Squeak",           0.0f,     1.0f,    0.2f, K::percent },
        { "feedback",  "Feedback",         0.0f,     1.0f,    0.2f, K::percent },
        { "drive",     "Drive",            0.0f,     1.0f,    0.2f, K::percent },
        { "scream",    "Scream",           0.0f,     1.0f,    0.0f, K::toggle },
        { "respeak",   "Resonance Peak",   0.0f,     1.0f,    0.0f, K::toggle },
        { "squelch",   "Squelch",          0.0f,     1.0f,    0.3f, K::percent },
        { "morph",     "Morph",            0.0f,     1.0f,    0.0f, K::percent },
        { "twist",     "Twist",            0.0f,     1.0f,    0.0f, K::percent },
        { "pinch",     "Pinch",            0.0f,     1.0f,    0.0f, K::percent },
        { "mix",       "Wet/Dry",          0.0f,     1.0f,    0.7f, K::percent },
        { "spread",    "Stereo Spread",    0.0f,     1.0f,   0.25f, K::percent },
        { "fbtime",    "Feedback Time",    0.2f,   250.0f,    8.0f, K::time },
        { "damp",      "Feedback Damp",    0.0f,     1.0f,    0.4f, K::percent },
        { "input",     "Input",          -24.0f,    24.0f,    0.0f, K::decibels },
        { "output",    "Output",         -36.0f,    12.0f,    0.0f, K::decibels },
        { "ceiling",   "Ceiling",        -24.0f,     0.0f,   -0.3f, K::decibels },
        { "bypass",    "Bypass",           0.0f,     1.0f,    0.0f, K::toggle },
    };
    // Returns a reference to the static itself, so the table stays valid for the rest of the
    // program and no copy is made per call.
    return table;
}

// Index 0 is each engine's signature sound, index 1 "Init" (all defaults). Presets never name
// "bypass", "input" or "output", so loading one keeps the user's gain staging and bypass.

const FactoryPresetList& WistrelEngine::getFactoryPresets()
{
    // Each preset is a name plus a list of id and value pairs, and "Init" holds an empty list.
    // Every id here names a row of getParamSpecs, and every value lies inside that row's range.
    // For example, Goosebumps sets "shape" to 4, the upper bound, and Feedback Howl sets "ceiling"
    // to -6 within -24 to 0. A new preset belongs after "Init", so that indices 0 and 1 keep their
    // meaning.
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
    // Like the spec table, this is built once on the first call and returned by reference for the
    // program's lifetime.
    return presets;
}
