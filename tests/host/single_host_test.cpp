// The three single-effect bundles as a VST3 host sees them: factory, buses, parameters,
// programs, state, audio and robustness, one table of cases per plug-in.

#include "HostHarness.h"

#include "EngineHarness.h"
#include "NumericLocale.h"
#include "SkipOutsideCI.h"
#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace hosttest;

namespace
{
    using RenderFn = void (*) (const StoredState&, double sampleRate, int blockSize,
                               std::vector<float>& left, std::vector<float>& right);

    // The engine run directly in this process with the plug-in's stored parameter values.
    template <typename Engine>
    void renderEngine (const StoredState& state, double sampleRate, int blockSize,
                       std::vector<float>& left, std::vector<float>& right)
    {
        // Returns nothing but the processed vectors; left and right are overwritten in place with
        // the engine's output.
        auto harness = std::make_unique<EngineHarness<Engine>>();
        // Every row of the engine's own table takes the plug-in's stored value, in real units,
        // before prepare.
        for (const auto& spec : Engine::getParamSpecs())
            harness->set (spec.id, (float) state[spec.id]);
        harness->engine.prepare (sampleRate, blockSize);
        harness->process (left, right, blockSize);
    }

    // A parameter id and the exact text the host must show for it.
    struct ValueText
    {
        const char* id;
        const char* text;
    };

    // One row per single-effect bundle: the engine's table accessors, a renderer for the same
    // engine, the program count and the texts a fresh instance shows.
    struct PluginCase
    {
        const char* product;
        const char* module;
        const ParamSpecTable& (*specs)();
        const FactoryPresetList& (*presets)();
        RenderFn render;
        int numPrograms;
        std::vector<ValueText> program0Texts;   // as the host shows them on a new instance
    };

    // Takes all three function pointers from one Engine type, so a row cannot pair one engine's
    // specs with another's presets or renderer.
    template <typename Engine>
    PluginCase makeCase (const char* product, const char* module, int numPrograms, std::vector<ValueText> texts)
    {
        return { product, module, &Engine::getParamSpecs, &Engine::getFactoryPresets, &renderEngine<Engine>,
                 numPrograms, std::move (texts) };
    }

    // Built once on first use; the suite and the Gorvel-only tests read the same vector, with
    // Gorvel as row 0.
    const std::vector<PluginCase>& pluginCases()
    {
        static const std::vector<PluginCase> cases {
            makeCase<GorvelEngine> ("Gorvel FX", HV_MODULE_GORVELFX, 9,
                                    { { "deepres", "70 Hz" }, { "mix", "85 %" }, { "echotime", "90 ms" },
                                      { "ceiling", "-0.3 dB" }, { "scream", "Off" }, { "bypass", "Off" } }),
            makeCase<WistrelEngine> ("Wistrel FX", HV_MODULE_WISTRELFX, 10,
                                     { { "cutoff1", "900 Hz" }, { "cutoff2", "2.80 kHz" }, { "fbtime", "4.0 ms" },
                                       { "shape", "Sine" }, { "bandpass", "LP/BP" }, { "sweep", "3.3 oct" } }),
            makeCase<ZelvikEngine> ("Zelvik FX", HV_MODULE_ZELVIKFX, 8,
                                    { { "cutoff", "1.80 kHz" }, { "pulse", "Smooth" }, { "release", "80 ms" },
                                      { "limiter", "On" }, { "squash", "60 %" }, { "output", "0.0 dB" } }),
        };
        return cases;
    }

    juce::String bundlePath (const PluginCase& c)
    {
        return bundleOfModule (c.module);
    }

    // Values a factory preset gives: its pairs over the table defaults, "bypass" as given.
    std::map<juce::String, double> presetValues (const PluginCase& c, int index, double bypass)
    {
        // Table defaults first, then the preset's own pairs over them, so a row the preset leaves
        // out keeps its default.
        std::map<juce::String, double> values;
        for (const auto& spec : c.specs())
            values[spec.id] = spec.defaultValue;
        for (const auto& pair : c.presets()[(size_t) index].values)
            values[pair.id] = pair.value;
        // Written last, so a preset that lists "bypass" cannot change the expected value.
        values["bypass"] = bypass;
        return values;
    }

    // Real units are stored through 0..1 parameters; compare relative to the row's range.
    void expectValues (const PluginCase& c, const StoredState& state, const std::map<juce::String, double>& expected)
    {
        // The tolerance scales with the row's range: a -36..12 row allows 0.0048, a 0..1 row
        // 0.0001. expected.at throws if a row is missing, so the map must cover every row.
        for (const auto& spec : c.specs())
            EXPECT_NEAR (state[spec.id], expected.at (spec.id), 1e-4 * (spec.max - spec.min)) << spec.id;
    }

