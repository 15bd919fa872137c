#!/usr/bin/env bash
# The idle watcher on X11 (the X server's idle time): the saver comes after Idle.Seconds without
# input, a key ends it, the next idle time brings it back; a program holding the screen awake
# through org.freedesktop.ScreenSaver (which the watcher offers on this bus, nobody else does)
# keeps it away until it lets go or leaves the bus; a second watcher ends at once; where
# xscreensaver's daemon runs, the watcher steps aside.
source "$E2E_LIB"
PYTHON=/usr/bin/python3  # Debian's, with the packaged D-Bus bindings
"$PYTHON" -c 'import dbus' 2>/dev/null || { echo "SKIP: python3-dbus is not installed"; exit 77; }
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed"; exit 77; }
start_xvfb 640 480
export TESSARINE_STATS=1
# No logind here: a system bus that nobody serves.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$E2E_WORK/no-system-bus"
mkfifo "$E2E_WORK/bus"
dbus-daemon --session --nofork --print-address=3 3>"$E2E_WORK/bus" 2>"$E2E_WORK/bus.log" &
E2E_PIDS+=($!)
read -r -t 20 DBUS_SESSION_BUS_ADDRESS <"$E2E_WORK/bus" || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS

SAID_IN=$E2E_WORK/idle.err
saver_shown() { [ -n "$(xdotool search --onlyvisible --name '^Tessarine$' 2>/dev/null)" ]; }
# input ARGS...: xdotool ARGS, the time of which wait_saver counts from.
input() {
  xdotool "$@"
  INPUT_AT=$EPOCHREALTIME
}
# wait_saver SECONDS: true once the saver's window shows; sets SHOWN_AFTER, in tenths of a second
# since the last input().
wait_saver() {
  local i
  for ((i = 0; i < $1 * 10; i++)); do
    if saver_shown; then
      SHOWN_AFTER=$(awk -v a="$INPUT_AT" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 10 }')
      return 0
    fi
    sleep 0.1
  done
  return 1
}
wait_no_saver() {
  for _ in $(seq 100); do saver_shown || return 0; sleep 0.1; done
  fail "the saver is still shown"
}

note "the watcher starts: the X server's idle time, the screen-saver interface offered"
xdotool mousemove 100 100
# (Its --set options go to every saver it starts: a grey background, 76 76 76.)
start_bg "$TESSARINE" --idle --set Idle.Seconds=10 --set General.BGColor=5000268 2>"$SAID_IN"
watcher=$BG_PID
wait_for_lines "told by the X server's MIT-SCREEN-SAVER idle time" 1
wait_for_lines "offers org.freedesktop.ScreenSaver" 1
grep -qx "Seconds=10" "$SETTINGS" && fail "--set went into the settings file"
grep -q "^\[Idle\]" "$SETTINGS" || fail "the watcher did not write its section"

note "no input for 10 s: the saver covers the screen"
input mousemove 120 120
wait_saver 40 || fail "no saver 40 s after the last input: $(cat "$SAID_IN")"
[ "$SHOWN_AFTER" -ge 98 ] || fail "the saver came ${SHOWN_AFTER}/10 s after the last input, before 10 s"
note "  shown $((SHOWN_AFTER / 10)).$((SHOWN_AFTER % 10)) s after the last input"
sleep 1
screenshot "$E2E_WORK/idle.png"
[ "$(count "$E2E_WORK/idle.png" 76,76,76)" -gt $((640 * 480 * 7 / 10)) ] ||
  fail "the saver does not cover the screen"
[ -n "${E2E_SCREENSHOTS:-}" ] && cp "$E2E_WORK/idle.png" "$E2E_SCREENSHOTS/idle-x11.png"

note "a key ends it; the next idle time brings it back"
input key space
wait_no_saver
wait_saver 40 || fail "no saver after the next idle time"
[ "$SHOWN_AFTER" -ge 98 ] || fail "the saver came back ${SHOWN_AFTER}/10 s after the key"

note "a program holds the screen awake: no saver past the idle time until it lets go"
# hold SECONDS: asks to keep the screen awake, lets go after SECONDS (0: never), stays on the bus.
hold() {
  "$PYTHON" - "$1" <<'PY' &
import sys, time, dbus
bus = dbus.SessionBus()
saver = dbus.Interface(bus.get_object("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"),
                       "org.freedesktop.ScreenSaver")
cookie = saver.Inhibit("a film", "playing")
print(cookie, flush=True)
if float(sys.argv[1]) > 0:
    time.sleep(float(sys.argv[1]))
    saver.UnInhibit(cookie)
time.sleep(120)
PY
  HOLDER=$!
  E2E_PIDS+=("$HOLDER")
}
xdotool mousemove 200 200
wait_no_saver
hold 14
sleep 13
saver_shown && fail "the saver came while the screen was held awake"
wait_saver 8 || fail "no saver once the hold was let go"
wait_for_lines "released" 1
kill "$HOLDER"

note "... or until it leaves the bus"
xdotool mousemove 220 220
wait_no_saver
hold 0
sleep 13
saver_shown && fail "the saver came while the screen was held awake"
kill "$HOLDER"
wait_saver 8 || fail "no saver once the holder left the bus"
wait_for_lines "its caller left the bus" 1

note "a second watcher ends at once"
"$TESSARINE" --idle 2>/dev/null
assert_eq $? 0 "a second watcher's status"

note "SIGTERM ends the watcher and its saver"
kill -TERM "$watcher"
wait_exit "$watcher" 15
assert_eq "$EXIT_STATUS" 143 "the watcher's status after SIGTERM"
wait_no_saver

if command -v xscreensaver >/dev/null; then
  note "xscreensaver runs here: the watcher steps aside"
  HOME=$E2E_WORK start_bg xscreensaver -no-splash
  # (Its daemon marks a window of its own; it runs as root too, only without locking.)
  for _ in $(seq 100); do
    for window in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
      xprop -id "$window" _SCREENSAVER_VERSION 2>/dev/null | grep -q '"' && break 2
    done
    sleep 0.1
  done
  said_out=$(timeout 20 "$TESSARINE" --idle 2>&1) || fail "the watcher did not end with 0: $said_out"
  [[ "$said_out" == *"xscreensaver already starts the screen saver here"* ]] ||
    fail "the watcher did not say why it ends: $said_out"
else
  echo "SKIP (part): xscreensaver is not installed"
fi
echo PASS
