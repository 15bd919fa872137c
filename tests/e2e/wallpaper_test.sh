#!/usr/bin/env bash
# The entry that starts the wallpaper at login. The wallpaper under a real window manager
# (openbox) on two monitors: a desktop-typed window
# beneath everything on each, drawing; other windows above it; no input ends it or gives it the
# focus; covered it pauses, uncovered it draws again; the saver runs beside it; one wallpaper at
# a time on a display; SIGTERM ends it. Without a window manager, or with one that knows no
# desktop windows, its windows are unmanaged and kept at the bottom, also when one starts later.
source "$E2E_LIB"
: "${TESTWINDOW:?the path of tessarine-testwindow}"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
start_xvfb 2048 768
xrandr --setmonitor LEFT 1024/270x768/203+0+0 screen >/dev/null
xrandr --setmonitor RIGHT 1024/270x768/203+1024+0 none >/dev/null
printf '[General]\nVarNum=3\n' >"$SETTINGS"
export TESSARINE_STATS=1

# start_wallpaper [OPTION]: starts it (--wallpaper by default) and waits for both monitors'
# first frames; sets WALLPAPER.
start_wallpaper() {
  : >"$E2E_WORK/wallpaper.err"
  start_bg "$TESSARINE" "${1:---wallpaper}" 2>>"$E2E_WORK/wallpaper.err"
  WALLPAPER=$BG_PID
  for _ in $(seq 200); do
    [ "$(grep -c "first frame shown" "$E2E_WORK/wallpaper.err")" -ge 2 ] && return 0
    sleep 0.1
  done
  fail "no first frames on both monitors: $(cat "$E2E_WORK/wallpaper.err")"
}
wallpaper_windows() { xdotool search --name '^Tessarine Wallpaper$' 2>/dev/null; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# idle_for_3s WHY: the wallpaper must use (almost) no processor time for 3 s.
idle_for_3s() {
  local t0 t1
  t0=$(cpu_ticks "$WALLPAPER")
  sleep 3
  t1=$(cpu_ticks "$WALLPAPER")
  note "  CPU $1: $((t1 - t0)) ticks in 3 s"
  [ $((t1 - t0)) -le 10 ] || fail "$1, it used $((t1 - t0)) ticks in 3 s"
}
SAID_IN=$E2E_WORK/wallpaper.err

note "--autostart=on writes the login entry (no display needed), =off takes it away"
entry=$XDG_CONFIG_HOME/autostart/tessarine-wallpaper.desktop
env -u DISPLAY "$TESSARINE" --wallpaper --autostart=on --set General.VarNum=3 >"$E2E_WORK/on.out"
grep -q "starts at login" "$E2E_WORK/on.out" || fail "autostart said: $(cat "$E2E_WORK/on.out")"
desktop-file-validate "$entry" || fail "the autostart entry is not valid"
grep -q '^Exec=/.*tessarine --wallpaper --set General.VarNum=3$' "$entry" ||
  fail "the entry runs: $(grep ^Exec "$entry")"
env -u DISPLAY "$TESSARINE" --wallpaper --autostart=off >/dev/null
[ ! -e "$entry" ] || fail "--autostart=off left the entry"
note "  options every start would refuse are refused before the entry keeps them"
set +e
env -u DISPLAY "$TESSARINE" --wallpaper --autostart=on --set Nope.Key=1 --set General.VarNum=9 \
  >/dev/null 2>"$E2E_WORK/refused.err"
status=$?
set -e
assert_eq "$status" 2 "status with refused options"
assert_eq "$(wc -l <"$E2E_WORK/refused.err")" 3 "lines: $(cat "$E2E_WORK/refused.err")"
grep -q "General.VarNum=9: outside 1 to 3" "$E2E_WORK/refused.err" || fail "VarNum=9 not said"
[ ! -e "$entry" ] || fail "an entry with refused options was written"

openbox >"$E2E_WORK/openbox.log" 2>&1 &
window_manager=$!
E2E_PIDS+=("$window_manager")
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DESKTOP && break
  sleep 0.1
done

note "started beneath a window over both monitors: paused from its start, drawing once it goes"
"$TESTWINDOW" 2048 768 0 0 --over >/dev/null &
cover=$!
E2E_PIDS+=("$cover")
sleep 0.5
: >"$SAID_IN"
start_bg "$TESSARINE" --wallpaper 2>>"$SAID_IN"
WALLPAPER=$BG_PID
wait_for_lines "paused (covered)" 2
sleep 1
idle_for_3s "covered from the start"
kill "$cover"
wait_for_lines "first frame shown" 2

note "a desktop window on each monitor, beneath the others, on every workspace, without focus"
windows=$(wallpaper_windows)
assert_eq "$(echo "$windows" | wc -l)" 2 "wallpaper windows"
geometries=""
for w in $windows; do
  eval "$(xdotool getwindowgeometry --shell "$w")"
  geometries+="$X,$Y,$WIDTH,$HEIGHT "
  props=$(xprop -id "$w" _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_DESKTOP WM_HINTS)
  for expected in _NET_WM_WINDOW_TYPE_DESKTOP _NET_WM_STATE_BELOW _NET_WM_STATE_SKIP_TASKBAR \
    _NET_WM_STATE_SKIP_PAGER "_NET_WM_DESKTOP(CARDINAL) = 4294967295" \
    "accepts input or input focus: False"; do
    grep -qF "$expected" <<<"$props" || fail "window $w lacks $expected: $props"
  done
done
assert_eq "$(tr ' ' '\n' <<<"$geometries" | sort | xargs)" "0,0,1024,768 1024,0,1024,768" \
  "wallpaper geometries"

note "the scene on both monitors, a window opened later above it"
"$TESTWINDOW" 400 300 300 200 >"$E2E_WORK/above" &
E2E_PIDS+=($!)
sleep 1.5
above=$(cat "$E2E_WORK/above")
# Where the window manager put it (xdotool's position leaves out the frame's title bar).
read -r X Y WIDTH HEIGHT < <(xwininfo -id "$above" | awk '/Absolute upper-left X/ { x = $4 }
  /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
screenshot "$E2E_WORK/wallpaper.png"
[ -n "${E2E_SCREENSHOTS:-}" ] && cp "$E2E_WORK/wallpaper.png" "$E2E_SCREENSHOTS/wallpaper-openbox.png"
left=$(ink "$E2E_WORK/wallpaper.png" g 0 0 1024 768)
right=$(ink "$E2E_WORK/wallpaper.png" g 1024 0 1024 768)
inside=$(ink "$E2E_WORK/wallpaper.png" g "$X" "$Y" "$WIDTH" "$HEIGHT")
note "  green pixels: $left left, $right right, $inside inside the window above"
[ "$left" -gt 1000 ] || fail "the left monitor shows no scene"
[ "$right" -gt 1000 ] || fail "the right monitor shows no scene"
assert_eq "$inside" 0 "green inside the window above the wallpaper"

note "keys, clicks and movement leave it running, and give it no focus"
xdotool mousemove 1500 600 click 1 click 3 key space key Escape mousemove 200 700
sleep 0.5
still_running "$WALLPAPER" || fail "input ended the wallpaper"
focus=$(xdotool getwindowfocus 2>/dev/null || true)
grep -qx "$focus" <<<"$windows" && fail "the wallpaper has the focus"

note "a window over everything pauses it; gone, the frames come back"
paused=$(said "paused (covered)")
resumed=$(said resumed)
"$TESTWINDOW" 2048 768 0 0 --over >"$E2E_WORK/cover" &
cover=$!
E2E_PIDS+=("$cover")
wait_for_lines "paused (covered)" $((paused + 2))
sleep 0.5
idle_for_3s "covered"
kill "$cover"
wait_for_lines "resumed" $((resumed + 2))

note "the saver beside it covers it and ends on a key; the wallpaper goes on"
paused=$(said "paused (covered)")
resumed=$(said resumed)
TESSARINE_STATS=0 start_bg "$TESSARINE" /s
saver=$BG_PID
wait_window Tessarine 20 >/dev/null || fail "no saver window beside the wallpaper"
wait_for_lines "paused (covered)" $((paused + 2))
sleep 0.5
xdotool key space
wait_exit "$saver" 5
assert_eq "$EXIT_STATUS" 0 "the saver's exit status"
wait_for_lines "resumed" $((resumed + 2))
still_running "$WALLPAPER" || fail "the wallpaper ended with the saver"

if command -v picom >/dev/null; then
  note "under a compositor (picom): a full-screen or maximized window pauses its monitor's frames"
  picom --backend xrender >"$E2E_WORK/picom.log" 2>&1 &
  compositor=$!
  E2E_PIDS+=("$compositor")
  sleep 1
  still_running "$compositor" || fail "picom did not start: $(cat "$E2E_WORK/picom.log")"
  while read -r monitor x option; do
    paused=$(said "$monitor: paused (covered)")
    resumed=$(said "$monitor: resumed")
    others=$(said "paused (covered)")
    "$TESTWINDOW" 300 200 "$x" 100 "$option" >/dev/null &
    cover=$!
    E2E_PIDS+=("$cover")
    wait_for_lines "$monitor: paused (covered)" $((paused + 1))
    sleep 0.5
    assert_eq "$(said "paused (covered)")" $((others + 1)) "monitors paused by a $option window"
    kill "$cover"
    wait_for_lines "$monitor: resumed" $((resumed + 1))
  done <<'ROWS'
LEFT 100 --fullscreen
RIGHT 1200 --maximized
ROWS
  kill "$compositor"
else
  note "SKIP (part): picom is not installed, the compositor's case is not tried"
fi

note "monitors that come and go get and lose their window"
xrandr --delmonitor RIGHT
sleep 1
assert_eq "$(wallpaper_windows | wc -l)" 1 "wallpaper windows with one monitor"
frames=$(said "RIGHT: first frame shown")
xrandr --setmonitor RIGHT 1024/270x768/203+1024+0 none
wait_for_lines "RIGHT: first frame shown" $((frames + 1))
assert_eq "$(wallpaper_windows | wc -l)" 2 "wallpaper windows with the monitor back"

note "a second wallpaper on the display ends at once with status 0, whatever its runtime folder"
mkdir -m 700 "$E2E_WORK/other-runtime"
for runtime in "$XDG_RUNTIME_DIR" "$E2E_WORK/other-runtime"; do
  XDG_RUNTIME_DIR=$runtime timeout 10 "$TESSARINE" --wallpaper 2>"$E2E_WORK/second.err"
  assert_eq "$?" 0 "the second wallpaper's status"
  assert_eq "$(wallpaper_windows | wc -l)" 2 "wallpaper windows with a second one started"
done
note "  one on another display runs beside it"
mkfifo "$E2E_WORK/other-displayfd"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -ac -noreset 3>"$E2E_WORK/other-displayfd" \
  >/dev/null 2>&1 &
E2E_PIDS+=($!)
read -r -t 20 other <"$E2E_WORK/other-displayfd" || fail "no second display"
DISPLAY=":$other" start_bg "$TESSARINE" --wallpaper 2>"$E2E_WORK/other.err"
other_wallpaper=$BG_PID
SAID_IN=$E2E_WORK/other.err wait_for_lines "first frame shown" 1
kill -TERM "$other_wallpaper"
wait_exit "$other_wallpaper" 5

note "SIGTERM ends it as it ends the saver"
kill -TERM "$WALLPAPER"
wait_exit "$WALLPAPER" 5
assert_eq "$EXIT_STATUS" $((128 + 15)) "exit status after SIGTERM"
grep -v -e "^tessarine: renderer " -e "first frame shown" -e "paused (" -e "resumed" -e "self-check" \
  -e " fps, " "$E2E_WORK/wallpaper.err" && fail "unexpected output"

# kind_is MANAGED: both wallpaper windows are managed ("no": unmanaged, and beneath a window
# mapped after them) or typed as desktop windows for a window manager ("yes").
kind_is() {
  local w
  for w in $(wallpaper_windows); do
    if [ "$1" = no ]; then
      xwininfo -id "$w" | grep -q "Override Redirect State: yes" || fail "window $w is managed"
    else
      xwininfo -id "$w" | grep -q "Override Redirect State: no" || fail "window $w is unmanaged"
      xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DESKTOP ||
        fail "window $w is not typed as the desktop's"
    fi
  done
  [ "$1" = no ] || return 0
  "$TESTWINDOW" 300 200 100 100 >"$E2E_WORK/later" &
  local later=$!
  sleep 1
  # The root's children from the top of the stack down.
  assert_eq "$(xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+' | head -1 | xargs)" \
    "$(cat "$E2E_WORK/later")" "the window at the top of the stack"
  kill "$later"
}

end_process "$window_manager" 5
if command -v xfwm4 >/dev/null; then
  note "another window manager (xfwm4): desktop windows; a full-screen window pauses one monitor"
  # Its settings come from xfconf, over a session bus of its own.
  dbus-run-session -- xfwm4 >"$E2E_WORK/xfwm4.log" 2>&1 &
  session=$!
  E2E_PIDS+=("$session")
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DESKTOP && break
    sleep 0.1
  done
  window_manager=$(pgrep -P "$session" -x xfwm4) || fail "no xfwm4 in its session"
  E2E_PIDS+=("$window_manager")
  start_wallpaper
  kind_is yes
  left=$(said "LEFT: paused (covered)")
  right=$(said "RIGHT: paused (covered)")
  "$TESTWINDOW" 300 200 1200 100 --fullscreen >"$E2E_WORK/full" &
  cover=$!
  E2E_PIDS+=("$cover")
  sleep 1
  # The monitor xfwm4 chose for it (its own placement rules).
  x=$(xwininfo -id "$(cat "$E2E_WORK/full")" | awk '/Absolute upper-left X/ { print $4 }')
  if [ "$x" -ge 1024 ]; then
    monitor=RIGHT other=LEFT before=$right otherBefore=$left
  else
    monitor=LEFT other=RIGHT before=$left otherBefore=$right
  fi
  wait_for_lines "$monitor: paused (covered)" $((before + 1))
  # (A monitor may say "paused (hidden)" for a moment while its window is first mapped.)
  [ "$(said "$other: paused (covered)")" = "$otherBefore" ] ||
    fail "$other paused too: $(cat "$SAID_IN")"
  resumed=$(said "$monitor: resumed")
  kill "$cover"
  wait_for_lines "$monitor: resumed" $((resumed + 1))
  kill -TERM "$WALLPAPER"
  wait_exit "$WALLPAPER" 5
  end_process "$window_manager" 5
  end_process "$session" 5
else
  note "SKIP (part): xfwm4 is not installed, only openbox is tried as a real window manager"
fi

note "other window managers, by what they support; none at all; either kind forced"
sleep 0.5
"$TESTWINDOW" 1 1 0 0 >"$E2E_WORK/check" &
E2E_PIDS+=($!)
sleep 0.5
check=$(cat "$E2E_WORK/check")
# A stand-in for a window manager's check window: what it supports is what the root says.
xprop -root -f _NET_SUPPORTING_WM_CHECK 32x -set _NET_SUPPORTING_WM_CHECK "$check"
xprop -id "$check" -f _NET_SUPPORTING_WM_CHECK 32x -set _NET_SUPPORTING_WM_CHECK "$check"
while read -r supported option managed; do
  if [ "$supported" = none ]; then
    xprop -root -remove _NET_SUPPORTING_WM_CHECK
  else
    xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED "$supported"
  fi
  note "  supported: $supported; $option: managed $managed"
  start_wallpaper "$option"
  kind_is "$managed"
  kill -TERM "$WALLPAPER"
  wait_exit "$WALLPAPER" 5
done <<'ROWS'
_NET_WM_STATE_BELOW --wallpaper no
_NET_WM_WINDOW_TYPE_DESKTOP --wallpaper yes
_NET_WM_WINDOW_TYPE_DESKTOP --wallpaper=override no
none --wallpaper no
none --wallpaper=desktop yes
ROWS

# scene_in_window_above: fails where the scene shows inside a window opened now.
scene_in_window_above() {
  "$TESTWINDOW" 300 200 100 100 >"$E2E_WORK/later" &
  local later=$! x y width height
  E2E_PIDS+=("$later")
  sleep 1.5
  read -r x y width height < <(xwininfo -id "$(cat "$E2E_WORK/later")" | awk '
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
  screenshot "$E2E_WORK/later.png"
  assert_eq "$(ink "$E2E_WORK/later.png" g "$x" "$y" "$width" "$height")" 0 \
    "green inside a window opened $1"
  kill "$later"
}
note "unmanaged, it stays beneath the windows when a window manager starts, restarts or replaces"
xprop -root -remove _NET_SUPPORTING_WM_CHECK
start_wallpaper --wallpaper=override
openbox >"$E2E_WORK/openbox2.log" 2>&1 &
window_manager=$!
E2E_PIDS+=("$window_manager")
sleep 1.5
scene_in_window_above "once openbox started"
openbox --restart
sleep 1.5
scene_in_window_above "after openbox --restart"
openbox --replace >"$E2E_WORK/openbox3.log" 2>&1 &
replacing=$!
E2E_PIDS+=("$replacing")
sleep 1.5
scene_in_window_above "after openbox --replace"
kill -TERM "$WALLPAPER"
wait_exit "$WALLPAPER" 5
end_process "$replacing" 5
