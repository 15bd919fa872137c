#!/usr/bin/env bash
# GNOME (gnome-shell headless on Wayland, logind mocked on a private system bus): the idle
# watcher takes GNOME's idle monitor; after Idle.Seconds the saver's window shows (the shell
# lists it, its screenshot shows the scene), input (the monitor's idle time reset) ends it, and
# so does the session's lock. The wallpaper there is a desktop window of XWayland, beneath the
# windows and the top bar.
for tool in gnome-shell gdbus dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (GNOME 48: gnome-shell)"; exit 77; }
done
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import dbusmock' 2>/dev/null || { echo "SKIP: python3-dbusmock is not installed"; exit 77; }
source "$E2E_LIB"
unset DISPLAY WAYLAND_DISPLAY
export HOME="$E2E_WORK/home" MUTTER_DEBUG_RESET_IDLETIME=1 TESSARINE_STATS=1
mkdir -p "$HOME"

# bus NAME: a private bus; sets BUS_ADDRESS.
bus() {
  mkfifo "$E2E_WORK/$1"
  dbus-daemon --session --nofork --print-address=3 3>"$E2E_WORK/$1" >/dev/null 2>"$E2E_WORK/$1.log" &
  E2E_PIDS+=($!)
  read -r -t 20 BUS_ADDRESS <"$E2E_WORK/$1" || fail "no private bus"
}
bus system
export DBUS_SYSTEM_BUS_ADDRESS=$BUS_ADDRESS
bus session
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
"$PYTHON" -m dbusmock --system --template logind >"$E2E_WORK/logind.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 100); do
  gdbus introspect --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
    >/dev/null 2>&1 && break
  sleep 0.1
done

# GNOME's session manager, as far as the shell's idle monitor asks it: what it inhibits.
"$PYTHON" -m dbusmock org.gnome.SessionManager /org/gnome/SessionManager org.gnome.SessionManager \
  >"$E2E_WORK/session.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 100); do
  gdbus call --session --dest org.gnome.SessionManager --object-path /org/gnome/SessionManager \
    --method org.freedesktop.DBus.Mock.AddProperty org.gnome.SessionManager InhibitedActions \
    "<uint32 0>" >/dev/null 2>&1 && break
  sleep 0.1
done
# inhibit FLAGS: what the session inhibits now (8: going idle).
inhibit() {
  gdbus call --session --dest org.gnome.SessionManager --object-path /org/gnome/SessionManager \
    --method org.freedesktop.DBus.Properties.Set org.gnome.SessionManager InhibitedActions \
    "<uint32 $1>" >/dev/null || fail "the session manager's mock took no $1"
}

gnome-shell --wayland --headless --virtual-monitor 1280x720 --unsafe-mode >"$E2E_WORK/shell.log" 2>&1 &
E2E_PIDS+=($!)
shell_eval() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null
}
for _ in $(seq 300); do [[ "$(shell_eval 1)" == "(true,"* ]] && break; sleep 0.1; done
[[ "$(shell_eval 1)" == "(true,"* ]] || fail "gnome-shell did not start: $(tail -n 5 "$E2E_WORK/shell.log")"
WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-[0-9] | head -n 1)")
export WAYLAND_DISPLAY
note "gnome-shell $(gnome-shell --version | awk '{ print $3 }'), headless at 1280x720, on $WAYLAND_DISPLAY"
saver_listed() {
  [[ "$(shell_eval 'global.get_window_actors().map(a => a.meta_window.get_title()).join("|")')" == *Tessarine* ]]
}

# Our session, as logind (the mock) knows it: the watcher follows its lock.
gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
  --method org.freedesktop.DBus.Mock.AddSession c1 seat0 "$(id -u)" "$(id -un)" true >/dev/null ||
  fail "no session in logind's mock"
export XDG_SESSION_ID=c1

SAID_IN=$E2E_WORK/idle.err
note "the watcher takes GNOME's idle monitor; 10 s without input bring the saver"
start_bg "$TESSARINE" --idle --set Idle.Seconds=10 2>"$SAID_IN"
watcher=$BG_PID
wait_for_lines "told by GNOME's idle monitor" 1
sleep 8
wait_for_lines "saver started" 1
for _ in $(seq 100); do saver_listed && break; sleep 0.2; done
saver_listed || fail "the shell lists no saver window: $(cat "$SAID_IN")"
# The first frames' symbols are small: the scene is looked for a few times. (The shell shows
# its overview after it starts, over every window: it is closed.)
for _ in $(seq 20); do
  shell_eval "Main.overview.hide()" >/dev/null
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.Screenshot false false "$E2E_WORK/gnome.png" >/dev/null ||
    fail "no screenshot"
  green=$(ink "$E2E_WORK/gnome.png" g)
  [ "$green" -gt 1000 ] && break
  sleep 0.5
