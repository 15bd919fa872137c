#!/usr/bin/env bash
# The rain where KDE users look, with the real programs (Debian 13's Plasma 6 and SDDM, under
# Xvfb): Plasma's desktop with kwin_x11, the wallpaper package installed with kpackagetool6 and
# chosen through plasmashell's scripting; it pauses under a maximized window and goes on when the
# window goes; `tessarine --wallpaper` in that session chooses it. The lock screen's greeter in
# its test mode, with the package named in kscreenlockerrc. SDDM's greeter in its test mode with
# the theme, on two monitors: the rain behind the form on both, no QML warnings, and the password
# field takes typed text.
source "$E2E_LIB"
: "${QML_IMPORT_PATH:?the QML folder of the build}"
missing=()
for program in plasmashell kwin_x11 kpackagetool6 sddm-greeter-qt6 dbus-daemon xrandr; do
  command -v "$program" >/dev/null || missing+=("$program")
done
greeter=$(ls /usr/lib/*/libexec/kscreenlocker_greet /usr/libexec/kscreenlocker_greet 2>/dev/null |
  head -1 || true)
[ -n "$greeter" ] || missing+=(kscreenlocker_greet)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: Plasma 6 and SDDM's Qt 6 greeter are needed (Debian 13's plasma-workspace, kwin-x11," \
    "libkscreenlocker6, sddm); missing: ${missing[*]}"
  exit 77
fi
start_xvfb 1280 800
export XDG_DATA_HOME="$E2E_WORK/data" XDG_CACHE_HOME="$E2E_WORK/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkfifo "$E2E_WORK/bus"
dbus-daemon --session --nofork --print-address=3 3>"$E2E_WORK/bus" 2>"$E2E_WORK/bus.log" &
E2E_PIDS+=($!)
read -r -t 20 DBUS_SESSION_BUS_ADDRESS <"$E2E_WORK/bus" || fail "no private bus"
export DBUS_SESSION_BUS_ADDRESS
kpackagetool6 --type Plasma/Wallpaper --install "$SOURCE_DIR/quick/plasma" >/dev/null ||
  fail "kpackagetool6 refused the package"

# shot NAME [X Y W H]: a screenshot (cut to that area); prints its file.
shot() {
  local file="$E2E_WORK/$1.png"
  import -window root "$file"
  [ $# -eq 1 ] || convert "$file" -crop "${4}x${5}+${2}+${3}" +repage "$file"
  echo "$file"
}
# keep FILE NAME: a screenshot kept where TESSARINE_SHOTS names a folder (to be looked at).
keep() { [ -z "${TESSARINE_SHOTS:-}" ] || cp "$1" "$TESSARINE_SHOTS/$2.png"; }
# cpu_of PID SECONDS: the processor time that process spends in that many seconds, in ticks.
cpu_of() {
  local before after
  before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  sleep "$2"
  after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  echo $((after - before))
}
plasma_script() {
  dbus-send --session --print-reply=literal --dest=org.kde.plasmashell /PlasmaShell \
    org.kde.PlasmaShell.evaluateScript "string:$1"
}

note "Plasma's desktop: red chains, moving, under the panel"
start_bg sh -c 'exec kwin_x11 --replace >"$0/kwin.log" 2>&1' "$E2E_WORK"
KWIN=$BG_PID
sleep 2
start_bg sh -c 'exec plasmashell >"$0/plasma.log" 2>&1' "$E2E_WORK"
PLASMA=$BG_PID
for _ in $(seq 120); do
  plasma_script "print(desktops().length)" >/dev/null 2>&1 && break
  sleep 0.5
done
plasma_script '
for (const d of desktops()) {
  d.wallpaperPlugin = "org.tessarine.wallpaper";
  d.currentConfigGroup = ["Wallpaper", "org.tessarine.wallpaper", "General"];
  d.writeConfig("GeneralVarNum", "3");
  d.writeConfig("GeneralSimColor", "1");
  d.reloadConfig();
}' >/dev/null || fail "plasmashell did not take the script"
first=""
for _ in $(seq 60); do
  first=$(shot desktop1 0 0 1280 700)
  [ "$(ink "$first" r)" -gt 2000 ] && break
  sleep 0.5
done
[ "$(ink "$first" r)" -gt 2000 ] || fail "no red chains on the desktop: $(ink "$first" r) red pixels"
[ "$(ink "$first" g)" -lt 100 ] || fail "green on a desktop of red chains"
sleep 1
second=$(shot desktop2 0 0 1280 700)
[ "$(compare -metric AE "$first" "$second" null: 2>&1 || true)" -gt 500 ] ||
  fail "the chains do not move"
keep "$second" plasma-desktop
running=$(cpu_of "$PLASMA" 3)

note "a maximized window pauses it, and it goes on when the window goes"
"$TESTWINDOW" 1280 800 0 0 --maximized >"$E2E_WORK/window" &
COVER=$!
E2E_PIDS+=($COVER)
sleep 2
covered=$(cpu_of "$PLASMA" 3)
note "plasmashell: $running ticks in 3 s with the rain, $covered covered"
[ $((covered * 3)) -lt "$running" ] ||
  fail "plasmashell spends $covered ticks in 3 s covered, $running with the rain"
kill -USR1 "$COVER"
sleep 1
first=$(shot uncovered1 0 0 1280 700)
sleep 1
second=$(shot uncovered2 0 0 1280 700)
[ "$(compare -metric AE "$first" "$second" null: 2>&1 || true)" -gt 500 ] ||
  fail "the chains did not go on after the window went"

note "tessarine --wallpaper in this session chooses the package, with blue symbols"
status=0
"$TESSARINE" --wallpaper --set General.SimColor=3 >"$E2E_WORK/out" 2>"$E2E_WORK/err" || status=$?
assert_eq "$status" 0 "the status of --wallpaper in Plasma: $(cat "$E2E_WORK/err")"
grep -q "Plasma shows Tessarine's wallpaper on 1 desktop" "$E2E_WORK/out" ||
  fail "what --wallpaper said: $(cat "$E2E_WORK/out")"
blue=0
for _ in $(seq 20); do
  blue=$(ink "$(shot blue 0 0 1280 700)" b)
  [ "$blue" -gt 2000 ] && break
  sleep 0.5
done
[ "$blue" -gt 2000 ] || fail "no blue symbols after --wallpaper: $blue"
kill "$PLASMA"
wait_exit "$PLASMA" 10 || true

note "the lock screen: the rain behind the clock and the password field"
mkdir -p "$XDG_CONFIG_HOME"
cat >"$XDG_CONFIG_HOME/kscreenlockerrc" <<'CONF'
[Greeter]
WallpaperPlugin=org.tessarine.wallpaper

[Greeter][Wallpaper][org.tessarine.wallpaper][General]
GeneralVarNum=3
GeneralSimColor=1
CONF
start_bg sh -c 'exec "$1" --testing >"$0/locker.log" 2>&1' "$E2E_WORK" "$greeter"
LOCKER=$BG_PID
red=0
for _ in $(seq 60); do
  red=$(ink "$(shot lock1)" r)
  [ "$red" -gt 2000 ] && break
  sleep 0.5
done
[ "$red" -gt 2000 ] || fail "no rain on the lock screen: $red red pixels"
# (A move of the pointer brings the password field up.)
xdotool mousemove 600 400 mousemove 640 420
first=$(shot lock1)
sleep 1
second=$(shot lock2)
keep "$second" plasma-lock
[ "$(compare -metric AE "$first" "$second" null: 2>&1 || true)" -gt 500 ] ||
  fail "the lock screen's rain does not move"
kill "$LOCKER" "$KWIN"
wait_exit "$LOCKER" 10 || true
wait_exit "$KWIN" 10 || true

note "SDDM: the rain behind the form on two monitors; typed text goes into the password field"
# (SDDM runs its greeter on an X server of its own, with no window manager.)
xrandr --setmonitor left 640/169x800/254+0+0 screen >/dev/null
xrandr --setmonitor right 640/169x800/254+640+0 none >/dev/null
xrandr --output screen --primary
mkdir -p "$E2E_WORK/theme"
cp -r "$SOURCE_DIR/quick/sddm/." "$E2E_WORK/theme/"
printf 'GeneralVarNum=1\nGeneralSimColor=2\n' >>"$E2E_WORK/theme/theme.conf"
sddm-greeter-qt6 --test-mode --theme "$E2E_WORK/theme" >"$E2E_WORK/sddm.log" 2>&1 &
SDDM=$!
E2E_PIDS+=($SDDM)
green_left=0 green_right=0
for _ in $(seq 60); do
  screen=$(shot sddm1)
  green_left=$(ink "$screen" g 0 0 640 800)
  green_right=$(ink "$screen" g 640 0 640 800)
  [ "$green_left" -gt 2000 ] && [ "$green_right" -gt 2000 ] && break
  sleep 0.5
done
keep "$screen" sddm
[ "$green_left" -gt 2000 ] && [ "$green_right" -gt 2000 ] ||
  fail "no rain on both monitors: $green_left and $green_right green pixels"
# The fields are the only white around the form (the greeter's on-screen keyboard comes up below
# it): typed text (bullets) takes some of it, more than the blinking cursor does.
white() {
  local least=999999 most=0 n i
  for i in 1 2 3; do
    n=$(ink "$(shot field)" w 100 250 440 300)
    [ "$n" -lt "$least" ] && least=$n
    [ "$n" -gt "$most" ] && most=$n
    sleep 0.3
  done
  echo "$least $most"
}
read -r before_least _ <<<"$(white)"
# (No window manager gives the focus here: it goes to the form's window as SDDM's display gives
# it to its greeter.)
xdotool mousemove 320 600
eval "$(xdotool getmouselocation --shell)"
xdotool windowfocus --sync "$WINDOW"
xdotool type --delay 30 "someone	secretsecret"
sleep 0.5
read -r _ after_most <<<"$(white)"
note "white in the form: at least $before_least before typing, at most $after_most after"
keep "$(shot sddm-typed)" sddm-typed
[ "$after_most" -lt $((before_least - 200)) ] || fail "the fields took no typed text"
keep "$(shot sddm)" sddm
[ -z "${TESSARINE_SHOTS:-}" ] || cp "$E2E_WORK/sddm.log" "$TESSARINE_SHOTS/"
if grep -E "Main.qml:[0-9]+|qml: |ReferenceError|TypeError" "$E2E_WORK/sddm.log"; then
  fail "QML warnings from the theme"
fi
echo PASS
