#!/usr/bin/env bash
# xsecurelock as people set it up (XSECURELOCK_SAVER naming our program): on two monitors its
# multiplexer starts one saver per monitor as `tessarine -root` with that monitor's window in
# XSCREENSAVER_WINDOW. Each saver draws the scene in its window and keeps running (a saver that
# ended at once would be started again and again while the lock screen stayed black); the reset
# signal it sends when its password prompt closes ends a saver cleanly, and the locker's end
# takes every saver with it.
if ! command -v xsecurelock >/dev/null || [ ! -x /usr/libexec/xsecurelock/saver_multiplex ]; then
  echo "SKIP: xsecurelock is not installed (install xsecurelock)"
  exit 77
fi
source "$E2E_LIB"
start_xvfb 2048 768
xrandr --setmonitor LEFT 1024/271x768/203+0+0 screen >/dev/null
xrandr --setmonitor RIGHT 1024/271x768/203+1024+0 none >/dev/null
printf '[General]\nVarNum=3\nSimColor=2\n' >"$SETTINGS"

# savers: the pids of our savers that run now, sorted, on one line.
# (A saver's own child, which asks about the graphics device, shows the saver's command line
# for the moment before it starts: it is not a saver.)
savers() {
  local pids pid parent
  pids=$(pgrep -f "^$TESSARINE -root" || true)
  for pid in $pids; do
    parent=$(awk '/^PPid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$parent" ] && ! grep -qx "$parent" <<<"$pids" && printf '%s ' "$pid"
  done
  return 0
}
# saver_window PID: the window a saver was given.
saver_window() { tr '\0' '\n' <"/proc/$1/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p'; }

note "locking starts one saver per monitor, each with a window of its own"
xdotool mousemove 500 400
start_bg env XSECURELOCK_SAVER="$TESSARINE" XSECURELOCK_BLANK_TIMEOUT=-1 \
  XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE=1 xsecurelock >"$E2E_WORK/xsecurelock.log" 2>&1
LOCKER=$BG_PID
trap 'kill -TERM "$LOCKER" 2>/dev/null || true; sleep 1; e2e_cleanup' EXIT
for _ in $(seq 200); do [ "$(savers | wc -w)" -ge 2 ] && break; sleep 0.1; done
first=$(savers)
assert_eq "$(wc -w <<<"$first")" 2 "savers started ($first)"
geometries=""
for pid in $first; do
  window=$(saver_window "$pid")
  [ -n "$window" ] || fail "saver $pid was given no window"
  geometries+="$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { print x "," y "," w "," h }') "
done
assert_eq "$(tr ' ' '\n' <<<"$geometries" | sort | tr '\n' ' ')" \
  " 0,0,1024,768 1024,0,1024,768 " "the savers' windows"

note "the scene on both monitors, and no saver started again"
green_left=0
green_right=0
for _ in $(seq 20); do
  sleep 0.5
  screenshot "$E2E_WORK/locked.png"
  green_left=$(ink "$E2E_WORK/locked.png" g 0 0 1024 768)
  green_right=$(ink "$E2E_WORK/locked.png" g 1024 0 1024 768)
  [ "$green_left" -gt 3000 ] && [ "$green_right" -gt 3000 ] && break
done
note "  green pixels: $green_left on the left monitor, $green_right on the right one"
[ "$green_left" -gt 3000 ] && [ "$green_right" -gt 3000 ] || fail "a monitor shows no scene"
sleep 2
assert_eq "$(savers)" "$first" "savers after a few seconds"
still_running "$LOCKER" || fail "xsecurelock ended by itself"

note "the reset signal ends a saver, and the multiplexer starts the next one"
reset=${first%% *}
kill -USR1 "$reset"
for _ in $(seq 50); do still_running "$reset" || break; sleep 0.1; done
still_running "$reset" && fail "saver $reset still runs after SIGUSR1"
for _ in $(seq 100); do [ "$(savers | wc -w)" -ge 2 ] && break; sleep 0.1; done
assert_eq "$(savers | wc -w)" 2 "savers once the reset one was replaced"

note "the lock's end takes every saver with it"
kill -TERM "$LOCKER"
for _ in $(seq 100); do [ -z "$(savers | tr -d ' ')" ] && break; sleep 0.1; done
[ -z "$(savers | tr -d ' ')" ] || fail "savers still run after the lock ended: $(savers)"
wait_exit "$LOCKER" 5
# What the savers said: nothing but their renderer and the windows' going at the lock's end.
! grep -v -e "^tessarine: renderer " -e "^tessarine: the screen-saver window went away" \
  "$E2E_WORK/xsecurelock.log" | grep "^tessarine\|Sanitizer\|runtime error" ||
  fail "the savers said more: $(cat "$E2E_WORK/xsecurelock.log")"
[ -n "${E2E_SCREENSHOTS:-}" ] && cp "$E2E_WORK/locked.png" "$E2E_SCREENSHOTS"/
echo PASS
