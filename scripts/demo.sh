#!/usr/bin/env bash
# Builds psconv and starts it on the demo p-System volume in drive A. Converted files go
# to the directory this was started from.
set -euo pipefail
here=$(pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/ensure-deps.sh build
# A build directory that scripts/test.sh (or you) configured is used as it is.
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPSCONV_TESTS=OFF >/dev/null
fi
cmake --build build -j"$(nproc)" --target psconv demo_image
cd "$here"
exec "$repo/build/psconv" -a "$repo/build/demo.img"
