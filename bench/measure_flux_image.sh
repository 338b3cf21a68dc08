#!/usr/bin/env bash
# Prints what psconv costs to read a whole PC floppy's flux (bench/README.md): the user-space
# instructions per flux transition (callgrind: the whole process, and the decoding of the
# tracks alone), the peak resident size, and the tracks decoded, of psconv image (which
# writes every sector and the mapfile), of psconv check (which reads every block) and of
# psconv list (which reads what the volume's opening needs) of an SCP file of 2 x 40 tracks
# of three revolutions, captured in a 300 rpm drive, in a 360 rpm one, and worn.
#   bench/measure_flux_image.sh [BUILD_DIR]      (default: build-measure)
# It builds psconv and bench_flux_image (Release) in BUILD_DIR first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-measure}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
for tool in valgrind callgrind_annotate /usr/bin/time; do
    command -v "$tool" >/dev/null || {
        echo "measure_flux_image: $tool is missing (scripts/ensure-deps.sh bench installs it)" >&2
        exit 2
    }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPSCONV_TESTS=OFF -DPSCONV_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target psconv bench_flux_image >/dev/null
psconv=$(realpath "$build/psconv")
writer=$(realpath "$build/bench/bench_flux_image")
work=$(mktemp -d "${TMPDIR:-/tmp}/psconv-measure-flux-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "psconv over an SCP file of a PC floppy, 2 x 40 tracks of 3 revolutions"
for scenario in clean 360 damaged; do
    image=$work/$scenario.scp
    transitions=$("$writer" "$scenario" "$image")
    for command in image check list; do
        out=$work/$scenario-$command.out
        args=("$command" "$image")
        [ "$command" = image ] && args+=(-o "$work/$scenario.img" --mapfile "$work/$scenario.map" --force)
        # A damaged volume is not sound (check), its sectors do not all read (image), and its
        # directory may not read (list): the status says so, and is no failure of the run.
        valgrind --tool=callgrind --compress-strings=no --callgrind-out-file="$out" \
            "$psconv" "${args[@]}" >/dev/null 2>"$work/valgrind" || true
        [ -s "$out" ] || {
            echo "measure_flux_image: psconv $command did not run: $(tail -3 "$work/valgrind")" >&2
            exit 1
        }
        /usr/bin/time -v -o "$work/time" "$psconv" "${args[@]}" >/dev/null 2>&1 || true
        total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
        # The calls of the map's Make_Track: the tracks decoded.
        tracks=$(awk '/^cfn=.*Capture_Map::Make_Track/ { on = 1; next }
            on && /^calls=/ { split($1, c, "="); n += c[2] } { on = 0 } END { print n + 0 }' "$out")
        peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
        # The decoding alone: the inclusive cost of making the tracks.
        decoding=$(callgrind_annotate --inclusive=yes "$out" 2>/dev/null |
            awk '/Capture_Map::Make_Track/ { gsub(",", "", $1); print $1; exit }')
        awk -v s="$scenario" -v c="$command" -v i="$total" -v d="${decoding:-0}" \
            -v t="$transitions" -v p="$peak" -v k="$tracks" -v b="$(stat -c %s "$image")" 'BEGIN {
            printf "%-8s %-5s %6.2f instructions per transition, the whole run (%d over %d); the decoding %.2f; %d tracks decoded; peak %d KB (file %d KB)\n",
                s, c, i / t, i, t, d / t, k, p, b / 1024
        }'
    done
done
