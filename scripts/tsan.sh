#!/usr/bin/env bash
# Builds the board link's tests (tests/link, tests/receive) with
# ThreadSanitizer into build-tsan/ and runs them;
# fails on any report outside Qt's own machinery (scripts/tsan.supp).
# Usage: scripts/tsan.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j"${JOBS:-$(nproc)}" --target test_link test_receive
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=0 exitcode=66 second_deadlock_stack=1"
# Without address-space randomisation where the system allows it: this
# sanitizer cannot map its shadow memory under the strongest randomisation.
norandom=()
setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
status=0
for suite in test_receive test_link; do
  "${norandom[@]}" build-tsan/tests/$suite --gtest_filter="${1:-*}" || status=1
done
exit $status
