/*
 * Looks up the tooltip text for one control on an effect panel. A static table holds two kinds of
 * rows: rows keyed "effect.param", which belong to one effect, and rows keyed "*.param", which are
 * shared by every effect. A lookup tries the effect's own row first and the shared row second. It
 * returns the first match, converted from UTF-8, or an empty string when neither row exists.
 */
#include "panel/ParameterTooltips.h"

#include <map>

// The table is a function-local static, so it is built once on the first call; C++ makes that
// first construction thread-safe, and later calls only search it. Keys are ordered with
// juce::String's operator< and compared case-sensitively, so "Wistrel.cutoff1" would find nothing.
juce::String parameterTooltip (const juce::String& effectId, const juce::String& paramId)
{
    // English caption, en dash, German description; the texts are UTF-8.
    static const std::map<juce::String, const char*> tooltipTexts {
        { "*.input",     u8"Input – Eingangspegel" },
        { "*.output",    u8"Output – Ausgangspegel" },
        { "*.ceiling",   u8"Ceiling – Sicherheits-Limiter am Ausgang" },
        { "*.mix",       u8"Wet/Dry – Mischung aus Original und Effekt" },
        { "*.spread",    u8"Stereo Spread – Versatz zwischen links und rechts" },
        { "*.speed",     u8"Speed – Tempo der automatischen Bewegung" },
        { "*.depth",     u8"Depth – Stärke der automatischen Bewegung" },
        { "*.squelch",   u8"Squelch – Hüllkurve steuert das Filter (Auto-Wah)" },
        { "*.morph",     u8"Morph – verformt die Wellenform" },
        { "*.resonance", u8"Resonance – Filterresonanz" },
        { "*.bandpass",  u8"Bandpass – Filter morpht von Tiefpass über Bandpass zu Hochpass" },

        { "wistrel.cutoff1",  u8"Cutoff 1 – Tiefpassfilter" },
        { "wistrel.cutoff2",  u8"Cutoff 2 – zweites Filter, in Reihe zum ersten" },
        { "wistrel.warp",     u8"Warp – Phaser, folgt der Filterbewegung" },
        { "wistrel.mutation", u8"Mutation – Ringmodulation, Tempo folgt Cutoff 2" },
        { "wistrel.shape",    u8"Shape – Sinus › Dreieck › Säge › Rechteck › Zufall" },
        { "wistrel.sweep",    u8"Sweep – Umfang der Filterfahrt in Oktaven" },
        { "wistrel.jitter",   u8"Jitter – Zufallsschwankung der Modulation" },
        { "wistrel.squeak",   u8"Quietsch / Squeak – extrem schmaler Resonator" },
        { "wistrel.feedback", u8"Feedback / Rückkopplung – ab ca. 75 % schwingt es sich selbst auf" },
        { "wistrel.drive",    u8"Drive – Verzerrung vor dem Filter" },
        { "wistrel.twist",    u8"Twist – unsymmetrische Sättigung" },
        { "wistrel.pinch",    u8"Pinch – reduziert Abtastrate und Bittiefe" },
        { "wistrel.fbtime",   u8"Feedback Time – Verzögerungszeit der Rückkopplung" },
        { "wistrel.damp",     u8"Feedback Damp – dämpft die Höhen in der Rückkopplung" },
        { "wistrel.scream",   u8"Scream – Quietsch-Resonator extrem schmal und laut" },
        { "wistrel.respeak",  u8"Resonance Peak – hebt die Resonanzspitze an" },

        { "zelvik.squash",    u8"Squash – Kompression, zelvikt die Dynamik platt" },
        { "zelvik.cutoff",    u8"Cutoff – Grenzfrequenz des Filters" },
        { "zelvik.meskdrive", u8"Mesk Drive – fruchtige Vorverzerrung" },
        { "zelvik.subdeep",   u8"Sub Deep – Oktave unter dem Grundton" },
        { "zelvik.pressure",  u8"Pressure – Modulation pumpt die Kompression" },
        { "zelvik.squeeze",   u8"Squeeze – Modulation der Filterresonanz" },
        { "zelvik.pulse",     u8"Pulse – formt die Modulation zum Puls" },
        { "zelvik.zelvik",    u8"Zelvik – Brutal Crush: extreme Sättigung + Kompression" },
        { "zelvik.punch",     u8"Punch – betont die Anschläge" },
        { "zelvik.subbass",   u8"Sub-Bass – Anhebung der tiefsten Frequenzen" },
        { "zelvik.juice",     u8"Juice – faltet die Wellenform" },
        { "zelvik.clip",      u8"Clip – hartes Abschneiden der Spitzen" },
        { "zelvik.release",   u8"Release – Rücklaufzeit des Kompressors" },
        { "zelvik.lowcut",    u8"Low Cut – entfernt Rumpeln vor dem Zelviken" },
        { "zelvik.scream",    u8"Scream / Saturation – zusätzliche Sättigung und Resonanz" },
        { "zelvik.limiter",   u8"Output / Druck Limiter" },

        { "gorvel.blow",        u8"Blow Pressure – wie stark in die Flasche geblasen wird" },
        { "gorvel.airspeed",    u8"Air Speed – Tonhöhe des Luftrauschens" },
        { "gorvel.neck",        u8"Neck Width – weiter Hals klingt kürzer aus" },
        { "gorvel.deepres",     u8"Deep Resonance – Grundton der Flasche" },
        { "gorvel.hollowbass",  u8"Hollow Bass – hohler Ton eine Oktave tiefer" },
        { "gorvel.whistle",     u8"Whistle – pfeifender Oberton" },
        { "gorvel.pulserate",   u8"Pulse Rate – Tempo des Auto-Blow" },
        { "gorvel.airflow",     u8"Air Flow – Puls bewegt den Luftstrom" },
        { "gorvel.swirl",       u8"Swirl – Puls bewegt die Tonhöhe" },
        { "gorvel.turbulence",  u8"Turbulence – zufälliges Wandern von Ton und Luft" },
        { "gorvel.gurgle",      u8"Gurgle – zufällige Blubber-Stöße" },
        { "gorvel.subblow",     u8"Sub-Blow / Tiefe – tiefer Unterton" },
        { "gorvel.overdrive",   u8"Overdrive – Übersteuerung der Flasche" },
        { "gorvel.glassres",    u8"Glass Resonance – klirrende Glasobertöne" },
        { "gorvel.cork",        u8"Cork / Stopper – Korken dämpft die Höhen" },
        { "gorvel.morphjuice",  u8"Morph Juice – offene ↔ geschlossene Flasche" },
        { "gorvel.liquid",      u8"Liquid Depth – Füllstand hebt den Ton" },
        { "gorvel.hollowecho",  u8"Hollow Echo – Echo aus dem Flaschenhals" },
        { "gorvel.echotime",    u8"Echo Time" },
        { "gorvel.echodamp",    u8"Echo Damp" },
        { "gorvel.scream",      u8"Scream – Flasche kreischt, doppelter Luftstrom" },
        { "gorvel.pressurebtn", u8"Pressure / Druck – Flasche heult von selbst" },
    };

    // The order of these two keys is the priority: an effect's own row would win over a shared row
    // with the same parameter name. Worked example: effectId "zelvik", paramId "mix" gives
    // "zelvik.mix", which is absent, and then "*.mix", which is found. An empty paramId gives
    // "zelvik." and "*.", which match no row.
    for (const auto& key : { effectId + "." + paramId, "*." + paramId })
    {
        const auto found = tooltipTexts.find (key);
        // fromUTF8 is needed because the texts hold non-ASCII bytes (dashes, umlauts), which the
        // plain const char* constructor expects to be ASCII.
        if (found != tooltipTexts.end())
            return juce::String::fromUTF8 (found->second);
    }
    // An empty result still goes to setTooltip, which leaves the control without a tip.
    return {};
}