done
note "  $green green pixels"
[ -n "${E2E_SCREENSHOTS:-}" ] && cp "$E2E_WORK/gnome.png" "$E2E_SCREENSHOTS/gnome-idle.png"
[ "$green" -gt 1000 ] || fail "the screenshot shows no scene: $(cat "$SAID_IN")"

note "input (the idle time reset) ends it"
gdbus call --session --dest org.gnome.Mutter.IdleMonitor --object-path /org/gnome/Mutter/IdleMonitor/Core \
  --method org.gnome.Mutter.IdleMonitor.ResetIdletime >/dev/null || fail "the idle time was not reset"
wait_for_lines "saver ended" 1
for _ in $(seq 50); do saver_listed || break; sleep 0.2; done
saver_listed && fail "the saver window is still there"

note "while the session inhibits going idle (a film), no saver comes"
reset_idle() {
  gdbus call --session --dest org.gnome.Mutter.IdleMonitor --object-path /org/gnome/Mutter/IdleMonitor/Core \
    --method org.gnome.Mutter.IdleMonitor.ResetIdletime >/dev/null || fail "the idle time was not reset"
}
inhibit 8
reset_idle
sleep 14
assert_eq "$(said "saver started")" 1 "savers started while the session inhibited going idle"
inhibit 0
reset_idle

note "the next idle time brings it back; the session's lock (logind's Lock) ends it"
sleep 8
wait_for_lines "saver started" 2
gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1/session/c1 \
  --method org.freedesktop.login1.Session.Lock >/dev/null || fail "logind's Lock was not sent"
wait_for_lines "the session locks" 1
wait_for_lines "saver ended" 3

kill -TERM "$watcher"
wait_exit "$watcher" 15
assert_eq "$EXIT_STATUS" $((128 + 15)) "the watcher's status after SIGTERM"

note "the wallpaper: an X11 desktop window of XWayland, beneath a window and the top bar"
DISPLAY=$(grep -o "public X11 display :[0-9]*" "$E2E_WORK/shell.log" | grep -o ":[0-9]*" || true)
XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1 || true)
if [ -z "$DISPLAY" ] || [ -z "$XAUTHORITY" ]; then
  note "  SKIP: this shell runs no XWayland (install xwayland)"
else
  export DISPLAY XAUTHORITY
  start_bg "$TESSARINE" --wallpaper --set General.SimColor=1 2>"$E2E_WORK/wallpaper.err"
  wallpaper=$BG_PID
  # A window in the middle: 400 x 300 at (440, 210).
  start_bg "$TESTWINDOW" 400 300 440 210 >/dev/null
  sleep 3
  shell_eval "Main.overview.hide()" >/dev/null
  sleep 1
  types=$(shell_eval 'global.get_window_actors().map(a => a.meta_window.get_title() + "=" + a.meta_window.get_window_type()).join("|")')
  [[ "$types" == *"Tessarine Wallpaper=1"* ]] || fail "no desktop window of the wallpaper: $types"
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.Screenshot false false "$E2E_WORK/wallpaper.png" >/dev/null
  [ -n "${E2E_SCREENSHOTS:-}" ] && cp "$E2E_WORK/wallpaper.png" "$E2E_SCREENSHOTS/gnome-wallpaper.png"
  red=$(ink "$E2E_WORK/wallpaper.png" r)
  inside=$(ink "$E2E_WORK/wallpaper.png" r 460 260 360 240)
  bar=$(ink "$E2E_WORK/wallpaper.png" r 0 0 1280 20)
  note "  $red red pixels, $inside inside the window, $bar in the top bar"
  [ "$red" -gt 1000 ] || fail "no scene on the desktop: $(cat "$E2E_WORK/wallpaper.err")"
  assert_eq "$inside" 0 "red pixels over the window"
  # (The bar's own icons have a red badge or two; the scene over the bar would be a thousand.)
  [ "$bar" -lt 100 ] || fail "the scene comes over the top bar"
  kill -TERM "$wallpaper"
  wait_exit "$wallpaper" 10
fi
echo PASS
