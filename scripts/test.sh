#!/usr/bin/env bash
# Sets up, builds and runs every test: once as released, and once more built
# with AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/), where
# a memory fault, a leak or undefined behaviour fails the test it happens in;
# then the board link's tests under ThreadSanitizer (scripts/tsan.sh).
# KVX5_WERROR=1 turns compiler warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
werror=OFF
[ "${KVX5_WERROR:-0}" = 1 ] && werror=ON
bash scripts/build.sh -DKVX5_WERROR=$werror
ctest --test-dir build --output-on-failure -j"$(nproc)"
KVX5_BUILD_DIR=build-asan bash scripts/build.sh -DKVX5_SANITIZE=ON -DKVX5_WERROR=$werror
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
bash scripts/tsan.sh
