// Damaged and hostile project chunks handed to each bundle's audio component as a host hands them:
// each is refused whole or read in time that grows with its size, and nothing crashes or stalls.

#include "ComponentState.h"
#include "HostHarness.h"
#include "fuzz/HostileStates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

using namespace hosttest;

namespace
{
    // Each row gives the root tag and mix id passed to every reproducer and to the large-state
    // test: the chain bundle stores under "CHAIN" with "z_mix", and the single effects use "STATE"
    // with "mix".
    struct BundleCase
    {
        const char* product;
        const char* module;
        const char* root;
        const char* mixId;
    };

    const BundleCase bundles[] {
        { "Gorvel FX", HV_MODULE_GORVELFX, "STATE", "mix" },
        { "Wistrel FX", HV_MODULE_WISTRELFX, "STATE", "mix" },
        { "Zelvik FX", HV_MODULE_ZELVIKFX, "STATE", "mix" },
        { "Hollvane Chain", HV_MODULE_HOLLVANECHAIN, "CHAIN", "z_mix" },
    };

    // Builds the chunk with hostile::framed and copies its bytes into a MemoryBlock, the form
    // setComponentState is handed.
    juce::MemoryBlock blobOf (const std::string& text)
    {
        const auto blob = hostile::framed (text);
        return { blob.data(), blob.size() };
    }

    // Each test owns a HostRuntime for its whole run, and c refers to the current row of the
    // bundle table.
    class HostileState : public ::testing::TestWithParam<BundleCase>
    {
    protected:
        HostRuntime runtime;
        const BundleCase& c = GetParam();
    };

    void PrintTo (const BundleCase& c, std::ostream* os) { *os << c.product; }

    // Test names are the product with its spaces removed, so "Hollvane Chain" becomes
    // "HollvaneChain".
    std::string caseName (const ::testing::TestParamInfo<BundleCase>& info)
    {
        return juce::String (info.param.product).removeCharacters (" ").toStdString();
    }

    // Takes the component state, passes it through withoutWrapperData and decodes the rest as JUCE
    // binary XML; a failed decode gives null, which each caller asserts against.
    std::unique_ptr<juce::XmlElement> storedXml (juce::AudioPluginInstance& plugin)
    {
        const auto blob = withoutWrapperData (componentState (plugin));
        return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }

    // Seconds on the steady clock, printed per chunk so a slow read shows in the log without
    // failing the test.
    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
}

TEST_P (HostileState, HostileChunksAreRefusedAndTheStateKept)
{
    auto plugin = loadBundle (bundleOfModule (c.module));
    // Moving to program 3 first means a chunk that reset the plug-in to a fresh instance would
    // also fail the comparison below.
    plugin->setCurrentProgram (3);
    // Lets queued messages run so the program change is in the stored state before it is taken as
    // the reference.
    pumpMessages();
    const auto before = storedXml (*plugin);
    ASSERT_NE (before, nullptr);

    for (const auto& reproducer : hostile::reproducers)
    {
        SCOPED_TRACE (reproducer.name);
        const auto blob = blobOf (reproducer.text (c.root, c.mixId));
        const auto start = std::chrono::steady_clock::now();
        // Only the time is printed; a stall shows as this call not returning.
        setComponentState (*plugin, blob.getData(), blob.getSize());
        std::cout << c.product << ", " << reproducer.name << " (" << blob.getSize() << " bytes): "
                  << secondsSince (start) << " s" << std::endl;

        const auto after = storedXml (*plugin);
        ASSERT_NE (after, nullptr);
        // The whole tree, with attributes in the same order because of the false argument, must
        // equal the reference, so even a partly applied chunk fails.
        EXPECT_TRUE (after->isEquivalentTo (before.get(), false));
    }
}

// Just under the size limit: an attribute of escapes and thousands of repeated PARAMs are read
// (the first of each counts), in one pass.
TEST_P (HostileState, LargeStateWithinTheLimitIsRead)
{
    auto plugin = loadBundle (bundleOfModule (c.module));
    auto xml = storedXml (*plugin);
    ASSERT_NE (xml, nullptr);
    // Every PARAM with the mix id gets 0.25, the value that must come back.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == c.mixId)
            param->setAttribute ("value", "0.25");
    xml->setAttribute ("program", 2);
    // 100000 ampersands, each written out as an escape when the XML is serialised.
    xml->setAttribute ("x", juce::String (hostile::repeated ("&", 100000)));

    auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
    // The duplicates go in before the last closing tag, so they land inside the root element.
    const auto end = text.lastIndexOf ("</");
    // The 15000 extra PARAMs all say 0.75, so the 0.25 checked below proves only the first PARAM
    // of an id counts.
    text = text.substring (0, end) + juce::String (hostile::repeated ("<PARAM id=\"" + std::string (c.mixId) + "\" value=\"0.75\"/>", 15000))
         + text.substring (end);
    const auto blob = blobOf (text.toStdString());
    // The chunk must stay under 1 MiB, 1 << 20 bytes.
    ASSERT_LT (blob.getSize(), 1u << 20);

    const auto start = std::chrono::steady_clock::now();
    setComponentState (*plugin, blob.getData(), blob.getSize());
    std::cout << c.product << ", " << blob.getSize() << " bytes read in " << secondsSince (start) << " s" << std::endl;

    const auto after = storedXml (*plugin);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getIntAttribute ("program"), 2);
    // The child count equals that of the edited tree before the duplicates, so none of the 15000
    // extras are kept.
    EXPECT_EQ (after->getNumChildElements(), xml->getNumChildElements());
    EXPECT_DOUBLE_EQ (after->getChildByAttribute ("id", c.mixId)->getDoubleAttribute ("value"), 0.25);
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostileState, ::testing::ValuesIn (bundles), caseName);
