#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz: clang++ with the address, undefined-behaviour
# and fuzzer sanitizers) and runs each one on its corpus for SECONDS_PER_TARGET (60 when
# not given). The targets are those fuzz/CMakeLists.txt lists (PSCONV_FUZZ_TARGETS); the
# corpus of each grows in build-fuzz/corpus/TARGET from the builder-made seeds, and its
# longest input sets the longest that the fuzzer makes. Each target's executions a second,
# the figure to watch, are printed after its run.
# A crash, a sanitizer report, a broken promise of a target, an input that runs longer than
# 25 seconds (a hang) or one that needs more than 2 GB fails the run; the input is kept as
# build-fuzz/artifacts/TARGET-crash-* (or -timeout-*, -oom-*) and the log beside it.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
# FUZZ_SEED=N makes the mutations repeatable (the tests' short run uses 1); without it each
# run explores anew.
# To run one input again: build-fuzz/fuzz/TARGET FILE
set -euo pipefail
seconds=${1:-60}
seed=${FUZZ_SEED:-0}  # 0: libFuzzer picks one
cd "$(dirname "$0")/.."
root=$PWD
scripts/ensure-deps.sh test
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPSCONV_FUZZ=ON -DPSCONV_TESTS=OFF -DPSCONV_WERROR=ON >/dev/null
cmake --build build-fuzz -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target fuzz_all
mapfile -t targets <build-fuzz/fuzz/targets.txt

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
for target in "${targets[@]}"; do
    # The longest input is the corpus's longest, but for the decoders' and the flux readers'
    # targets, which take a few tracks' worth: a longer one is no more use to them.
    limit=()
    case $target in
        fuzz_mfm | fuzz_gcr | fuzz_scp | fuzz_hfe | fuzz_woz) limit=(-max_len=16384) ;;
        fuzz_flux | fuzz_kryoflux) limit=(-max_len=8192) ;;
    esac
    mkdir -p "$corpus/$target"
    inputs=("$corpus/$target")
    if [[ -d $seeds/$target ]]; then
        inputs+=("$seeds/$target")
    fi
    log=$artifacts/$target.log
    echo "=== $target, ${seconds}s ==="
    if ! build-fuzz/fuzz/"$target" -max_total_time="$seconds" -seed="$seed" -timeout=25 \
        -rss_limit_mb=2048 "${limit[@]}" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "${inputs[@]}" 2>"$log"; then
        tail -n 60 "$log"
        echo "$target FAILED: see $log"
        status=1
    fi
    awk '/^stat::number_of_executed_units:/ { runs = $2 }
         /^stat::average_exec_per_sec:/ { rate = $2 }
         /^stat::peak_rss_mb:/ { rss = $2 }
         END { if (runs != "") printf "%s: %d inputs a second (%d in all), peak RSS %d MB\n", target, rate, runs, rss }' \
        target="$target" "$log"
done
exit $status
