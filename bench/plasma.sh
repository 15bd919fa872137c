#!/usr/bin/env bash
# What Plasma's desktop costs with the rain as its wallpaper: plasmashell's and the X server's
# processor time at 1920 x 1080 (Xvfb, kwin_x11, Mesa's rasteriser: no GPU here), and
# plasmashell's memory, for (a) Plasma's own still picture, (b) a small square moving (the floor
# of Qt Quick's frames), (c) Tessarine at its default settings, (d) the same with
# WallpaperMaxFps=30, (e) with 20, (f) Tessarine covered by a maximized window. Each row runs
# --seconds after a warm-up of 5 s, in one plasmashell; the rows go round --runs times, interleaved, and the
# medians are printed. Needs Plasma 6 (Debian 13) and a build with the QML module.
#
#   bench/plasma.sh [--seconds N] [--runs N] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=10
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
for program in plasmashell kwin_x11 kpackagetool6 dbus-daemon Xvfb; do
  command -v "$program" >/dev/null || { echo "bench/plasma.sh: needs $program (Plasma 6)" >&2; exit 1; }
done
testwindow="$build/tests/tessarine-testwindow"
[ -d "$build/qml/Tessarine" ] && [ -x "$testwindow" ] || { echo "build first (with the tests)" >&2; exit 1; }
QML_IMPORT_PATH=$(realpath "$build/qml")
export QML_IMPORT_PATH

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # (What the desktop's services mounted in the runtime folder goes first.)
  awk -v w="$work" 'index($2, w) == 1 { print $2 }' /proc/mounts | sort -r |
    while read -r mount; do umount -l "$mount" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source bench/benchlib.sh
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"

start_xvfb 1920 1080
private_bus session
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
kpackagetool6 --type Plasma/Wallpaper --install quick/plasma >/dev/null
kpackagetool6 --type Plasma/Wallpaper --install bench/square >/dev/null
kwin_x11 --replace >"$work/kwin.log" 2>&1 &
pids+=($!)
sleep 2
TESSARINE_STATS=1 plasmashell >"$work/plasma.log" 2>&1 &
plasma=$!
pids+=($plasma)
script() {
  dbus-send --session --print-reply=literal --dest=org.kde.plasmashell /PlasmaShell \
    org.kde.PlasmaShell.evaluateScript "string:$1" >/dev/null
}
for _ in $(seq 120); do script "print(1)" 2>/dev/null && break; sleep 0.5; done
sleep 5

# wallpaper PLUGIN [KEY VALUE...]: every desktop shows that plugin with those settings.
wallpaper() {
  local plugin=$1 settings=""
  shift
  while [ $# -gt 0 ]; do settings+="d.writeConfig(\"$1\", \"$2\"); "; shift 2; done
  script "for (const d of desktops()) { d.wallpaperPlugin = \"$plugin\";
    d.currentConfigGroup = [\"Wallpaper\", \"$plugin\", \"General\"]; $settings d.reloadConfig(); }"
}
# measure ROW: after the warm-up, the share of a core of plasmashell and of the X server,
# plasmashell's memory (proportional set size, MB), and the rain's frames a second and median
# composition (ms) from its statistics during the row ("-" where no rain drew), appended to the
# row's lines.
measure() {
  sleep 5
  local p0 x0 p1 x1 lines
  p0=$(cpu_ms "$plasma") x0=$(cpu_ms "$xvfb") lines=$(wc -l <"$work/plasma.log")
  sleep "$seconds"
  p1=$(cpu_ms "$plasma") x1=$(cpu_ms "$xvfb")
  local pss rain
  pss=$(awk '/^Pss:/ { kb += $2 } END { printf "%.0f", kb / 1024 }' "/proc/$plasma/smaps_rollup")
  rain=$(tail -n +"$((lines + 1))" "$work/plasma.log" |
    sed -n 's/^tessarine: \([0-9.]*\) fps, .*composition \([0-9.]*\) ms.*/\1 \2/p' | tail -1)
  echo "$(awk -v a="$p0" -v b="$p1" -v s="$seconds" 'BEGIN { printf "%.1f", (b - a) / s / 10 }') \
$(awk -v a="$x0" -v b="$x1" -v s="$seconds" 'BEGIN { printf "%.1f", (b - a) / s / 10 }') $pss \
${rain:-- -}" >>"$work/row-$1"
  read -r p x m f c <<<"$(tail -1 "$work/row-$1")"
  echo "$1 run $run: plasmashell $p %, X server $x %, plasmashell $m MB, rain $f fps, composition $c ms"
}

rows=(a b c d e f)
for run in $(seq "$runs"); do
  wallpaper org.kde.image && measure a
  wallpaper org.tessarine.bench.square && measure b
  wallpaper org.tessarine.wallpaper WallpaperMaxFps 60 && measure c
  wallpaper org.tessarine.wallpaper WallpaperMaxFps 30 && measure d
  wallpaper org.tessarine.wallpaper WallpaperMaxFps 20 && measure e
  wallpaper org.tessarine.wallpaper WallpaperMaxFps 60
  "$testwindow" 1920 1080 0 0 --maximized >/dev/null &
  cover=$!
  measure f
  kill -USR1 "$cover" 2>/dev/null || true
  sleep 0.5
  kill "$cover" 2>/dev/null || true
done

renderer=$(grep -m1 "tessarine: renderer" "$work/plasma.log" | sed 's/^tessarine: //' || echo "unknown")
echo
echo "the rain: $renderer"
median() {
  grep -v '^-$' | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
names=("Plasma's still picture" "a small square moving" "Tessarine, default settings" \
  "Tessarine, WallpaperMaxFps=30" "Tessarine, WallpaperMaxFps=20" \
  "Tessarine under a maximized window")
printf '%-36s %14s %10s %16s %9s %16s\n' row "plasmashell %" "X server %" "plasmashell MB" \
  "rain fps" "composition ms"
for i in "${!rows[@]}"; do
  file="$work/row-${rows[$i]}"
  printf '%-36s %14s %10s %16s %9s %16s\n' "(${rows[$i]}) ${names[$i]}" \
    "$(cut -d' ' -f1 "$file" | median)" "$(cut -d' ' -f2 "$file" | median)" \
    "$(cut -d' ' -f3 "$file" | median)" "$(cut -d' ' -f4 "$file" | median)" \
    "$(cut -d' ' -f5 "$file" | median)"
done
