#pragma once

// A test that finds a piece of the machine missing (a display, XTest, a decimal-comma locale) skips
// with the reason on a desk. In CI (CI set, as CI services and .ci/run do) the same reason fails it:
// there a missing piece is a broken runner, and skips would pass a whole group of tests unseen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool runningInCI()
{
    const char* ci = std::getenv ("CI");
    return ci != nullptr && *ci != '\0' && std::strcmp (ci, "0") != 0 && std::strcmp (ci, "false") != 0;
}

// Returns from the calling function, as GTEST_SKIP does.
#define HV_SKIP_OUTSIDE_CI(reason)                                                          \
    do                                                                                      \
    {                                                                                       \
        if (runningInCI())                                                                  \
            GTEST_FAIL() << (reason) << " (CI is set, so this fails instead of skipping)"; \
        else                                                                                \
            GTEST_SKIP() << (reason);                                                       \
    } while (false)
