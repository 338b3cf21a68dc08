#!/usr/bin/env bash
# Times "psconv get-all" over many demo-sized images against a plain cp of the same
# images, and prints both and their ratio.
#   scripts/bench-get-all.sh [COUNT] [BUILD_DIR]     (defaults: 1000, build)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000}
build=${2:-build}
psconv=$build/psconv
mkpsys=$build/tools/volume_builder/mkpsys
for tool in "$psconv" "$mkpsys"; do
    if [ ! -x "$tool" ]; then
        echo "bench-get-all: $tool is missing; build the psconv and mkpsys targets first" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/psconv-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/images" "$work/out" "$work/copy"
"$mkpsys" demo "$work/images/disk0001.img"
for ((i = 2; i <= count; i++)); do
    cp "$work/images/disk0001.img" "$work/images/$(printf 'disk%04d.img' "$i")"
done
sync

now() { date +%s.%N; }

t0=$(now)
"$psconv" get-all "$work"/images/*.img -C "$work/out" 2>"$work/get-all.err"
t1=$(now)
cp "$work"/images/*.img "$work/copy/"
t2=$(now)

files=$(find "$work/out" -type f ! -name .psconv-image | wc -l)
bytes_in=$(du -sb "$work/images" | cut -f1)
bytes_out=$(du -sb "$work/out" | cut -f1)
awk -v n="$count" -v f="$files" -v bi="$bytes_in" -v bo="$bytes_out" \
    -v t0="$t0" -v t1="$t1" -v t2="$t2" 'BEGIN {
    g = t1 - t0
    c = t2 - t1
    printf "images: %d (%d bytes), converted files: %d (%d bytes)\n", n, bi, f, bo
    printf "psconv get-all: %.3f s (%.2f ms per image)\n", g, 1000 * g / n
    printf "cp:             %.3f s (%.2f ms per image)\n", c, 1000 * c / n
    printf "ratio get-all / cp: %.1f\n", (c > 0 ? g / c : 0)
}'
if [ -s "$work/get-all.err" ]; then
    echo "messages of get-all:" >&2
    head -5 "$work/get-all.err" >&2
fi
