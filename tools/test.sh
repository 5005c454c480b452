#!/usr/bin/env bash
# Builds everything and runs every test, each once and without retries: the Release build (GCC, warnings
# as errors), then the clang build: the whole tree again with warnings as errors, ASan + UBSan and fuzzing
# coverage, where the tests run once more under the sanitizers and the fuzz targets replay their seed
# corpora and fuzz a bounded number of executions.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)
export CCACHE_BASEDIR="$PWD"

run_tests() {
    # Editor tests need an X server; xvfb-run starts a private one.
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$1" --output-on-failure --parallel "$jobs" --timeout 900 "${@:2}"
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHV_WARNINGS_AS_ERRORS=ON -DHV_BUILD_TESTS=ON -DHV_BUILD_BENCHMARKS=ON
cmake --build build --parallel "$jobs"
run_tests build

# The sanitizer runtimes of GCC 12 and clang 14 take a dynamic thread-local block that happens to sit 16
# bytes into a page for a glibc 2.19 header, and LeakSanitizer's scan at exit then reads a made-up range and
# dies ("Tracer caught signal 11") once in a few dozen host-test runs. Dynamic TLS (the loaded bundles')
# holds no heap pointers of ours, so it is left out of the scan.
export ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1

# The fuzz targets need clang, so JUCE is compiled once more here, instrumented as our code is; the same
# tree builds everything else with clang, warnings as errors, and is the sanitizer pass for every test.
# (-DHV_SANITIZE=ON alone instruments only our code, for a quicker sanitizer build by hand.)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
      -DHV_FUZZ=ON -DHV_SANITIZE=ON -DHV_WARNINGS_AS_ERRORS=ON -DHV_BUILD_TESTS=ON -DHV_BUILD_BENCHMARKS=ON
cmake --build build-fuzz --parallel "$jobs"
run_tests build-fuzz
