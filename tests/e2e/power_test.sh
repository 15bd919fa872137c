#!/usr/bin/env bash
# The wallpaper follows the power source, as UPower tells it on the system bus (here a private
# bus with python-dbusmock's UPower): on battery half the frames (Wallpaper.OnBattery=1, the
# default) with the steps still 60 a second, none at all with OnBattery=0, all of them again on
# mains; Wallpaper.MaxFps caps them on mains.
source "$E2E_LIB"
PYTHON=/usr/bin/python3  # Debian's, which has the packaged dbusmock (not a user's pyenv)
"$PYTHON" -c 'import dbusmock' 2>/dev/null || { echo "SKIP: python3-dbusmock is not installed"; exit 77; }
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed"; exit 77; }
start_xvfb 640 480
export TESSARINE_STATS=1

note "a private system bus with UPower on it, on mains"
mkfifo "$E2E_WORK/bus"
dbus-daemon --session --nofork --print-address=3 3>"$E2E_WORK/bus" 2>"$E2E_WORK/bus.log" &
E2E_PIDS+=($!)
read -r -t 20 DBUS_SYSTEM_BUS_ADDRESS <"$E2E_WORK/bus" || fail "no private bus"
export DBUS_SYSTEM_BUS_ADDRESS
"$PYTHON" -m dbusmock --system --template upower >"$E2E_WORK/upower.log" 2>&1 &
E2E_PIDS+=($!)
upower() { dbus-send --system --print-reply --dest=org.freedesktop.UPower "$@"; }
for _ in $(seq 100); do
  upower /org/freedesktop/UPower org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
  sleep 0.1
done
on_battery() {
  upower /org/freedesktop/UPower org.freedesktop.DBus.Properties.Set \
    string:org.freedesktop.UPower string:OnBattery "variant:boolean:$1" >/dev/null
}

SAID_IN=$E2E_WORK/wallpaper.err
# next_report: the frame rate of the first statistics report that covers only what comes after
# now (the one under way may have begun before), and its steps per second; sets FPS and STEPS.
next_report() {
  local reports
  reports=$(said " fps, ")
  wait_for_lines " fps, " $((reports + 2))
  local line
  line=$(grep " fps, " "$E2E_WORK/wallpaper.err" | sed -n "$((reports + 2))p")
  FPS=$(sed -E 's/.* ([0-9.]+) fps, .*/\1/' <<<"$line")
  STEPS=$(sed -E 's/.* ([0-9.]+) steps per second.*/\1/' <<<"$line")
  note "  $FPS frames and $STEPS steps a second"
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

start_wallpaper() {
  : >"$E2E_WORK/wallpaper.err"
  start_bg "$TESSARINE" --wallpaper "$@" 2>>"$E2E_WORK/wallpaper.err"
  WALLPAPER=$BG_PID
}

start_wallpaper
wait_for_lines "first frame shown" 1
next_report
at_most 36 "$FPS" || fail "on mains only $FPS frames a second"

note "on battery: half the frames, the steps still 60 a second"
on_battery true
wait_for_lines "on battery" 1
next_report
at_most "$FPS" 31 || fail "on battery $FPS frames a second"
at_most 55 "$STEPS" || fail "on battery only $STEPS steps a second"

note "on mains again: all the frames"
on_battery false
wait_for_lines "on mains" 1
next_report
at_most 36 "$FPS" || fail "back on mains only $FPS frames a second"

note "a PropertiesChanged of another signature from UPower's name is passed over, not read"
on_battery true
wait_for_lines "on battery" 1
"$PYTHON" - <<'PY'
import dbus
mock = dbus.Interface(dbus.SystemBus().get_object('org.freedesktop.UPower', '/org/freedesktop/UPower'),
                      'org.freedesktop.DBus.Mock')
mock.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{ss}as',
                ['org.freedesktop.UPower', dbus.Dictionary({'OnBattery': 'yes'}, signature='ss'),
                 dbus.Array([], signature='s')])
PY
wait_for_lines "on mains" 2
still_running "$WALLPAPER" || fail "the wallpaper ended on a signal of another signature"
on_battery false
kill -TERM "$WALLPAPER"
wait_exit "$WALLPAPER" 5
grep -q "^\[Wallpaper\]" "$SETTINGS" || fail "the wallpaper did not write its keys: $(cat "$SETTINGS")"

note "OnBattery=0 pauses it on battery; MaxFps caps it on mains"
on_battery true
start_wallpaper --set Wallpaper.OnBattery=0 --set Wallpaper.MaxFps=20
wait_for_lines "paused (on battery)" 1
sleep 0.5
t0=$(awk '{ print $14 + $15 }' "/proc/$WALLPAPER/stat")
sleep 3
t1=$(awk '{ print $14 + $15 }' "/proc/$WALLPAPER/stat")
note "  CPU while paused: $((t1 - t0)) ticks in 3 s"
[ $((t1 - t0)) -le 10 ] || fail "paused on battery, it still used $((t1 - t0)) ticks in 3 s"
on_battery false
wait_for_lines "resumed" 1
next_report
at_most "$FPS" 21 || fail "capped at 20, it showed $FPS frames a second"
at_most 55 "$STEPS" || fail "capped, only $STEPS steps a second"
kill -TERM "$WALLPAPER"
wait_exit "$WALLPAPER" 5
