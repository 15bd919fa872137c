#!/usr/bin/env bash
# What the wallpaper costs all day: the share of a core (program and X server together) of the
# wallpaper at default settings on a 1920 x 1080 Xvfb screen, drawing, on battery (UPower on a
# private bus, from python3-dbusmock, where it is installed) and paused (covered by a window over
# everything), beside the saver at the same settings, per renderer. gl runs on
# Mesa's no-op driver where --noop is given (see cpu.sh). Medians of --runs runs.
#
#   bench/wallpaper.sh [--seconds N] [--runs N] [--renderer LIST] [--noop] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=10
runs=3
renderers=software
noop=0
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --renderer) renderers=$2; shift 2 ;;
    --noop) noop=1; shift ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--runs N] [--renderer LIST] [--noop] [--build DIR]" >&2; exit 2 ;;
  esac
done
tessarine="$build/shell/tessarine"
testwindow="$build/tests/tessarine-testwindow"
[ -x "$tessarine" ] && [ -x "$testwindow" ] || { echo "build first (with the tests)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source bench/benchlib.sh

start_xvfb 1920 1080

# A private system bus with UPower on it, on mains; on_battery true|false switches it.
battery=0
if /usr/bin/python3 -c 'import dbusmock' 2>/dev/null && command -v dbus-daemon >/dev/null; then
  private_bus system
  export DBUS_SYSTEM_BUS_ADDRESS=$BUS_ADDRESS
  /usr/bin/python3 -m dbusmock --system --template upower >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  battery=1
else
  echo "(no python3-dbusmock: the battery figures are left out)"
fi
on_battery() {
  dbus-send --system --print-reply --dest=org.freedesktop.UPower /org/freedesktop/UPower \
    org.freedesktop.DBus.Properties.Set string:org.freedesktop.UPower string:OnBattery \
    "variant:boolean:$1" >/dev/null
}

# share PID: % of a core that PID and the X server use over the next $seconds seconds.
share() {
  local p0 x0 p1 x1
  p0=$(cpu_ms "$1"); x0=$(cpu_ms "$xvfb")
  sleep "$seconds"
  p1=$(cpu_ms "$1"); x1=$(cpu_ms "$xvfb")
  awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v s="$seconds" 'BEGIN { printf "%.2f", (p + x) / s / 10 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

results="$work/results"
for renderer in $renderers; do
  env_list=(TESSARINE_RENDERER="$renderer")
  [ "$renderer" = gl ] && [ "$noop" = 1 ] && env_list+=(GALLIUM_NOOP=1 TESSARINE_SELF_CHECK=0)
  for run in $(seq "$runs"); do
    env "${env_list[@]}" "$tessarine" /s 2>/dev/null &
    saver=$!; pids+=("$saver")
    sleep 4
    echo "$renderer saver $(share "$saver")" >>"$results"
    kill "$saver"; wait "$saver" 2>/dev/null || true

    env "${env_list[@]}" "$tessarine" --wallpaper 2>/dev/null &
    wallpaper=$!; pids+=("$wallpaper")
    sleep 4
    echo "$renderer drawing $(share "$wallpaper")" >>"$results"
    if [ "$battery" = 1 ]; then
      on_battery true
      sleep 1
      echo "$renderer battery $(share "$wallpaper")" >>"$results"
      on_battery false
    fi
    "$testwindow" 1920 1080 0 0 --over >/dev/null &
    cover=$!; pids+=("$cover")
    sleep 2
    echo "$renderer paused $(share "$wallpaper")" >>"$results"
    kill "$cover" "$wallpaper"; wait "$wallpaper" 2>/dev/null || true
    echo "run $run, $renderer: $(grep "^$renderer " "$results" | tail -$((3 + battery)) | awk '{ printf "%s %s %%  ", $2, $3 }')"
  done
done
echo
echo "Medians of $runs runs, % of a core (program + X server), default settings, 1920 x 1080:"
for renderer in $renderers; do
  line="$renderer:"
  for what in saver drawing battery paused; do
    grep -q "^$renderer $what " "$results" || continue
    line+=" $what $(grep "^$renderer $what " "$results" | awk '{ print $3 }' | median) %,"
  done
  echo "${line%,}"
done
