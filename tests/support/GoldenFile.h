#pragma once

// Golden-output files: raw little-endian float32 samples under tests/data.
// Regenerating one is a deliberate act: run the test with HV_REGENERATE_GOLDEN=1 and review the diff.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline std::string goldenPath (const std::string& name) { return std::string (HV_TEST_DATA_DIR) + "/" + name; }

inline void expectMatchesGolden (const std::string& name, const std::vector<float>& actual, float tolerance = 1e-5f)
{
    const auto path = goldenPath (name);

    if (const char* regen = std::getenv ("HV_REGENERATE_GOLDEN"); regen != nullptr && std::string (regen) == "1")
    {
        std::ofstream out (path, std::ios::binary);
        out.write (reinterpret_cast<const char*> (actual.data()), (std::streamsize) (actual.size() * sizeof (float)));
        ASSERT_TRUE (out.good()) << "cannot write " << path;
        return;
    }

    std::ifstream in (path, std::ios::binary);
    ASSERT_TRUE (in.good()) << "missing golden file " << path << " (generate it with HV_REGENERATE_GOLDEN=1)";
    std::vector<float> expected (actual.size());
    in.read (reinterpret_cast<char*> (expected.data()), (std::streamsize) (expected.size() * sizeof (float)));
    ASSERT_EQ ((size_t) in.gcount(), expected.size() * sizeof (float)) << "golden file " << path << " has another length";
    ASSERT_EQ (in.peek(), std::char_traits<char>::eof()) << "golden file " << path << " is longer than the render";

    size_t mismatches = 0, first = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        if (! (std::fabs (actual[i] - expected[i]) <= tolerance) && mismatches++ == 0)
            first = i;
    EXPECT_EQ (mismatches, 0u) << "first mismatch at sample " << first << ": " << actual[first] << " vs " << expected[first];
}
