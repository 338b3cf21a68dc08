#!/usr/bin/env bash
# Builds and runs every test with warnings as errors: a Release build with GCC, from which
# the Debian package is made and checked; a Release build with clang; a build with address
# and undefined-behaviour sanitizers; last, each fuzz target briefly on its seed corpus.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh test
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# The compiler is chosen when DIR is first configured.
build_and_test() {  # TITLE DIR COMPILER CMAKE_OPTION...
    local title=$1 dir=$2 compiler=$3
    shift 3
    echo "=== $title ==="
    CXX=$compiler cmake -S . -B "$dir" -DPSCONV_TESTS=ON -DPSCONV_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

build_and_test "GCC Release build" build g++ -DCMAKE_BUILD_TYPE=Release
echo "=== install and Debian package ==="
scripts/check-package.sh build
build_and_test "clang Release build" build-clang clang++ -DCMAKE_BUILD_TYPE=Release
build_and_test "sanitizer build" build-sanitize g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPSCONV_SANITIZE=ON
echo "=== fuzz (20 s per target) ==="
FUZZ_SEED=1 scripts/fuzz.sh 20
