/*
 * Holds the three engines' parameter tables and the lookup of a row by ID. Each getParamSpecs
 * builds its table once, in a function-local static, and hands out a const reference to it. Every
 * table has 28 rows, which the engines read by position. The rows all engines share therefore sit
 * at the same indices in all three: the two switches at 14 and 15, mix and spread at 20 and 21,
 * and input, output, ceiling and bypass at 24 to 27. findParamRow takes an ID without its prefix
 * and works on any of these tables.
 */
#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

#include <cstring>

using K = ParamKind;

// Scans the rows in order with strcmp and returns the first match, so a repeated ID resolves to
// its earlier row; an empty table or an unknown ID gives -1. Both id and every row's ID must be
// valid null-terminated strings.
int findParamRow (const ParamSpecTable& table, const char* id)
{
    // The scan is linear in the table's size, which is 28 for each table here, so the cast back to
    // int always fits.
    for (size_t r = 0; r < table.size(); ++r)
        if (std::strcmp (table[r].id, id) == 0)
            return (int) r;
    // -1 keeps a missing ID apart from row 0.
    return -1;
}

// The filter-warp engine's rows. Their order must match that engine's Row enumeration, which reads
// cutoff1 at 0 through ceiling at 26, with bypass as row 27.
const ParamSpecTable& WistrelEngine::getParamSpecs()
{
    // "shape" spans 0..4. The engine clamps it, takes the integer part (at most 3) as one LFO
    // shape and the remainder as a blend toward the next. So 2.5 mixes the ramp and the square
    // half and half, and 4 gives the sample-and-hold shape alone. "fbtime" is in milliseconds: at
    // 48 kHz the default 8 ms is a delay of 384 samples, which the engine clamps to at least 2
    // samples and at most 0.49 of the sample rate.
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
    // Every call returns the same reference.
    return table;
}

// The third engine's rows in the shared layout; its own parameters have different names, but rows
// 14 and 15 again hold its two toggles.
const ParamSpecTable& ZelvikEngine::getParamSpecs()
{
    // Unlike the other two tables, the toggle at row 15 ("limiter") defaults to on and "mix" to
    // fully wet. "pulse" is the only row of kind pulse, and "release" and "lowcut" take their
    // ranges in milliseconds and hertz.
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
    // The static table itself, never modified after construction.
    return table;
}

// The bottle-resonance engine's rows. Its echo settings sit at 22 and 23, the places the other
// tables use for a feedback time or a release and low cut.
const ParamSpecTable& GorvelEngine::getParamSpecs()
{
    // Each default lies within its row's range, so resetting a parameter to its default always
    // gives a legal value. For example, "pulserate" starts at 0.4 Hz within 0.02..15.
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
    // The same reference on every call.
    return table;
}
