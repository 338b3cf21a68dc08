#!/usr/bin/env bash
# Builds and runs every test: a normal build, then one with address and
# undefined-behaviour sanitizers; last, each fuzz target briefly on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
jobs=$(nproc)
for variant in normal sanitize; do
    dir=build
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if [ "$variant" = sanitize ]; then
        dir=build-sanitize
        flags+=(-DPSCONV_SANITIZE=ON)
    fi
    echo "=== $variant build ==="
    cmake -S . -B "$dir" "${flags[@]}" >/dev/null
    cmake --build "$dir" -j"$jobs"
    ctest --test-dir "$dir" --output-on-failure -j"$jobs"
done
echo "=== fuzz (20 s per target) ==="
FUZZ_SEED=1 scripts/fuzz.sh 20
