#!/usr/bin/env bash
# Builds everything and runs every test: the Release build, our code under ASan + UBSan, then the
# fuzz targets (clang) replaying their seed corpora and fuzzing a bounded number of executions.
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

# Same JUCE flags as above, so ccache serves the JUCE objects; only our code is instrumented.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DHV_SANITIZE=ON -DHV_BUILD_TESTS=ON -DHV_BUILD_BENCHMARKS=OFF
cmake --build build-asan --parallel "$jobs"
# LeakSanitizer's own tracer now and then crashes while a host test exits with a loaded plug-in's
# JUCE threads still running ("Tracer caught signal 11"): one retry, so a real report fails both tries.
ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan --repeat until-pass:2

# The fuzz targets need clang, so JUCE is compiled once more in a build directory of their own.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
      -DHV_FUZZ=ON -DHV_SANITIZE=ON -DHV_BUILD_TESTS=OFF -DHV_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz --parallel "$jobs" --target hv_fuzz
ctest --test-dir build-fuzz --output-on-failure --parallel "$jobs" --timeout 900
