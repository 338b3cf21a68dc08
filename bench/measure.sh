#!/usr/bin/env bash
# Prints the speed figures of psconv (bench/README.md says what each one measures):
#   1. user-space instructions per source byte, by callgrind: of a menu batch (item 3), of
#      get-all over a volume of data and setup files, of get-all --text over a volume of
#      TEXT files, and the shape finder's share of that run;
#   2. get-all over COUNT demo images, with the default jobs and with --jobs 1, against cp -r
#      of the tree it writes and against the floor writer over that tree, in ROUNDS rounds
#      taking the four in turn (min, median and max), and get-all's peak resident size over
#      COUNT and over BIG images;
#   3. system calls per output file of get-all --jobs 1 over the COUNT images, by strace;
#   4. psconv list of one image against cat of it, as whole processes, in ROUNDS rounds.
#   bench/measure.sh [BUILD_DIR] [COUNT] [BIG] [ROUNDS]
#                    (defaults: build-measure, 1000, 10000, 5)
# It builds psconv, mkpsys, bench_volume and floor_writer (Release) in BUILD_DIR first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-measure}
count=${2:-1000}
big=${3:-10000}
rounds=${4:-5}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
for tool in valgrind callgrind_annotate /usr/bin/time strace; do
    command -v "$tool" >/dev/null || {
        echo "measure: $tool is missing (scripts/ensure-deps.sh bench installs it)" >&2
        exit 2
    }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPSCONV_TESTS=OFF -DPSCONV_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target psconv mkpsys bench_volume floor_writer >/dev/null
psconv=$(realpath "$build/psconv")
mkpsys=$(realpath "$build/tools/volume_builder/mkpsys")
floor=$(realpath "$build/bench/floor_writer")

work=$(mktemp -d "${TMPDIR:-/tmp}/psconv-measure-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "measure: $*" >&2
    exit 1
}
# min, median and max of the numbers on standard input, one a line, in the format given.
spread() {  # FORMAT
    sort -g | awk -v f="$1" '{ v[NR] = $1 }
        END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf f, v[1], m, v[NR]
        }'
}

echo "psconv: $("$psconv" --version), $(git describe --always --dirty 2>/dev/null || echo '?')"

# 1. Instructions, each run in an empty directory of its own: a conversion minus a run that
# does all of it but the conversion (the menu started and quit; a list of the same volume,
# which finds the volume's shape as get-all does).
"$build/bench/bench_volume" "$work/batch.img" >"$work/batch.txt"
"$build/bench/bench_volume" --text "$work/text.img" >"$work/text.txt"
batch_bytes=$(awk '{ print $3 }' "$work/batch.txt")
text_bytes=$(awk '{ print $3 }' "$work/text.txt")
instructions() {  # NAME ANSWERS COMMAND...: the instructions callgrind counts in one run
    local name=$1 answers=$2 dir=$work/$1
    shift 2
    mkdir "$dir"
    (cd "$dir" && printf "$answers" | valgrind --tool=callgrind \
        --callgrind-out-file="$work/$name.out" "$@" >/dev/null 2>"$work/$name.valgrind") ||
        fail "the $name run failed: $(tail -3 "$work/$name.valgrind")"
    awk '/^(summary|totals):/ { print $2; exit }' "$work/$name.out"
}
batch=$(instructions batch '3\na\n5\n' "$psconv" -a "$work/batch.img")
quit=$(instructions quit '5\n' "$psconv" -a "$work/batch.img")
files=$(find "$work/batch" -type f | wc -l)
[ "$files" -eq 77 ] || fail "the batch wrote $files files, not 77"
data=$(instructions data '' "$psconv" get-all "$work/batch.img")
data_list=$(instructions data-list '' "$psconv" list "$work/batch.img")
text=$(instructions text '' "$psconv" get-all --text "$work/text.img")
text_list=$(instructions text-list '' "$psconv" list "$work/text.img")
files=$(find "$work/text" -type f | wc -l)
[ "$files" -eq "$(awk '{ print $1 }' "$work/text.txt")" ] || fail "get-all --text wrote $files files"
shape=$(callgrind_annotate --inclusive=yes "$work/text.out" |
    awk '/volume::Find_Shape\(/ { gsub(",", "", $1); print $1; exit }')
