/*
 * Three panel designs as constant tables. Each has knob rows, optional bottle rows, toggle rows
 * and needle rows, a set of rectangles shared by all three designs, two thumb picture names and
 * ten colours, gathered into one PanelLayout. Every table goes in with its row count from count,
 * and a design without bottles passes nullptr with a count of zero. Pictures appear only as
 * embedded resource names, in the form loadPanelImage takes.
 */
#include "panel/PanelLayout.h"

namespace
{
using M = KnobMotion;
using C = juce::Colour;

// Each knob row gives a name, a picture resource, three numbers and a KnobMotion. Only the four
// rows ending in 27.1 use KnobMotion::none and so only turn; every larger knob here grows with its
// value.
const KnobEntry wistrelKnobs[] {
    { "cutoff1",   "w_k_cutoff1_png",    232.0f,  505.0f,  83.5f, M::grow },
    { "cutoff2",   "w_k_cutoff2_png",    511.0f,  505.0f,  83.5f, M::grow },
    { "resonance", "w_k_resonance_png",  762.0f,  505.0f,  62.6f, M::grow },
    { "bandpass",  "w_k_bandpass_png",   232.0f,  799.0f,  66.8f, M::grow },
    { "warp",      "w_k_warp_png",       511.0f,  799.0f,  66.8f, M::grow },
    { "mutation",  "w_k_mutation_png",   762.0f,  799.0f,  64.7f, M::grow },
    { "speed",     "w_k_speed_png",     1031.0f,  805.0f,  45.9f, M::grow },
    { "depth",     "w_k_depth_png",     1187.0f,  805.0f,  45.9f, M::grow },
    { "shape",     "w_k_shape_png",     1344.0f,  805.0f,  45.9f, M::grow },
    { "sweep",     "w_k_sweep_png",     1501.0f,  805.0f,  45.9f, M::grow },
    { "jitter",    "w_k_jitter_png",    1657.0f,  805.0f,  45.9f, M::grow },
    { "squeak",    "w_k_squeak_png",    1983.0f,  565.0f, 100.2f, M::grow },
    { "feedback",  "w_k_feedback_png",  2419.0f,  565.0f, 100.2f, M::grow },
    { "drive",     "w_k_drive_png",     2202.0f,  758.0f,  45.9f, M::grow },
    { "squelch",   "w_k_squelch_png",    225.0f, 1212.0f,  62.6f, M::grow },
    { "morph",     "w_k_morph_png",      462.0f, 1212.0f,  62.6f, M::grow },
    { "twist",     "w_k_twist_png",      699.0f, 1212.0f,  62.6f, M::grow },
    { "pinch",     "w_k_pinch_png",      936.0f, 1212.0f,  62.6f, M::grow },
    { "mix",       "w_k_mix_png",       1174.0f, 1212.0f,  62.6f, M::grow },
    { "spread",    "w_k_spread_png",    1448.0f, 1025.0f,  27.1f, M::none },
    { "fbtime",    "w_k_fbtime_png",    1448.0f, 1136.0f,  27.1f, M::none },
    { "damp",      "w_k_damp_png",      1448.0f, 1249.0f,  27.1f, M::none },
    { "input",     "w_k_input_png",     1947.0f,  107.0f,  27.1f, M::none },
};

// Most rows sit at the first design's coordinates with slightly larger sizes; only the rows at x
// 2202 stand elsewhere. All but the four smallest squash, which poseFor draws wider and flatter
// with the bottom edge held in place.
const KnobEntry zelvikKnobs[] {
    { "squash",    "z_k_squash_png",     232.0f,  505.0f,  83.5f, M::squash },
    { "cutoff",    "z_k_cutoff_png",     511.0f,  505.0f,  85.6f, M::squash },
    { "resonance", "z_k_resonance_png",  762.0f,  505.0f,  64.7f, M::squash },
    { "meskdrive", "z_k_meskdrive_png",  232.0f,  799.0f,  68.9f, M::squash },
    { "subdeep",   "z_k_subdeep_png",    511.0f,  799.0f,  71.0f, M::squash },
    { "bandpass",  "z_k_bandpass_png",   762.0f,  799.0f,  66.8f, M::squash },
    { "speed",     "z_k_speed_png",     1031.0f,  805.0f,  48.0f, M::squash },
    { "depth",     "z_k_depth_png",     1187.0f,  805.0f,  48.0f, M::squash },
    { "pressure",  "z_k_pressure_png",  1344.0f,  805.0f,  48.0f, M::squash },
    { "squeeze",   "z_k_squeeze_png",   1501.0f,  805.0f,  48.0f, M::squash },
    { "pulse",     "z_k_pulse_png",     1657.0f,  805.0f,  48.0f, M::squash },
    { "zelvik",    "z_k_zelvik_png",    1983.0f,  565.0f, 104.3f, M::squash },
    { "punch",     "z_k_punch_png",     2202.0f,  544.0f,  52.2f, M::squash },
    { "subbass",   "z_k_subbass_png",   2202.0f,  752.0f,  52.2f, M::squash },
    { "squelch",   "z_k_squelch_png",    225.0f, 1212.0f,  64.7f, M::squash },
    { "juice",     "z_k_juice_png",      462.0f, 1212.0f,  64.7f, M::squash },
    { "morph",     "z_k_morph_png",      699.0f, 1212.0f,  64.7f, M::squash },
    { "clip",      "z_k_clip_png",       936.0f, 1212.0f,  64.7f, M::squash },
    { "mix",       "z_k_mix_png",       1174.0f, 1212.0f,  64.7f, M::squash },
    { "spread",    "z_k_spread_png",    1448.0f, 1025.0f,  27.1f, M::none },
    { "release",   "z_k_release_png",   1448.0f, 1136.0f,  27.1f, M::none },
    { "lowcut",    "z_k_lowcut_png",    1448.0f, 1249.0f,  27.1f, M::none },
    { "input",     "z_k_input_png",     1947.0f,  107.0f,  27.1f, M::none },
};

// Ten knobs, all with KnobMotion::none, so they turn without changing shape; mix sits 5 units
// lower than in the other two designs.
const KnobEntry gorvelKnobs[] {
    { "pulserate",  "g_k_pulserate_png",  1031.0f,  805.0f, 50.1f, M::none },
    { "airflow",    "g_k_airflow_png",    1187.0f,  805.0f, 50.1f, M::none },
    { "swirl",      "g_k_swirl_png",      1344.0f,  805.0f, 50.1f, M::none },
    { "turbulence", "g_k_turbulence_png", 1501.0f,  805.0f, 50.1f, M::none },
    { "gurgle",     "g_k_gurgle_png",     1657.0f,  805.0f, 50.1f, M::none },
    { "mix",        "g_k_mix_png",        1174.0f, 1217.0f, 64.7f, M::none },
    { "spread",     "g_k_spread_png",     1448.0f, 1025.0f, 27.1f, M::none },
    { "echotime",   "g_k_echotime_png",   1448.0f, 1136.0f, 27.1f, M::none },
    { "echodamp",   "g_k_echodamp_png",   1448.0f, 1249.0f, 27.1f, M::none },
    { "input",      "g_k_input_png",      1947.0f,  107.0f, 27.1f, M::none },
};

// Each bottle row names a full and an empty picture and gives four integers, two floats and a
// colour. In every row both floats lie between the second integer and the sum of the second and
// fourth, with the first float the smaller. For example, blow spans 384 to 614 and holds 449 and
// 601.
const BottleEntry gorvelBottles[] {
    { "blow",       "g_b_blow_full_png",       "g_b_blow_empty_png",        162,  384, 143, 230,  449.0f,  601.0f, C (0xFFD78649) },
    { "airspeed",   "g_b_airspeed_full_png",   "g_b_airspeed_empty_png",    455,  382, 114, 232,  454.0f,  601.0f, C (0xFFAD5A5B) },
    { "neck",       "g_b_neck_full_png",       "g_b_neck_empty_png",        707,  413, 112, 175,  438.0f,  577.0f, C (0xFF8A814E) },
    { "deepres",    "g_b_deepres_full_png",    "g_b_deepres_empty_png",     165,  703, 129, 188,  749.0f,  873.0f, C (0xFFB1763B) },
    { "hollowbass", "g_b_hollowbass_full_png", "g_b_hollowbass_empty_png",  461,  703, 100, 188,  760.0f,  880.0f, C (0xFFCC9244) },
    { "whistle",    "g_b_whistle_full_png",    "g_b_whistle_empty_png",     722,  703,  84, 188,  750.0f,  879.0f, C (0xFF9B905B) },
    { "subblow",    "g_b_subblow_full_png",    "g_b_subblow_empty_png",    1883,  390, 199, 293,  447.0f,  668.0f, C (0xFFB8783B) },
    { "overdrive",  "g_b_overdrive_full_png",  "g_b_overdrive_empty_png",  2155,  429,  94, 185,  487.0f,  602.0f, C (0xFFC66D45) },
    { "glassres",   "g_b_glassres_full_png",   "g_b_glassres_empty_png",   2158,  672,  91, 150,  693.0f,  815.0f, C (0xFF96D4C8) },
    { "cork",       "g_b_cork_full_png",       "g_b_cork_empty_png",        186, 1121,  83, 177, 1187.0f, 1284.0f, C (0xFFAE7A50) },
    { "morphjuice", "g_b_morphjuice_full_png", "g_b_morphjuice_empty_png",  415, 1121,  96, 177, 1173.0f, 1284.0f, C (0xFFAD5B49) },
    { "liquid",     "g_b_liquid_full_png",     "g_b_liquid_empty_png",      634, 1131, 157, 164, 1181.0f, 1279.0f, C (0xFFBA6C4A) },
    { "hollowecho", "g_b_hollowecho_full_png", "g_b_hollowecho_empty_png",  871, 1121, 133, 177, 1208.0f, 1284.0f, C (0xFFB26E3C) },
};

// After the name and four integers comes a number matching OverlayToggle::Mode: 1 is
// pictureWithGlow and 2 is glowOnly. glowOnly draws no picture, so those rows name none.
const ToggleEntry wistrelToggles[] {
    { "scream",  1873, 737, 49, 83, 1, "w_toggle_on_png" },
    { "respeak", 2325, 752, 57, 58, 2, nullptr },
};

// Same geometry and modes as the first design's toggles; only the second name and the picture
// differ.
const ToggleEntry zelvikToggles[] {
    { "scream",  1873, 737, 49, 83, 1, "z_toggle_on_png" },
    { "limiter", 2325, 752, 57, 58, 2, nullptr },
};

const ToggleEntry gorvelToggles[] {
    { "scream",      1873, 737, 49, 83, 1, "g_toggle_on_png" },
    { "pressurebtn", 2325, 752, 57, 58, 2, nullptr },
};

// Each needle row holds four coordinates and an index of 0, 1 or 2. The rows with index 0 and 1
// are identical in all three designs, and only this design has no index 2.
const NeedleEntry wistrelNeedles[] {
    { 2476.0f, 1076.0f, 2504.0f, 1000.0f, 0 },
    { 2476.0f, 1264.0f, 2502.0f, 1188.0f, 1 },
};

// Index 2 shares its first two coordinates with the third design's row, but not its last two.
const NeedleEntry zelvikNeedles[] {
    { 2439.0f,  599.0f, 2478.0f,  506.0f, 2 },
    { 2476.0f, 1076.0f, 2504.0f, 1000.0f, 0 },
    { 2476.0f, 1264.0f, 2502.0f, 1188.0f, 1 },
};

const NeedleEntry gorvelNeedles[] {
    { 2439.0f,  599.0f, 2372.0f,  519.0f, 2 },
    { 2476.0f, 1076.0f, 2504.0f, 1000.0f, 0 },
    { 2476.0f, 1264.0f, 2502.0f, 1188.0f, 1 },
};

// Takes an array's length from its type at compile time, so each table and the count passed beside
// it stay in step when rows change. It accepts only real arrays, not pointers.
template <typename Row, size_t n>
constexpr std::int32_t count (const Row (&)[n]) { return (std::int32_t) n; }

// These rectangles are shared by all three layouts, so moving one moves that control in every
// design.
const juce::Rectangle<int> scopeRect        { 981, 467, 738, 186 };
const juce::Rectangle<int> snapshotRect     { 1651, 987, 675, 303 };
const juce::Rectangle<int> presetBoxRect    { 243, 85, 396, 47 };
const juce::Rectangle<int> bypassRect       { 671, 81, 146, 53 };
const juce::Rectangle<int> outputFaderRect  { 2103, 64, 339, 88 };
const juce::Rectangle<int> ceilingFaderRect { 1526, 983, 58, 307 };
const juce::Rectangle<int> panicRect        { 2542, 77, 65, 65 };
const juce::Rectangle<int> signalLedRect    { 2485, 77, 25, 25 };
const juce::Rectangle<int> clipLedRect      { 2485, 116, 25, 25 };
const juce::Rectangle<int> infoRect         { 918, 27, 856, 188 };
} // namespace

