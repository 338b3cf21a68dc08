#!/usr/bin/env bash
# Installs, with apt-get, whatever of the build and test tools is missing (Debian).
set -euo pipefail
packages=(cmake g++ make pkg-config gzip libdsk4-dev libdsk-utils libssl-dev libgtest-dev libbenchmark-dev tmux
          clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