awk -v b="$batch" -v q="$quit" -v bs="$batch_bytes" -v d="$data" -v dl="$data_list" \
    -v t="$text" -v tl="$text_list" -v ts="$text_bytes" -v shape="${shape:-0}" 'BEGIN {
    printf "1. user-space instructions per source byte (the bytes of the files'"'"' blocks)\n"
    printf "   data and setup files (77, %d bytes):\n", bs
    printf "     menu batch      %5.1f   (%d; start and quit %d)\n", (b - q) / bs, b, q
    printf "     get-all         %5.1f   (%d; list %d)\n", (d - dl) / bs, d, dl
    printf "   TEXT files (%d bytes):\n", ts
    printf "     get-all --text  %5.1f   (%d; list %d)\n", (t - tl) / ts, t, tl
    printf "   the shape finder: %d instructions, %.1f%% of the get-all --text run\n",
           shape, 100 * shape / t
}'

# 2. get-all into an empty directory, with the default jobs and with one, then cp -r and the
# floor writer of the tree it wrote, round after round. The COUNT images are copies of the demo image; the BIG ones are names
# (hard links) of those copies.
mkdir "$work/images" "$work/many" "$work/logs"
"$mkpsys" demo "$work/images/disk00001.img"
for ((i = 2; i <= count; i++)); do
    cp "$work/images/disk00001.img" "$work/images/$(printf 'disk%05d.img' "$i")"
done
for ((i = 1; i <= big; i++)); do
    ln "$work/images/$(printf 'disk%05d.img' $(((i - 1) % count + 1)))" \
        "$work/many/$(printf 'disk%05d.img' "$i")"
