// Arbitrary text typed into a host's parameter field: every parameter of the four plug-ins turns
// it into a normalised value inside 0..1, which then shows as a text again.

#include "chain/ChainProcessor.h"
#include "engines/EngineParameters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static auto* runtime = new juce::ScopedJuceInitialiser_GUI();
    static auto* chain = new ChainProcessor();   // every row of the three tables, and "order"
    (void) runtime;

    // Hosts hand texts over as UTF-16 that JUCE has already made into a valid string.
    const auto* text = reinterpret_cast<const char*> (data);
    if (! juce::CharPointer_UTF8::isValidString (text, (int) std::min (size, (size_t) 1 << 20)))
        return 0;
    const auto typed = juce::String::fromUTF8 (text, (int) size);

    for (int kind = 0; kind <= (int) ParamKind::pulse + 1; ++kind)
        (void) valueFromText ((ParamKind) kind, typed);

    for (auto* param : chain->getParameters())
    {
        const float normalised = param->getValueForText (typed);
        if (! (normalised >= 0.0f && normalised <= 1.0f))
        {
            std::fprintf (stderr, "fuzz check failed: %s takes \"%s\" as %g\n",
                          param->getName (64).toRawUTF8(), typed.toRawUTF8(), (double) normalised);
            std::abort();
        }
        (void) param->getText (normalised, 64);
    }
    return 0;
}
