#!/usr/bin/env bash
# Prints what images in containers cost (bench/README.md): psconv list of the demo volume
# plain, gzip'd and zipped beside a README, as whole processes, the mean of ROUNDS runs each;
# and the peak resident size of listing each, and of a gzip file of 1 GiB of zeros (a
# decompression bomb), which psconv refuses at the largest image any format holds.
#   bench/measure_containers.sh [BUILD_DIR] [ROUNDS]     (defaults: build-measure, 200)
# It builds psconv and mkpsys (Release) in BUILD_DIR first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-measure}
rounds=${2:-200}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
for tool in /usr/bin/time gzip python3; do
    command -v "$tool" >/dev/null || {
        echo "measure_containers: $tool is missing (scripts/ensure-deps.sh bench installs it)" >&2
        exit 2
    }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPSCONV_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target psconv mkpsys >/dev/null
psconv=$(realpath "$build/psconv")
work=$(mktemp -d "${TMPDIR:-/tmp}/psconv-measure-containers-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$(realpath "$OLDPWD/$build/tools/volume_builder/mkpsys")" demo demo.img >/dev/null
gzip -9 -c demo.img >demo.img.gz
printf 'The demo volume.\n' >README
python3 -c 'import zipfile, sys
with zipfile.ZipFile("demo.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.write("README"); z.write("demo.img")'
head -c 1073741824 /dev/zero | gzip -9 >bomb.gz

for image in demo.img demo.img.gz demo.zip bomb.gz; do
    start=$(date +%s%N)
    for ((i = 0; i < rounds; i++)); do
        "$psconv" list "$image" >/dev/null 2>&1 || true
    done
    end=$(date +%s%N)
    /usr/bin/time -f '%M' -o time.txt "$psconv" list "$image" >/dev/null 2>err.txt || true
    # time's last line is the size; a failing run's status comes before it.
    awk -v n="$image" -v ns=$((end - start)) -v r="$rounds" -v kb="$(tail -n 1 time.txt)" \
        -v said="$(head -c 100 err.txt)" \
        'BEGIN { printf "%-12s %6.2f ms a run, peak %6d KB  %s\n", n, ns / r / 1e6, kb, said }'
done
