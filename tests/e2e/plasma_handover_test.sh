#!/usr/bin/env bash
# `tessarine --wallpaper` in a Plasma session (a plasmashell on the session bus; here
# python-dbusmock's stand-in on a private bus, which answers evaluateScript as Plasma does with
# what the script prints): no window of its own, which Plasma would hide, but Plasma asked to show
# Tessarine's wallpaper package on every desktop with the --set values that the clamps keep; where
# the package is not installed, what to install, and status 1.
source "$E2E_LIB"
PYTHON=/usr/bin/python3  # Debian's, which has the packaged dbusmock (not a user's pyenv)
"$PYTHON" -c 'import dbusmock' 2>/dev/null || { echo "SKIP: python3-dbusmock is not installed"; exit 77; }
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed"; exit 77; }
start_xvfb 640 480

mkfifo "$E2E_WORK/bus"
dbus-daemon --session --nofork --print-address=3 3>"$E2E_WORK/bus" 2>"$E2E_WORK/bus.log" &
E2E_PIDS+=($!)
read -r -t 20 DBUS_SESSION_BUS_ADDRESS <"$E2E_WORK/bus" || fail "no private bus"
export DBUS_SESSION_BUS_ADDRESS
"$PYTHON" -m dbusmock org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell \
  >"$E2E_WORK/plasma.log" 2>&1 &
E2E_PIDS+=($!)
mock() { dbus-send --session --print-reply --dest=org.kde.plasmashell /PlasmaShell "$@"; }
for _ in $(seq 100); do mock org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break; sleep 0.1; done
mock org.freedesktop.DBus.Mock.AddMethod string: string:evaluateScript string:s string:s \
  'string:ret = "2\n"' >/dev/null || fail "the stand-in plasmashell has no evaluateScript"

# No package anywhere Plasma looks.
export XDG_DATA_HOME="$E2E_WORK/data" XDG_DATA_DIRS="$E2E_WORK/nowhere"
mkdir -p "$XDG_DATA_HOME"
windows=$(visible_window_count)
note "without the package: what to install, status 1, no window"
status=0
"$TESSARINE" --wallpaper >"$E2E_WORK/out" 2>"$E2E_WORK/err" || status=$?
assert_eq "$status" 1 "the status without the package"
grep -q "org.tessarine.wallpaper, which is not installed" "$E2E_WORK/err" ||
  fail "nothing said of the package: $(cat "$E2E_WORK/err")"
assert_eq "$(visible_window_count)" "$windows" "windows"

note "with the package: Plasma asked, one line, status 0, the clamps' values only"
mkdir -p "$XDG_DATA_HOME/plasma/wallpapers"
ln -s "$SOURCE_DIR/quick/plasma" "$XDG_DATA_HOME/plasma/wallpapers/org.tessarine.wallpaper"
status=0
"$TESSARINE" --wallpaper --set General.VarNum=3 --set General.SimColor=1 \
  --set FirstVar.SimCount=500 --set "General.BGPicPath=/tmp/a \"b\".bmp" \
  >"$E2E_WORK/out" 2>"$E2E_WORK/err" || status=$?
assert_eq "$status" 0 "the status with the package"
assert_eq "$(cat "$E2E_WORK/out")" "tessarine: Plasma shows Tessarine's wallpaper on 2 desktops" \
  "what it said"
grep -q "FirstVar.SimCount.*left out of Plasma's settings" "$E2E_WORK/err" ||
  fail "the refused value was not said: $(cat "$E2E_WORK/err")"
assert_eq "$(visible_window_count)" "$windows" "windows"
mock org.freedesktop.DBus.Mock.GetMethodCalls string:evaluateScript >"$E2E_WORK/calls"
for line in 'd.wallpaperPlugin = "org.tessarine.wallpaper"' 'd.writeConfig("GeneralVarNum", "3")' \
  'd.writeConfig("GeneralSimColor", "1")' 'd.writeConfig("GeneralBGPicPath", "/tmp/a \"b\".bmp")'; do
  grep -qF "$line" "$E2E_WORK/calls" || fail "the script lacks $line: $(grep -F writeConfig "$E2E_WORK/calls")"
done
grep -q "FirstVarSimCount" "$E2E_WORK/calls" && fail "the refused value reached Plasma"
echo PASS
