#!/usr/bin/env bash
# Runs the suite on a busy machine: N processes spinning beside
# `ctest -jN --schedule-random`, for several rounds; any failure fails the run.
# Usage: scripts/load-test.sh [build-dir] [rounds] [N] [ctest arguments...]
#   build-dir  a built folder (default build; build-asan for the sanitizer build)
#   rounds     default 5
#   N          busy processes and parallel tests (default: the number of cores)
#   then, for example, -R Download to run only some tests
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
rounds=${2:-5}
n=${3:-$(nproc)}
shift $(($# < 3 ? $# : 3))
[ -f "$dir/CTestTestfile.cmake" ] || { echo "no built suite in $dir (run scripts/build.sh first)"; exit 2; }

busy=()
stop_busy() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null; done
    busy=()
}
trap stop_busy EXIT
for ((i = 0; i < n; i++)); do
    bash -c 'while :; do :; done' &
    busy+=($!)
done

log=$(mktemp -d)
failed=0
for ((r = 1; r <= rounds; r++)); do
    start=$SECONDS
    if ctest --test-dir "$dir" -j"$n" --schedule-random --output-on-failure "$@" >"$log/round$r.log" 2>&1; then
        echo "round $r: passed ($((SECONDS - start)) s)"
    else
        failed=$((failed + 1))
        echo "round $r: FAILED ($((SECONDS - start)) s)"
        grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)' "$log/round$r.log"
    fi
done
stop_busy
echo "$failed of $rounds rounds failed; logs in $log"
[ "$failed" -eq 0 ]
