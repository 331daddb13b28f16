#!/usr/bin/env bash
# Configures and builds into build/, or the folder KVX5_BUILD_DIR names
# (extra arguments go to CMake).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KVX5_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir" -j"$(nproc)"
