#!/usr/bin/env bash
# Prints the decoders' cost over a whole PC floppy captured as flux (bench/README.md): the
# user-space instructions per flux transition of decoding it (callgrind, counting only the
# decoding of each track: PLL, MFM, merge, the track's oddities), and the peak resident
# size of the benchmark, for a capture in a 300 rpm drive, one in a 360 rpm drive and a
# damaged one.
#   bench/measure_decode.sh [BUILD_DIR]      (default: build-measure)
# It builds bench_decode (Release) in BUILD_DIR first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-measure}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
for tool in valgrind /usr/bin/time; do
    command -v "$tool" >/dev/null || {
        echo "measure_decode: $tool is missing (scripts/ensure-deps.sh bench installs it)" >&2
        exit 2
    }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPSCONV_TESTS=OFF -DPSCONV_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target bench_decode >/dev/null
bench=$(realpath "$build/bench/bench_decode")
work=$(mktemp -d "${TMPDIR:-/tmp}/psconv-measure-decode-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "decoding a PC floppy's flux, 2 x 40 tracks of 3 revolutions, kept as SCP keeps it"
for scenario in clean 360 damaged; do
    valgrind --tool=callgrind --toggle-collect='*Decode_Track*' \
        --callgrind-out-file="$work/$scenario.out" "$bench" "$scenario" >"$work/$scenario.txt" \
        2>"$work/$scenario.valgrind" || {
        echo "measure_decode: the $scenario run failed: $(tail -3 "$work/$scenario.valgrind")" >&2
        exit 1
    }
    /usr/bin/time -v -o "$work/$scenario.time" "$bench" "$scenario" >/dev/null
    collected=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/$scenario.out")
    transitions=$(awk '{ print $2 }' "$work/$scenario.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$scenario.time")
    awk -v n="$scenario" -v c="$collected" -v t="$transitions" -v p="$peak" \
        -v line="$(cat "$work/$scenario.txt")" 'BEGIN {
        printf "%-8s %.2f instructions per transition (%d over %d), peak %d KB\n", n, c / t, c, t, p
        printf "         %s\n", line
    }'
done
