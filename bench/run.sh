#!/usr/bin/env bash
# Measures, as a person would: the time from starting KVX5 to its main window
# on an X display, its resident memory after start-up, its idle CPU with the
# port open on the board simulator, the receive throughput, the layout
# download against a board that acknowledges at once, how soon a received
# line is in view, and how long the install menu's metafile player takes on
# pictures that push its bounds.
# Usage: bench/run.sh [build-dir]   (needs Xvfb, xwininfo; builds with the tests)
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/ports" "$work/run"; chmod 700 "$work/run"
cp "$build/tool/KVX5" "$work/KVX5"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
sleep 1
"$build/tests/board-sim" --dir "$work/ports" --name COM1 --version >/dev/null &
sleep 0.5

export DISPLAY=$display KVX5_PORT_DIR=$work/ports XDG_RUNTIME_DIR=$work/run
t0=$(date +%s.%N)
"$work/KVX5" >/dev/null 2>&1 &
pid=$!
until xwininfo -root -tree 2>/dev/null | grep -q 'MORKEL K-VX5 Tool  \[ Ver'; do sleep 0.005; done
t1=$(date +%s.%N)
sleep 1
rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
echo "start-up to main window: $(echo "$t1 - $t0" | bc) s"
echo "resident memory after start-up: $rss KiB"

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' /proc/$pid/stat; }
c0=$(cpu); sleep 10; c1=$(cpu)
echo "idle CPU over 10 s with the port open: $(echo "scale=2; ($c1 - $c0) * 100 / $ticks / 10" | bc) % of one core"
kill $pid

"$build/bench/bench_recv"
"$build/bench/bench_download"
"$build/bench/bench_line_view"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_metafile"
