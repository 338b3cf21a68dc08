#!/usr/bin/env bash
# Builds psconv and starts it on the demo p-System volume in drive A. Converted files go
# to the directory this was started from.
set -euo pipefail
here=$(pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/ensure-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target psconv demo_image
cd "$here"
exec "$repo/build/psconv" -a "$repo/build/demo.img"
