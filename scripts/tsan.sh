#!/usr/bin/env bash
# Builds the link tests with ThreadSanitizer into build-tsan/ and runs them;
# fails on any report outside Qt's own machinery (scripts/tsan.supp).
# Usage: scripts/tsan.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j"${JOBS:-$(nproc)}" --target test_link
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=0 exitcode=66 second_deadlock_stack=1"
build-tsan/tests/test_link --gtest_filter="${1:-*}"