    // Each test owns a HostRuntime, and c refers to the current plug-in row.
    class SingleHost : public ::testing::TestWithParam<PluginCase>
    {
    protected:
        HostRuntime runtime;
        const PluginCase& c = GetParam();
    };

    void PrintTo (const PluginCase& c, std::ostream* os) { *os << c.product; }

    // "Wistrel FX" becomes "WistrelFX" as the test name.
    std::string caseName (const ::testing::TestParamInfo<PluginCase>& info)
    {
        return juce::String (info.param.product).removeCharacters (" ").toStdString();
    }
}

TEST_P (SingleHost, FactoryDescribesThePlugIn)
{
    auto description = describeBundle (bundlePath (c));
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, c.product);
    EXPECT_EQ (description->manufacturerName, "Velloran Audio Productions");
    EXPECT_EQ (description->category, "Fx|Filter|Distortion");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);

    // The raw factory: what a host reads before it creates anything.
    juce::DynamicLibrary module;
    // Opens the module directly and calls its entry points in a host's order: ModuleEntry with the
    // native handle, GetPluginFactory, and ModuleExit at the end.
    ASSERT_TRUE (module.open (c.module));
    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*) ();
    ASSERT_TRUE (reinterpret_cast<ModuleEntry> (module.getFunction ("ModuleEntry")) (module.getNativeHandle()));
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto* factory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory")) ();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Velloran Audio Productions");
    // The factory must report empty url and email strings.
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // The interface id passed to queryInterface to get the IPluginFactory2 pointer, whose
    // PClassInfo2 carries subcategories and version.
    const Steinberg::TUID factory2Iid = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    ASSERT_EQ (factory->queryInterface (factory2Iid, (void**) &factory2), Steinberg::kResultOk);

    std::vector<std::string> categories;
    // Every class must carry the same subcategories, vendor, version and many-instances
    // cardinality; name and zero flags are checked for the audio class alone.
    for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        categories.push_back (classInfo.category);
        EXPECT_STREQ (classInfo.subCategories, "Fx|Filter|Distortion") << classInfo.category;
        EXPECT_STREQ (classInfo.vendor, "Velloran Audio Productions");
        EXPECT_STREQ (classInfo.version, "1.0.0");
        EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
        if (std::strcmp (classInfo.category, "Audio Module Class") == 0)
        {
            EXPECT_STREQ (classInfo.name, c.product);
            EXPECT_EQ (classInfo.classFlags, 0u);
        }
    }
    // Order counts: exactly the processor class, then the controller class.
    EXPECT_EQ (categories, (std::vector<std::string> { "Audio Module Class", "Component Controller Class" }));
    // Both references are released before ModuleExit, the second interface first.
    factory2->release();
    factory->release();
    reinterpret_cast<ModuleExit> (module.getFunction ("ModuleExit")) ();
}

TEST_P (SingleHost, InstanceReportsItsAudioProperties)
{
    auto plugin = loadBundle (bundlePath (c));
    EXPECT_EQ (plugin->getName(), c.product);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    ASSERT_TRUE (prepare (*plugin, 48000.0, 512));
    // A 2 second tail within 1 ms and no reported latency, read after prepare.
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 2.0, 1e-3);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST_P (SingleHost, AcceptsMonoAndStereoWithEqualInput)
{
    using Set = juce::AudioChannelSet;
    struct Layout
    {
        Set in, out;
        bool accepted;
    };
    // Only matching mono or stereo pairs are accepted; mixed counts and the surround sets are
    // refused.
    const Layout layouts[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    auto plugin = loadBundle (bundlePath (c));
    for (const auto& l : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (l.in);
        layout.outputBuses.add (l.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), l.accepted)
            << l.in.getDescription() << " -> " << l.out.getDescription();
    }
}