done
sync
timed() {  # LOG COMMAND...: runs it under /usr/bin/time -v, and appends to LOG.times its
    # wall time (to the ms), user and system time and peak resident size
    local log=$work/logs/$1 start end
    shift
    start=$(date +%s%N)
    /usr/bin/time -v -o "$log" "$@" 2>"$log.err" || fail "$* failed: $(head -3 "$log.err")"
    end=$(date +%s%N)
    printf '%s %s %s %s\n' "$(((end - start) / 1000000))" "$(field "$log" 'User time')" \
        "$(field "$log" 'System time')" "$(field "$log" 'Maximum resident set size')" \
        >>"$log.times"
}
field() {  # LOG FIELD: a value of /usr/bin/time -v
    awk -F': ' -v f="$2" '$1 ~ f { print $2; exit }' "$1"
}
for ((r = 1; r <= rounds; r++)); do
    rm -rf "$work/out" "$work/out-1" "$work/copy" "$work/floor"
    sync
    (cd "$work/images" && timed get-all "$psconv" get-all -C "$work/out" ./*.img)
    sync
    (cd "$work/images" && timed get-all-1 "$psconv" get-all --jobs 1 -C "$work/out-1" ./*.img)
    sync
    timed cp cp -r "$work/out" "$work/copy"
    sync
    timed floor "$floor" "$work/out" "$work/floor"
    sync
done
diff -r "$work/out" "$work/floor" >/dev/null || fail "the floor writer's tree differs from get-all's"
diff -r "$work/out" "$work/out-1" >/dev/null || fail "get-all --jobs 1 wrote another tree"
(cd "$work/many" && timed get-all-big "$psconv" get-all -C "$work/out-big" ./*.img)
out_files=$(find "$work/out" -type f ! -name .psconv-image | wc -l)
out_bytes=$(du -sb "$work/out" | cut -f1)
big_files=$(find "$work/out-big" -type f ! -name .psconv-image | wc -l)
[ "$big_files" -eq $((out_files * big / count)) ] ||
    fail "get-all over $big images wrote $big_files files"
echo "2. get-all over $count demo images: $out_files files, $out_bytes bytes in the tree;" \
    "$rounds rounds, each of the four in turn; default jobs: $(nproc)"
echo "                  wall (s): min  median     max     user (s)  sys (s): medians"
for log in get-all get-all-1 cp floor; do
    wall=$(awk '{ print $1 / 1000 }' "$work/logs/$log.times" | spread '%8.3f %7.3f %7.3f')
    user=$(awk '{ print $2 }' "$work/logs/$log.times" | spread '%.2f %.2f %.2f' | cut -d' ' -f2)
    sys=$(awk '{ print $3 }' "$work/logs/$log.times" | spread '%.2f %.2f %.2f' | cut -d' ' -f2)
    name=$log
    [ "$log" = get-all-1 ] && name='--jobs 1'
    [ "$log" = cp ] && name='cp -r'
    [ "$log" = floor ] && name='floor writer'
    printf '   %-12s %s %12s %9s\n' "$name" "$wall" "$user" "$sys"
done
ratios() {  # A B: get-all's wall time over the other's, round by round
    paste -d' ' "$work/logs/$1.times" "$work/logs/$2.times" | awk '{ print ($5 > 0 ? $1 / $5 : 0) }'
}
echo "   get-all / cp -r:           wall min, median, max $(ratios get-all cp | spread '%.2f %.2f %.2f')"
echo "   get-all / floor writer:    wall min, median, max $(ratios get-all floor | spread '%.2f %.2f %.2f')"
echo "   --jobs 1 / cp -r:          wall min, median, max $(ratios get-all-1 cp | spread '%.2f %.2f %.2f')"
echo "   --jobs 1 / floor writer:   wall min, median, max $(ratios get-all-1 floor | spread '%.2f %.2f %.2f')"
peak=$(awk '{ print $4 }' "$work/logs/get-all.times" | sort -n | tail -1)
read -r big_wall _ _ big_peak <"$work/logs/get-all-big.times"
awk -v big="$big" -v w="$big_wall" -v p="$big_peak" -v peak="$peak" -v n="$count" 'BEGIN {
    printf "   get-all over %d images: wall %.2f s, peak %d KB (%d KB over %d)\n",
           big, w / 1000, p, peak, n
}'

# 3. The system calls of get-all --jobs 1 (of every thread and child, all of them counted)
# over the COUNT images into an empty directory, for each file it wrote (the marks not
# counted).
(cd "$work/images" && strace -c -f -o "$work/strace.txt" "$psconv" get-all --jobs 1 \
    -C "$work/out-strace" ./*.img >/dev/null 2>&1) || fail "get-all under strace failed"
strace_files=$(find "$work/out-strace" -type f ! -name .psconv-image | wc -l)
awk -v f="$strace_files" '$NF == "total" {
    printf "3. get-all --jobs 1 over the images under strace: %d system calls for %d files: %.1f a file\n",
           $4, f, $4 / f
}' "$work/strace.txt"
# The calls made most, a file each.
awk '/^ *[0-9.]+ +[0-9.]+ / && $NF != "total" { print $4, $NF }' \
    "$work/strace.txt" | sort -rn | head -6 |
    awk -v f="$strace_files" '{ line = line sprintf(" %s %.1f", $2, $1 / f) } END { print "  " line }'

# 4. A scripted command's start-up: list of one image against cat of it, round after round.
image=$work/images/disk00001.img
runs=100
for ((r = 1; r <= rounds; r++)); do
    if command -v hyperfine >/dev/null; then
        hyperfine -N --warmup 20 --runs "$runs" --export-json "$work/startup.json" \
            "$psconv list $image" "cat $image" >/dev/null 2>&1
        awk -F': *' '/"mean"/ { sub(",", "", $2); printf "%s ", $2 }' "$work/startup.json"
        echo
    else
        loop() {
            local start end
            start=$(date +%s%N)
            for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
            end=$(date +%s%N)
            awk -v d=$((end - start)) -v r="$runs" 'BEGIN { printf "%s ", d / r / 1e9 }'
        }
        loop "$psconv" list "$image"
        loop cat "$image"
        echo
    fi
done >"$work/startup.txt"
echo "4. psconv list of one image against cat of it, $rounds rounds of $runs runs each" \
    "(ms: min, median, max)"
echo "   list $(awk '{ print 1000 * $1 }' "$work/startup.txt" | spread '%.2f %.2f %.2f')," \
    "cat $(awk '{ print 1000 * $2 }' "$work/startup.txt" | spread '%.2f %.2f %.2f')," \
    "list / cat $(awk '{ print $1 / $2 }' "$work/startup.txt" | spread '%.2fx %.2fx %.2fx')"
