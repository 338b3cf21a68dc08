#!/usr/bin/env bash
# Builds psconv and starts it on the demo p-System volume in drive A.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target psconv demo_image
exec build/psconv -a build/demo.img
