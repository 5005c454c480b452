#!/usr/bin/env bash
# Builds everything and runs every test: the Release build, then our code under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)
export CCACHE_BASEDIR="$PWD"

run_tests() {
    # Editor tests need an X server; xvfb-run starts a private one.
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$1" --output-on-failure --parallel "$jobs" --timeout 900
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHV_WARNINGS_AS_ERRORS=ON -DHV_BUILD_TESTS=ON -DHV_BUILD_BENCHMARKS=ON
cmake --build build --parallel "$jobs"
run_tests build

# Same JUCE flags as above, so ccache serves the JUCE objects; only our code is instrumented.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DHV_SANITIZE=ON -DHV_BUILD_TESTS=ON -DHV_BUILD_BENCHMARKS=OFF
cmake --build build-asan --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
