#!/usr/bin/env bash
# Installs with apt-get (Debian) whatever is missing of the packages that one use needs:
#   scripts/ensure-deps.sh build   build and run psconv (scripts/demo.sh)
#   scripts/ensure-deps.sh test    the tests, the fuzzers, the man page and package checks
#                                  (scripts/test.sh, scripts/fuzz.sh)
#   scripts/ensure-deps.sh bench   the benchmarks
# README.md lists the same packages.
set -euo pipefail
build=(cmake make g++ pkg-config libdsk4-dev libxxhash-dev libarchive-dev libarchive13 libfuse3-dev
       zlib1g-dev)
case ${1:-} in
    build) packages=("${build[@]}") ;;
    test)
        packages=("${build[@]}" libgtest-dev tmux libdsk-utils clang libclang-rt-dev
                  groff-base man-db file dpkg-dev lintian devscripts python3-debian fuse3
                  librsvg2-bin libpng-dev gddrescue nlohmann-json3-dev) ;;
    bench) packages=("${build[@]}" libgtest-dev libbenchmark-dev valgrind time strace hyperfine) ;;
    *)
        echo "usage: scripts/ensure-deps.sh build|test|bench" >&2
        exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package lock for a while: wait for it rather than fail.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo_cmd[@]}" apt-get "${lock[@]}" update -qq
"${sudo_cmd[@]}" apt-get "${lock[@]}" install -y -qq "${missing[@]}"
