#!/usr/bin/env bash
# What the idle watcher costs while it waits, and how soon its saver shows: under Xvfb
# (1920 x 1080, the X server's idle time as the source), the watcher's processor time (share of
# a core) and resident memory over --seconds of rest (no input, the idle time not reached), then
# --runs times the time from the idle time's end (the last input plus Idle.Seconds) to the
# saver's window on screen, and the saver's own "first frame shown" after its start. Medians.
#
#   bench/idle.sh [--seconds N] [--runs N] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
runs=3
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--runs N] [--build DIR]" >&2; exit 2 ;;
  esac
done
tessarine="$build/shell/tessarine"
[ -x "$tessarine" ] || { echo "build first" >&2; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source bench/benchlib.sh

start_xvfb 1920 1080
private_bus session
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"

idle=10
xdotool mousemove 10 10
TESSARINE_STATS=1 "$tessarine" --idle --set Idle.Seconds=$((seconds + 30)) 2>"$work/rest.err" &
watcher=$!
pids+=($watcher)
sleep 2
c0=$(cpu_ms "$watcher")
sleep "$seconds"
c1=$(cpu_ms "$watcher")
rss=$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$watcher/status")
kill "$watcher"
wait "$watcher" 2>/dev/null || true
echo "at rest for $seconds s: $(awk -v a="$c0" -v b="$c1" -v s="$seconds" \
  'BEGIN { printf "%.3f", (b - a) / s / 10 }') % of a core, $rss MB resident" \
  "($(grep -o 'told by .*' "$work/rest.err"))"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
TESSARINE_STATS=1 "$tessarine" --idle --set Idle.Seconds=$idle 2>"$work/idle.err" &
watcher=$!
pids+=($watcher)
sleep 1
for run in $(seq "$runs"); do
  xdotool mousemove $((20 + run)) 20
  input=$EPOCHREALTIME
  # (The last run's saver goes first: the watcher ends it at the input.)
  while [ -n "$(xdotool search --onlyvisible --name '^Tessarine$' 2>/dev/null)" ]; do sleep 0.05; done
  while [ -z "$(xdotool search --onlyvisible --name '^Tessarine$' 2>/dev/null)" ]; do sleep 0.01; done
  shown=$EPOCHREALTIME
  late=$(awk -v a="$input" -v b="$shown" -v i="$idle" 'BEGIN { printf "%.0f", (b - a - i) * 1000 }')
  echo "$late" >>"$work/late"
  sleep 1
  first=$(grep -o 'first frame shown [0-9]* ms' "$work/idle.err" | tail -1 | grep -o '[0-9]*')
  echo "${first:-0}" >>"$work/first"
  echo "run $run: window on screen $late ms after the idle time, first frame $first ms after the saver's start"
done
kill "$watcher"
echo "idle time to the saver's window: median $(median <"$work/late") ms;" \
  "the saver's first frame after its start: median $(median <"$work/first") ms"