TEST_P (SingleHost, ParametersFollowTheTableAndShowTheirTexts)
{
    auto plugin = loadBundle (bundlePath (c));
    const auto& specs = c.specs();
    const auto& params = plugin->getParameters();

    // The table's rows, then the wrapper's program parameter: "bypass" is the host's bypass, so
    // the wrapper adds no second one.
    ASSERT_EQ (params.size(), (int) specs.size() + 1);
    // The first rows must match the table in order, with host ids from hostParameterID and the
    // table's names.
    for (size_t r = 0; r < specs.size(); ++r)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[(int) r]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), hostParameterID (specs[r].id)) << specs[r].id;
        EXPECT_EQ (hosted->getName (128), specs[r].name);
    }
    // The host's bypass must be the very parameter found under the id "bypass".
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter(), findParameter (*plugin, "bypass"));
    int namedBypass = 0;
    // Counting names without regard to case catches a second bypass however the wrapper spells it.
    for (auto* param : params)
        namedBypass += param->getName (128).equalsIgnoreCase ("bypass") ? 1 : 0;
    EXPECT_EQ (namedBypass, 1);

    // Texts compare exactly, so units, decimals and spacing all count, as in "2.80 kHz".
    for (const auto& t : c.program0Texts)
    {
        auto* param = findParameter (*plugin, t.id);
        ASSERT_NE (param, nullptr) << t.id;
        EXPECT_EQ (param->getCurrentValueAsText(), t.text) << t.id;
    }
}

TEST_P (SingleHost, ProgramsAreTheFactoryPresets)
{
    auto plugin = loadBundle (bundlePath (c));
    const auto& presets = c.presets();
    // The plug-in and the engine's preset table must both agree with the row's count.
    ASSERT_EQ (plugin->getNumPrograms(), c.numPrograms);
    ASSERT_EQ ((int) presets.size(), c.numPrograms);
    for (int i = 0; i < c.numPrograms; ++i)
        EXPECT_EQ (plugin->getProgramName (i), juce::String::fromUTF8 (presets[(size_t) i].name));
    // Program 1 must be named "Init" in every bundle.
    EXPECT_EQ (plugin->getProgramName (1), "Init");
}

TEST_P (SingleHost, NewInstanceHoldsProgramZero)
{
    auto plugin = loadBundle (bundlePath (c));
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
    const auto state = readStoredState (*plugin);
    ASSERT_EQ (state.program, 0);
    // A fresh instance must hold program 0's preset with bypass off.
    expectValues (c, state, presetValues (c, 0, 0.0));
}

TEST (SingleHostGorvel, NewInstanceHoldsEmptyJugHowl)
{
    HostRuntime runtime;
    // Row 0 of the table is Gorvel; the values are checked in real units, so a mix shown as 85 %
    // is stored as 0.85.
    auto plugin = loadBundle (bundlePath (pluginCases()[0]));
    const auto state = readStoredState (*plugin);
    EXPECT_NEAR (state["deepres"], 70.0, 1e-3);
    EXPECT_NEAR (state["mix"], 0.85, 1e-5);
    EXPECT_NEAR (state["echotime"], 90.0, 1e-3);
}

// The top of a logarithmic range is its end: the host's full turn shows and stores exactly 1000 Hz.
TEST (SingleHostGorvel, TopOfALogarithmicRangeIsItsEnd)
{
    HostRuntime runtime;
    auto plugin = loadBundle (bundlePath (pluginCases()[0]));
    auto* deepres = findParameter (*plugin, "deepres");
    ASSERT_NE (deepres, nullptr);
    // The text at the full turn must be the range's end with no rounding below it.
    EXPECT_EQ (deepres->getText (1.0f, 64), "1.00 kHz");
    deepres->setValueNotifyingHost (1.0f);
    pumpMessages (10);
    // Exact equality, not a tolerance: the stored top must be 1000.0 itself.
    EXPECT_EQ (readStoredState (*plugin)["deepres"], 1000.0);
}

TEST_P (SingleHost, ProgramChangesLeaveBypassAlone)
{
    auto plugin = loadBundle (bundlePath (c));
    // Bypass is set first; every program change after it must keep it at 1.
    setParameter (*plugin, "bypass", 1.0f);

    // Program 2, the last program and then 1, so the list is crossed both upwards and downwards.
    for (int program : { 2, c.numPrograms - 1, 1 })
    {
        plugin->setCurrentProgram (program);
        const auto state = readStoredState (*plugin);
        EXPECT_EQ (state.program, program);
        expectValues (c, state, presetValues (c, program, 1.0));
    }
}

