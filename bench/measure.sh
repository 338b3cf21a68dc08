#!/usr/bin/env bash
# Prints the three speed figures of psconv (bench/README.md says what each one measures):
#   1. user-space instructions per source byte of a menu batch (item 3), by callgrind;
#   2. get-all over COUNT demo images against cp -r of the tree it writes (wall, user,
#      system), and its peak resident size over COUNT and over BIG images;
#   3. psconv list of one image against cat of it, as whole processes.
#   bench/measure.sh [BUILD_DIR] [COUNT] [BIG]      (defaults: build-measure, 1000, 10000)
# It builds psconv, mkpsys and bench_volume (Release) in BUILD_DIR first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-measure}
count=${2:-1000}
big=${3:-10000}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
for tool in valgrind /usr/bin/time; do
    command -v "$tool" >/dev/null || {
        echo "measure: $tool is missing (scripts/ensure-deps.sh bench installs it)" >&2
        exit 2
    }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPSCONV_TESTS=OFF -DPSCONV_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target psconv mkpsys bench_volume >/dev/null
psconv=$(realpath "$build/psconv")
mkpsys=$(realpath "$build/tools/volume_builder/mkpsys")

work=$(mktemp -d "${TMPDIR:-/tmp}/psconv-measure-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "measure: $*" >&2
    exit 1
}

echo "psconv: $("$psconv" --version), $(git describe --always --dirty 2>/dev/null || echo '?')"

# 1. Instructions of the batch: the run over the volume minus a run that starts and quits,
# each in an empty directory, its menu answers through a pipe.
"$build/bench/bench_volume" "$work/batch.img" >"$work/volume.txt"
source_bytes=$(awk '{ print $3 }' "$work/volume.txt")
instructions() {  # NAME ANSWERS: the instructions callgrind counts in one run
    local dir=$work/$1
    mkdir "$dir"
    (cd "$dir" && printf "$2" | valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" \
        "$psconv" -a "$work/batch.img" >/dev/null 2>"$work/$1.valgrind") ||
        fail "the $1 run failed: $(tail -3 "$work/$1.valgrind")"
    awk '/^(summary|totals):/ { print $2; exit }' "$work/$1.out"
}
batch=$(instructions batch '3\na\n5\n')
quit=$(instructions quit '5\n')
files=$(find "$work/batch" -type f | wc -l)
[ "$files" -eq 77 ] || fail "the batch wrote $files files, not 77"
awk -v b="$batch" -v q="$quit" -v s="$source_bytes" 'BEGIN {
    printf "1. menu batch, 77 files of %d bytes (their blocks): %d instructions, start and quit %d\n",
           s, b, q
    printf "   %.1f user-space instructions per source byte\n", (b - q) / s
}'

# 2. get-all into an empty directory, then cp -r of the tree it wrote. The COUNT images are
# copies of the demo image; the BIG ones are names (hard links) of those copies.
mkdir "$work/images" "$work/many"
"$mkpsys" demo "$work/images/disk00001.img"
for ((i = 2; i <= count; i++)); do
    cp "$work/images/disk00001.img" "$work/images/$(printf 'disk%05d.img' "$i")"
done
for ((i = 1; i <= big; i++)); do
    ln "$work/images/$(printf 'disk%05d.img' $(((i - 1) % count + 1)))" \
        "$work/many/$(printf 'disk%05d.img' "$i")"
done
sync
timed() {  # LOG COMMAND...: runs it under /usr/bin/time -v; the wall time to the ms in LOG.wall
    local log=$1 start end
    shift
    start=$(date +%s%N)
    /usr/bin/time -v -o "$log" "$@" 2>"$log.err" || fail "$* failed: $(head -3 "$log.err")"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000)) >"$log.wall"
}
field() {  # LOG FIELD: a value of /usr/bin/time -v
    awk -F': ' -v f="$2" '$1 ~ f { print $2; exit }' "$1"
}
(cd "$work/images" && timed "$work/get-all.time" "$psconv" get-all -C "$work/out" ./*.img)
sync
timed "$work/cp.time" cp -r "$work/out" "$work/copy"
sync
(cd "$work/many" && timed "$work/get-all-big.time" "$psconv" get-all -C "$work/out-big" ./*.img)
out_files=$(find "$work/out" -type f ! -name .psconv-image | wc -l)
out_bytes=$(du -sb "$work/out" | cut -f1)
big_files=$(find "$work/out-big" -type f ! -name .psconv-image | wc -l)
[ "$big_files" -eq $((out_files * big / count)) ] ||
    fail "get-all over $big images wrote $big_files files"
for log in get-all cp get-all-big; do
    printf '%s %s %s %s %s\n' "$log" "$(awk '{ print $1 / 1000 }' "$work/$log.time.wall")" \
        "$(field "$work/$log.time" 'User time')" "$(field "$work/$log.time" 'System time')" \
        "$(field "$work/$log.time" 'Maximum resident set size')"
done >"$work/times.txt"
awk -v n="$count" -v big="$big" -v f="$out_files" -v bytes="$out_bytes" '
    { wall[$1] = $2; user[$1] = $3; sys[$1] = $4; rss[$1] = $5 }
    END {
        printf "2. get-all over %d demo images: %d files, %d bytes in the tree\n", n, f, bytes
        printf "   get-all   wall %6.3f s  user %6.2f s  sys %6.2f s  peak %6d KB\n",
               wall["get-all"], user["get-all"], sys["get-all"], rss["get-all"]
        printf "   cp -r     wall %6.3f s  user %6.2f s  sys %6.2f s\n",
               wall["cp"], user["cp"], sys["cp"]
        printf "   get-all / cp -r: wall %.2f, sys %.2f\n",
               wall["get-all"] / wall["cp"], (sys["cp"] > 0 ? sys["get-all"] / sys["cp"] : 0)
        printf "   get-all over %d images: wall %.2f s, peak %d KB (%d KB over %d)\n",
               big, wall["get-all-big"], rss["get-all-big"], rss["get-all"], n
    }' "$work/times.txt"

# 3. A scripted command's start-up: list of one image against cat of it.
image=$work/images/disk00001.img
if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 20 --runs 500 --export-json "$work/startup.json" \
        "$psconv list $image" "cat $image" >/dev/null 2>&1
    means=$(awk -F': *' '/"mean"/ { sub(",", "", $2); printf "%s ", $2 }' "$work/startup.json")
else
    runs=500
    loop() {
        local start end
        start=$(date +%s%N)
        for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
        end=$(date +%s%N)
        awk -v d=$((end - start)) -v r="$runs" 'BEGIN { print d / r / 1e9 }'
    }
    means="$(loop "$psconv" list "$image") $(loop cat "$image")"
fi
read -r list_mean cat_mean <<<"$means"
awk -v l="$list_mean" -v c="$cat_mean" 'BEGIN {
    printf "3. psconv list of one image %.2f ms, cat of it %.2f ms: %.2fx\n",
           1000 * l, 1000 * c, l / c
}'
