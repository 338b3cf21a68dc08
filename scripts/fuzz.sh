#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz: clang++ with the address, undefined-behaviour
# and fuzzer sanitizers) and runs each one on its corpus for SECONDS_PER_TARGET (60 when
# not given). The corpus grows in build-fuzz/corpus/TARGET from the builder-made seeds.
# A crash, a sanitizer report, a broken promise of a target, an input that runs longer than
# 25 seconds (a hang) or one that needs more than 2 GB fails the run; the input is kept as
# build-fuzz/artifacts/TARGET-crash-* (or -timeout-*, -oom-*) and the log beside it.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
# FUZZ_SEED=N makes the mutations repeatable (the tests' short run uses 1); without it each
# run explores anew.
# To run one input again: build-fuzz/fuzz/fuzz_TARGET FILE
set -euo pipefail
seconds=${1:-60}
seed=${FUZZ_SEED:-0}  # 0: libFuzzer picks one
cd "$(dirname "$0")/.."
root=$PWD
scripts/ensure-deps.sh test
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPSCONV_FUZZ=ON -DPSCONV_TESTS=OFF -DPSCONV_WERROR=ON >/dev/null
cmake --build build-fuzz -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target fuzz_all

# Absolute paths: the targets run each input in a directory of their own.
corpus=$root/build-fuzz/corpus
artifacts=$root/build-fuzz/artifacts
seeds=$root/build-fuzz/fuzz/seeds
mkdir -p "$artifacts"
# Each input makes, writes and removes a directory of its own: in memory where there is
# room for it, unless TMPDIR says otherwise.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
status=0
# The program's targets take a whole floppy and more; the decoders' take a few tracks' worth.
for target in directory convert dialogue shape recover container mfm gcr flux scp kryoflux hfe woz; do
    case $target in
        mfm | gcr | scp | hfe | woz) max_len=16384 ;;
        flux | kryoflux) max_len=8192 ;;
        *) max_len=330000 ;;
    esac
    mkdir -p "$corpus/$target"
    log=$artifacts/$target.log
    echo "=== fuzz_$target, ${seconds}s ==="
    if ! build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -seed="$seed" -timeout=25 \
        -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "$corpus/$target" "$seeds/$target" 2>"$log"; then
        tail -n 60 "$log"
        echo "fuzz_$target FAILED: see $log"
        status=1
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
done
exit $status