TEST_P (SingleHost, StateRoundTripKeepsEditsMadeAfterAProgramChange)
{
    auto source = loadBundle (bundlePath (c));
    source->setCurrentProgram (3);

    // Edits after the program change: a frequency or time row, a percent row, "bypass" and "mix".
    const auto& specs = c.specs();
    // Rows 3 and 7 and "mix" are set by normalised value after the program change, so they differ
    // from preset 3.
    setParameter (*source, specs[3].id, 0.9f);
    setParameter (*source, specs[7].id, 0.123f);
    setParameter (*source, "mix", 0.25f);
    setParameter (*source, "bypass", 1.0f);
    const auto saved = saveState (*source);
    const auto expected = readStoredState (*source);
    // The saved state must still name program 3 even though values were edited after it.
    ASSERT_EQ (expected.program, 3);
    EXPECT_NEAR (expected["mix"], 0.25, 1e-5);

    auto restored = loadBundle (bundlePath (c));
    restoreState (*restored, saved);
    // Queued messages run before the state is read.
    pumpMessages();

    const auto state = readStoredState (*restored);
    EXPECT_EQ (state.program, 3);
    // Both the stored program attribute and the host-visible current program must be 3.
    EXPECT_EQ (restored->getCurrentProgram(), 3);
    expectValues (c, state, expected.values);
    EXPECT_EQ (state["bypass"], 1.0);
}

// Qt and GTK hosts run in the user's locale; a project saved and reopened there keeps every value.
TEST_P (SingleHost, StateRoundTripInADecimalCommaLocale)
{
    DecimalCommaLocale locale;
    // Without the locale, HV_SKIP_OUTSIDE_CI is used with the locale's missing message.
    if (! locale.isActive())
        HV_SKIP_OUTSIDE_CI (DecimalCommaLocale::missingMessage);

    auto source = loadBundle (bundlePath (c));
    source->setCurrentProgram (2);
    const auto& specs = c.specs();
    // Every row before "bypass" gets its own fractional value from 0.1 rising by 0.8 / bypass per
    // row, so row 0 stores 0.1 and a row halfway stores 0.5, each needing a decimal separator.
    for (size_t row = 0; row < ParamRow::bypass; ++row)
        setParameter (*source, specs[row].id, 0.1f + 0.8f * (float) row / ParamRow::bypass);
    setParameter (*source, "bypass", 1.0f);
    pumpMessages (10);
    const auto saved = saveState (*source);
    const auto expected = readStoredState (*source);

    auto restored = loadBundle (bundlePath (c));
    restoreState (*restored, saved);
    pumpMessages();

    const auto state = readStoredState (*restored);
    EXPECT_EQ (state.program, 2);
    expectValues (c, state, expected.values);
    EXPECT_EQ (state["bypass"], 1.0);
}

TEST_P (SingleHost, RestoreGivesEveryParameterExactlyItsStoredValue)
{
    std::vector<SteppedParameter> params;
    // Toggle rows carry 2 and every other row 0; four seeds give four differing restores on the
    // same instance.
    for (const auto& spec : c.specs())
        params.push_back ({ spec.id, spec.kind == ParamKind::toggle ? 2 : 0 });

    auto plugin = loadBundle (bundlePath (c));
    for (std::uint32_t seed : { 1u, 2u, 3u, 4u })
        expectExactRestore (*plugin, params, seed);
}

namespace
{
    // The plug-in's own blob with its program attribute and some values replaced.
    juce::MemoryBlock craftedBlob (juce::AudioPluginInstance& plugin, const juce::String& rootTag,
                                   const juce::String& program, const std::map<juce::String, juce::String>& values)
    {
        // Starts from the plug-in's own XML, so only the tag, program and listed values differ
        // from a state it wrote.
        auto xml = pluginStateXml (plugin);
        xml->setTagName (rootTag);
        // An empty program string drops the attribute instead of writing an empty one.
        if (program.isEmpty())
            xml->removeAttribute ("program");
        else
            xml->setAttribute ("program", program);
        // Only PARAMs whose id is listed change; listed ids with no PARAM are passed over.
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (auto it = values.find (param->getStringAttribute ("id")); it != values.end())
                param->setAttribute ("value", it->second);
        return binaryXmlBlob (*xml);
    }
}