// The only design with a non-empty rectangle after snapshotRect, and it has no bottles. The
// colours follow PanelColours' order. grid is the only one below full alpha (0x55), and
// traceScreen, the last, equals snapshotScreen, the first.
const PanelLayout wistrelPanelLayout {
    "wistrel", "w_background_jpg", 2688, 1414,
    wistrelKnobs, count (wistrelKnobs), nullptr, 0,
    wistrelToggles, count (wistrelToggles), wistrelNeedles, count (wistrelNeedles),
    scopeRect, snapshotRect, { 2165, 443, 73, 202 }, presetBoxRect, bypassRect,
    outputFaderRect, ceilingFaderRect, panicRect, signalLedRect, clipLedRect, infoRect,
    "w_thumb_h_png", "w_thumb_v_png",
    { 1.5f, false, false },
    { C (0xFF3B1820), C (0x55B0505E), C (0xFFE9737A), C (0xFFD08F5A), C (0xFFFF8A93),
      C (0xFFD08F5A), C (0xFFE9737A), C (0xFFF0CDB4), C (0xFF2E1915), C (0xFF3B1820) }
};

// Differs from the first design in its tables, thumbs and colours, and passes an empty rectangle
// where the first has { 2165, 443, 73, 202 }.
const PanelLayout zelvikPanelLayout {
    "zelvik", "z_background_jpg", 2688, 1414,
    zelvikKnobs, count (zelvikKnobs), nullptr, 0,
    zelvikToggles, count (zelvikToggles), zelvikNeedles, count (zelvikNeedles),
    scopeRect, snapshotRect, { 0, 0, 0, 0 }, presetBoxRect, bypassRect,
    outputFaderRect, ceilingFaderRect, panicRect, signalLedRect, clipLedRect, infoRect,
    "z_thumb_h_png", "z_thumb_v_png",
    { 1.0f, true, false },
    { C (0xFF2B1222), C (0x55A0508A), C (0xFFFF7AA8), C (0xFFB48AD8), C (0xFFFF6F9A),
      C (0xFFC77DD0), C (0xFFA0385E), C (0xFFE8BFBC), C (0xFF2A1420), C (0xFF2B1222) }
};

// The only design with bottles, and the only one whose traceScreen colour differs from its
// snapshotScreen.
const PanelLayout gorvelPanelLayout {
    "gorvel", "g_background_jpg", 2688, 1414,
    gorvelKnobs, count (gorvelKnobs), gorvelBottles, count (gorvelBottles),
    gorvelToggles, count (gorvelToggles), gorvelNeedles, count (gorvelNeedles),
    scopeRect, snapshotRect, { 0, 0, 0, 0 }, presetBoxRect, bypassRect,
    outputFaderRect, ceilingFaderRect, panicRect, signalLedRect, clipLedRect, infoRect,
    "g_thumb_h_png", "g_thumb_v_png",
    { 1.5f, false, true },
    { C (0xFF3A1A14), C (0x55B06A4A), C (0xFFE6C35A), C (0xFFB89A50), C (0xFFFF7A50),
      C (0xFFE6A060), C (0xFFE08A3C), C (0xFFF2D2B0), C (0xFF2D2522), C (0xFF262A18) }
};
