#!/usr/bin/env bash
# The same speed on every refresh rate: the scenes step 60 times a second, whatever the refresh
# rate, in the saver's own window and in a daemon's; a frame is shown on each refresh that has a
# step due, so at most 60 frames a second, and one per refresh below 60 Hz. A mode changed while
# the saver runs is followed. (Xvfb has no vertical blank: the limiter paces the frames at the
# refresh rate of the mode xrandr sets.) On a busy machine frames come late and steps after a
# stall are let go: the statistics count both, and taken and let go the steps keep the pace.
source "$E2E_LIB"
: "${TESTWINDOW:?the path of tessarine-testwindow}"
start_xvfb 1024 768

# use_mode HZ: a 1024 x 768 mode refreshing HZ times a second (pixel clock = totals x rate).
use_mode() {
  local clock
  clock=$(awk -v hz="$1" 'BEGIN { printf "%.3f", 1100 * 800 * hz / 1e6 }')
  if ! xrandr | grep -q "1024x768_$1 "; then
    xrandr --newmode "1024x768_$1" "$clock" 1024 1040 1080 1100 768 771 775 800
    xrandr --addmode screen "1024x768_$1"
  fi
  xrandr --output screen --mode "1024x768_$1"
}

# start_stats CMD...: starts the saver with statistics; SAVER is its process, STATS its lines.
start_stats() {
  STATS="$E2E_WORK/stats-$RANDOM"
  start_bg env TESSARINE_STATS=1 TESSARINE_PACING=limiter "$@" 2>"$STATS"
  SAVER=$BG_PID
}

# report_at HZ: waits for the second report that names the refresh of HZ (the first may span the
# start or the change of mode) and prints it.
report_at() {
  local named="refresh $(printf %.1f "$1") Hz"
  for _ in $(seq 300); do
    if [ "$(grep -c -- "$named" "$STATS" || true)" -ge 2 ]; then
      grep -- "$named" "$STATS" | sed -n 2p
      return 0
    fi
    still_running "$SAVER" || break
    sleep 0.1
  done
  fail "no second report of $named: $(cat "$STATS")"
}

stop_saver() {
  kill -TERM "$SAVER"
  wait "$SAVER" 2>/dev/null || true
}

# expect_steps LINE HZ: the steps taken and let go are within 3 % of 60 a second; never more
# frames than refreshes with a step due, and at least half of them whatever the load.
expect_steps() {
  note "  $1"
  local fps frames steps skipped
  fps=$(sed -E 's/^tessarine: ([0-9.]+) fps.*/\1/' <<<"$1")
  frames=$(sed -E 's/.*medians over ([0-9]+) frames.*/\1/' <<<"$1")
  steps=$(sed -E 's/.*, ([0-9.]+) steps per second.*/\1/' <<<"$1")
  skipped=$(sed -E 's/.*, ([0-9]+) steps skipped.*/\1/' <<<"$1")
  awk -v s="$steps" -v k="$skipped" -v n="$frames" -v f="$fps" \
    'BEGIN { t = s + k * f / n; exit !(t > 58.2 && t < 61.8) }' ||
    fail "$steps steps a second and $skipped skipped at $2 Hz"
  awk -v f="$fps" -v hz="$2" 'BEGIN { e = hz < 60 ? hz : 60; exit !(f > e * 0.5 && f < e * 1.03) }' ||
    fail "$fps frames per second at $2 Hz"
}

"$TESTWINDOW" 400 300 50 50 >"$E2E_WORK/window" &
E2E_PIDS+=("$!")
for _ in $(seq 50); do [ -s "$E2E_WORK/window" ] && break; sleep 0.1; done
# Rates that are no whole multiple of 60 (real modes are never exactly round), below 60 and
# above, and film's 23.976.
for hz in 144.0006 75 50 30 165 240 23.976; do
  note "at $hz Hz the saver steps 60 times a second"
  use_mode "$hz"
  xdotool mousemove 500 400
  start_stats "$TESSARINE" /s
  expect_steps "$(report_at "$hz")" "$hz"
  stop_saver
  case $hz in 144.0006 | 50)
    note "and so does a daemon's window at $hz Hz"
    start_stats env XSCREENSAVER_WINDOW="$(cat "$E2E_WORK/window")" "$TESSARINE" /s
    expect_steps "$(report_at "$hz")" "$hz"
    stop_saver
    ;;
  esac
done

note "a mode changed while the saver runs is followed: 60, then 30, then 144 Hz"
use_mode 60
xdotool mousemove 500 400
start_stats "$TESSARINE" /s
expect_steps "$(report_at 60)" 60
for hz in 30 144; do
  use_mode "$hz"
  expect_steps "$(report_at "$hz")" "$hz"
done
stop_saver
note "and in a daemon's window: 50, then 144 Hz"
use_mode 50
start_stats env XSCREENSAVER_WINDOW="$(cat "$E2E_WORK/window")" "$TESSARINE" /s
expect_steps "$(report_at 50)" 50
use_mode 144
expect_steps "$(report_at 144)" 144
stop_saver
echo PASS