TEST_P (SingleHost, StoredProgramOutsideTheListRestoresAsZeroWithoutAPreset)
{
    // Values no preset holds, so a preset applied over them would show.
    const std::map<juce::String, juce::String> edits { { "mix", "0.3" }, { "ceiling", "-12" }, { "bypass", "1" } };

    // Out-of-range, unparseable and missing programs must restore as 0; "2" is the in-range case
    // that keeps its number.
    for (const char* stored : { "12", "-1", "99999", "abc", "", "2" })
    {
        SCOPED_TRACE (stored);
        auto plugin = loadBundle (bundlePath (c));
        const auto blob = craftedBlob (*plugin, "STATE", stored, edits);
        // Program 1 before the restore, so a restore that left the program alone would show as 1.
        plugin->setCurrentProgram (1);
        restoreState (*plugin, hostStateWithBlob (blob));
        pumpMessages();

        const int expectedProgram = juce::String (stored) == "2" ? 2 : 0;
        // The blob comes from a fresh instance, so its unedited rows hold program 0's values;
        // keeping the edits means no preset was applied over them, even for "2".
        auto expected = presetValues (c, 0, 1.0);
        expected["mix"] = 0.3;
        expected["ceiling"] = -12.0;

        const auto state = readStoredState (*plugin);
        EXPECT_EQ (state.program, expectedProgram);
        EXPECT_EQ (plugin->getCurrentProgram(), expectedProgram);
        expectValues (c, state, expected);
    }
}

TEST_P (SingleHost, StoredValuesThatAreNotFiniteRestoreAsDefaults)
{
    const auto& specs = c.specs();
    auto plugin = loadBundle (bundlePath (c));
    // The lower-case root is still read: the expectations below are the blob's values, not program
    // 1's.
    const auto blob = craftedBlob (*plugin, "state", "0",
                                   { { "mix", "nan" }, { "ceiling", "-inf" }, { specs[3].id, "inf" },
                                     { "input", "-100" }, { "output", "1e30" }, { specs[0].id, "1e9" },
                                     { specs[1].id, "garbage" } });
    plugin->setCurrentProgram (1);
    restoreState (*plugin, hostStateWithBlob (blob));
    pumpMessages();

    // Non-finite and unparseable values fall back to the row default; finite values out of range
    // are clamped, "-100" to the input minimum, "1e30" to the output maximum and "1e9" to row 0's
    // maximum.
    auto expected = presetValues (c, 0, 0.0);
    expected["mix"] = specs[(size_t) ParamRow::mix].defaultValue;
    expected["ceiling"] = specs[(size_t) ParamRow::ceiling].defaultValue;
    expected[specs[3].id] = specs[3].defaultValue;
    expected[specs[1].id] = specs[1].defaultValue;
    expected["input"] = specs[(size_t) ParamRow::input].min;
    expected["output"] = specs[(size_t) ParamRow::output].max;
    expected[specs[0].id] = specs[0].max;

    const auto state = readStoredState (*plugin);
    EXPECT_EQ (state.program, 0);
    expectValues (c, state, expected);

    // And the engine runs on them without producing anything but numbers.
    ASSERT_TRUE (prepare (*plugin, 48000.0, 256));
    // Two channels of 4096 noise samples with seeds 3 and 4, run in 256-sample blocks.
    std::vector<std::vector<float>> audio { testNoise (4096, 0.5f, 3), testNoise (4096, 0.5f, 4) };
    runBlocks (*plugin, audio, 256);
    for (const auto& channel : audio)
        for (float x : channel)
            ASSERT_TRUE (std::isfinite (x));
}

TEST_P (SingleHost, ForeignAndDamagedBlobsAreIgnored)
{
    auto plugin = loadBundle (bundlePath (c));
    plugin->setCurrentProgram (2);
    setParameter (*plugin, "mix", 0.4f);
    const auto before = readStoredState (*plugin);

    juce::MemoryBlock garbage;
    // 300 copies of a 10-byte pattern, 3000 bytes in all.
    for (int i = 0; i < 300; ++i)
        garbage.append ("\x13\xff\x00garbage", 10);

    // A chain root, an unknown root, random bytes, an empty blob and a 4-byte one; each must leave
    // program 2 and the edited mix in place.
    const juce::MemoryBlock blobs[] {
        craftedBlob (*plugin, "CHAIN", "5", { { "mix", "0.9" } }),
        craftedBlob (*plugin, "PARAMS", "5", { { "mix", "0.9" } }),
        garbage,
        juce::MemoryBlock(),
        juce::MemoryBlock ("VC2!", 4),
    };

    for (const auto& blob : blobs)
    {
        restoreState (*plugin, hostStateWithBlob (blob));
        pumpMessages();
        const auto after = readStoredState (*plugin);
        EXPECT_EQ (after.program, 2);
        expectValues (c, after, before.values);
    }
}

// The host's bypass button is the effect's "bypass": on, the sound passes bit for bit.
TEST_P (SingleHost, HostBypassIsBitIdenticalInMonoAndStereo)
{
    // The id names the parameter that the host's bypass drives.
    expectHostBypassPassesSound (bundlePath (c), "bypass");
}

// Switched back on after a bypass, the effect plays nothing of what it held before.
TEST_P (SingleHost, BackFromBypassThereIsNoOldTail)
{
    constexpr int block = 512;
    // Every program, each on a fresh instance at 48 kHz in 512-sample blocks.
    for (int program = 0; program < c.numPrograms; ++program)
    {
        SCOPED_TRACE (c.presets()[(size_t) program].name);
        auto plugin = loadBundle (bundlePath (c), 48000.0, block);
        plugin->setCurrentProgram (program);
        expectNoTailAfterHostBypass (*plugin, block);
    }
}

TEST_P (SingleHost, OutputMatchesTheEngineRunDirectly)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    // Half a second at 48 kHz, with different seeds so the stereo channels differ.
    const auto input = testNoise (24000, 0.5f, 21);
    const auto other = testNoise (24000, 0.5f, 22);

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto plugin = loadBundle (bundlePath (c), rate, block);
        // Mix is set before the state is read, so the direct render uses the same values.
        setParameter (*plugin, "mix", 0.6f);
        const auto state = readStoredState (*plugin);
        ASSERT_TRUE (prepare (*plugin, rate, block, channels));

        std::vector<std::vector<float>> audio { input };
        if (channels == 2)
            audio.push_back (other);
        runBlocks (*plugin, audio, block);

        // Mono goes in as a copy of itself and comes out as the average of the engine's outputs.
        std::vector<float> left = input, right = channels == 2 ? other : input;
        c.render (state, rate, block, left, right);

        for (size_t i = 0; i < input.size(); ++i)
        {
            // 1e-5 per sample; ASSERT stops at the first mismatch and reports its index.
            if (channels == 1)
                ASSERT_NEAR (audio[0][i], (left[i] + right[i]) * 0.5f, 1e-5f) << i;
            else
            {
                ASSERT_NEAR (audio[0][i], left[i], 1e-5f) << i;
                ASSERT_NEAR (audio[1][i], right[i], 1e-5f) << i;
            }
        }
    }
}

TEST_P (SingleHost, SurvivesRatesBlockSizesAndBadSamples)
{
    // Four rates times mono and stereo, each a fresh instance running half a second, (int) rate /
    // 2 samples; the return counts non-finite samples and must be 0.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " ch");
            auto plugin = loadBundle (bundlePath (c), rate, 512);
            ASSERT_TRUE (prepare (*plugin, rate, 512, channels));
            EXPECT_EQ (runRoughBlocks (*plugin, channels, 512, (int) rate / 2, 7), 0);
        }
}

TEST_P (SingleHost, SurvivesAutomationFromAnotherThreadAndPreparingAgain)
{
    auto plugin = loadBundle (bundlePath (c));
    ASSERT_TRUE (prepare (*plugin, 44100.0, 1024));

    std::atomic<bool> running { true };
    std::thread automation ([&]
    {
        // A fixed seed makes the sequence of automated rows and values repeat on every run.
        Xorshift random { 99 };
        const auto& specs = c.specs();
        while (running.load())
        {
            // Every row but "bypass", whose passing through of bad samples is by design.
            const auto& spec = specs[(size_t) random.upTo (ParamRow::bypass - 1)];
            // Values in thousandths, from 0 up to just under 1.
            findParameter (*plugin, spec.id)->setValueNotifyingHost ((float) random.upTo (1000) / 1000.0f);
        }
    });

    // One second at 44.1 kHz in 1024-sample blocks, then half a second at 96 kHz in 300-sample
    // blocks and half a second mono at 48 kHz in 64-sample blocks, all with the thread still
    // writing.
    int nonFinite = runRoughBlocks (*plugin, 2, 1024, 44100, 5);

    // A new rate mid-sound, as a host does when the project's rate changes.
    ASSERT_TRUE (prepare (*plugin, 96000.0, 300));
    nonFinite += runRoughBlocks (*plugin, 2, 300, 96000, 6);
    ASSERT_TRUE (prepare (*plugin, 48000.0, 64, 1));
    nonFinite += runRoughBlocks (*plugin, 1, 64, 24000, 8);

    // The thread is stopped and joined before the check, so it never touches the plug-in once the
    // test's scope ends.
    running.store (false);
    automation.join();
    EXPECT_EQ (nonFinite, 0);
}

// One instantiation per row of pluginCases, named by caseName.
INSTANTIATE_TEST_SUITE_P (Bundles, SingleHost, ::testing::ValuesIn (pluginCases()), caseName);
