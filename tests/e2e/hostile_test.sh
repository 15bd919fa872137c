#!/usr/bin/env bash
# What a careless or hostile environment must not do to the saver: a daemon's small preview window
# must not rewrite the user's settings, a FIFO swapped in for the background picture must not
# freeze it, another user must not keep it from starting, a huge daemon window must not eat the
# memory, and a display or a bus that never answers must not hang it.
source "$E2E_LIB"
: "${TESTWINDOW:?the path of tessarine-testwindow}"
start_xvfb 1920 1080

note "a daemon's 300 x 200 preview window keeps the file's chain settings"
printf '[General]\nVarNum=3\n[ThirdVar]\nSimSize=1\nChainsCount=100\nSimCount=40\n' >"$SETTINGS"
make_window 300 200 100 100
XSCREENSAVER_WINDOW=$WINDOW_ID start_bg "$TESSARINE" /s
saver=$BG_PID
sleep 2
still_running "$saver" || fail "the saver in the preview window ended"
assert_eq "$(ini_value "$SETTINGS" ThirdVar ChainsCount)" 100 "ChainsCount after a preview"
assert_eq "$(ini_value "$SETTINGS" ThirdVar SimCount)" 40 "SimCount after a preview"
screenshot "$E2E_WORK/preview.png"
[ "$(ink "$E2E_WORK/preview.png" g 100 100 300 200)" -gt 50 ] || fail "no chains in the preview"
kill -TERM "$saver"
wait_exit "$saver" 5
kill "$WINDOW_PID"

note "a FIFO swapped in for the picture after the settings were read: grey, and keys still work"
# The swap comes the moment the start-up has rewritten the settings file, before the picture
# is opened; on a loaded machine it can come too late (the red picture shows), so it is tried
# again. The loader's own test covers the FIFO without any race.
# fifo_attempt: 0 when grey frames showed and a key ended the saver, 2 when the swap came late.
fifo_attempt() {
  rm -f "$E2E_WORK/picture.bmp" "$E2E_WORK/fifo"
  convert -size 32x32 xc:red -type truecolor "BMP3:$E2E_WORK/picture.bmp"
  mkfifo "$E2E_WORK/fifo"
  printf '[General]\nVarNum=0\nBGColor=%d\nBGPic=1\nBGPicPath=%s\n' $((0x282828)) \
    "$E2E_WORK/picture.bmp" >"$SETTINGS"
  (
    inotifywait -q -q -e moved_to "$XDG_CONFIG_HOME"
    mv -f "$E2E_WORK/fifo" "$E2E_WORK/picture.bmp"
  ) &
  local swapper=$! grey=0 red=0
  E2E_PIDS+=("$swapper")
  sleep 0.5
  xdotool mousemove 600 500
  start_bg "$TESSARINE" /s
  saver=$BG_PID
  wait_window Tessarine 20 >/dev/null || fail "no saver window"
  wait "$swapper" || true
  [ -p "$E2E_WORK/picture.bmp" ] || fail "the picture was not swapped for a FIFO"
  for _ in $(seq 10); do
    sleep 0.5
    screenshot "$E2E_WORK/fifo.png"
    grey=$(count "$E2E_WORK/fifo.png" 40,40,40)
    red=$(count "$E2E_WORK/fifo.png" 255,0,0)
    [ "$grey" -gt $((1920 * 1080 / 2)) ] || [ "$red" -gt $((1920 * 1080 / 2)) ] && break
  done
  still_running "$saver" || fail "the saver ended on the FIFO"
  xdotool key space
  wait_exit "$saver" 5
  assert_eq "$EXIT_STATUS" 0 "exit status after a key"
  [ "$red" -gt $((1920 * 1080 / 2)) ] && return 2
  [ "$grey" -gt $((1920 * 1080 / 2)) ] || fail "no grey frames ($grey grey pixels)"
  return 0
}
for attempt in 1 2 3 4 5; do
  result=0
  fifo_attempt || result=$?
  [ "$result" -eq 0 ] && break
  note "  attempt $attempt: the swap came after the picture was read"
  [ "$attempt" -eq 5 ] && echo "SKIP (this case only): the swap never came in time on this machine"
done

if [ "$(id -u)" -eq 0 ]; then
  note "another user's folder and locked guard in the shared temporary folder do not stop a start"
  shared="$E2E_WORK/shared-tmp"
  mkdir -m 1777 "$shared"
  uid=$(id -u)
  setpriv --reuid=65534 --regid=65534 --clear-groups -- mkdir -m 700 "$shared/tessarine-$uid"
  setpriv --reuid=65534 --regid=65534 --clear-groups -- \
    flock --no-fork "$shared/one_inst_orvanex_memfile-$uid" sleep 600 &
  E2E_PIDS+=("$!")
  sleep 0.3
  printf '[General]\nVarNum=1\n' >"$SETTINGS"
  env -u XDG_RUNTIME_DIR TMPDIR="$shared" "$TESSARINE" /s &
  saver=$!
  E2E_PIDS+=("$saver")
  wait_window Tessarine 20 >/dev/null || fail "the squatted guard kept the saver from starting"
  xdotool key space
  wait_exit "$saver" 5
  assert_eq "$EXIT_STATUS" 0 "exit status"
else
  echo "SKIP: the guard squatting case needs root to act as a second user"
fi

note "a 32767 x 32767 daemon window: frames of the screen's size, one line, a quick end"
make_window 32767 32767 0 0
XSCREENSAVER_WINDOW=$WINDOW_ID start_bg "$TESSARINE" /s 2>"$E2E_WORK/huge.err"
saver=$BG_PID
sleep 2
still_running "$saver" || fail "the saver in the huge window ended: $(cat "$E2E_WORK/huge.err")"
rss_kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$saver/status")
note "  resident memory ${rss_kb} kB"
[ "$rss_kb" -lt $((400 * 1024)) ] || fail "the saver takes ${rss_kb} kB"
grep -q "larger than the screen: frames are 1920x1080" "$E2E_WORK/huge.err" ||
  fail "no clear line for the huge window: $(cat "$E2E_WORK/huge.err")"
for size in "30000 30000" "32767 20000" "25000 32767"; do
  # shellcheck disable=SC2086 # width and height
  xdotool windowsize "$WINDOW_ID" $size
  sleep 0.3
done
assert_eq "$(grep -c 'larger than the screen' "$E2E_WORK/huge.err")" 1 "lines after resizes"
start=$(date +%s%N)
kill -TERM "$saver"
wait_exit "$saver" 5
note "  ended $(( ($(date +%s%N) - start) / 1000000 )) ms after SIGTERM"
kill "$WINDOW_PID"

# silent_start NAME CMD...: the command must end within 10 s with status 1 and one line that
# names a display.
silent_start() {
  local what=$1 status
  shift
  set +e
  start=$(date +%s)
  timeout 30 "$@" 2>"$E2E_WORK/silent.err"
  status=$?
  set -e
  assert_eq "$status" 1 "exit status for $what"
  [ $(($(date +%s) - start)) -le 10 ] || fail "$what took $(($(date +%s) - start)) s"
  assert_eq "$(wc -l <"$E2E_WORK/silent.err")" 1 "lines on stderr for $what"
  grep -q "cannot open a display" "$E2E_WORK/silent.err" || fail "unclear: $(cat "$E2E_WORK/silent.err")"
}
note "a display that accepts the connection and never answers: one line, status 1, no hang"
"$TESTWINDOW" --silent-display >"$E2E_WORK/silent" &
E2E_PIDS+=("$!")
for _ in $(seq 50); do [ -s "$E2E_WORK/silent" ] && break; sleep 0.1; done
silent=":$(cat "$E2E_WORK/silent")"
silent="127.0.0.1$silent"
silent_start "a silent display" env DISPLAY="$silent" "$TESSARINE" /s
note "  and the next start is not blocked by a guard left behind"
timeout 20 "$TESSARINE" /p || fail "the next start failed"

note "the same silent X display behind every way of naming the X platform"
for platform in "wayland;xcb" "xcb;wayland" "xcb:nograb"; do
  silent_start "QT_QPA_PLATFORM='$platform'" env -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" \
    DISPLAY="$silent" "$TESSARINE" /s
done
note "a Wayland display that accepts and never answers, for the saver and the dialog"
"$TESTWINDOW" --silent-wayland "$XDG_RUNTIME_DIR/silent-wayland" >"$E2E_WORK/silent-wayland" &
E2E_PIDS+=("$!")
for _ in $(seq 50); do [ -s "$E2E_WORK/silent-wayland" ] && break; sleep 0.1; done
for switch in /s /c; do
  silent_start "a silent Wayland display ($switch)" env -u DISPLAY -u QT_QPA_PLATFORM \
    WAYLAND_DISPLAY=silent-wayland "$TESSARINE" "$switch"
done
grep -q "WAYLAND_DISPLAY=silent-wayland" "$E2E_WORK/silent.err" || fail "the display is not named"

note "a session bus that accepts and never answers: the saver shows, one line, and a key ends it"
"$TESTWINDOW" --silent-wayland "$E2E_WORK/silent-bus" >/dev/null &
E2E_PIDS+=("$!")
for _ in $(seq 50); do [ -S "$E2E_WORK/silent-bus" ] && break; sleep 0.1; done
silent_bus="unix:path=$E2E_WORK/silent-bus"
xdotool mousemove 500 400
DBUS_SESSION_BUS_ADDRESS=$silent_bus start_bg "$TESSARINE" /s 2>"$E2E_WORK/bus.err"
saver=$BG_PID
wait_window Tessarine 20 >/dev/null || fail "no saver window with a silent session bus"
sleep 1
xdotool key space
wait_exit "$saver" 5
assert_eq "$EXIT_STATUS" 0 "exit status with a silent session bus"
grep -q "the session bus .* gave no answer within 5 s" "$E2E_WORK/bus.err" ||
  fail "the silent session bus is not said: $(cat "$E2E_WORK/bus.err")"

note "a system bus that never answers: the wallpaper draws at once, as on mains; SIGTERM ends it"
: >"$E2E_WORK/bus.err"
DBUS_SYSTEM_BUS_ADDRESS=$silent_bus TESSARINE_STATS=1 \
  start_bg "$TESSARINE" --wallpaper 2>"$E2E_WORK/bus.err"
wallpaper=$BG_PID
SAID_IN=$E2E_WORK/bus.err
wait_for_lines "first frame shown" 1
wait_for_lines "the system bus .* gave no answer within 5 s: counted as on mains" 1
still_running "$wallpaper" || fail "the wallpaper ended with a silent system bus"
kill -TERM "$wallpaper"
wait_exit "$wallpaper" 2
assert_eq "$EXIT_STATUS" $((128 + 15)) "the wallpaper's status after SIGTERM"
grep -q "did not end within" "$E2E_WORK/bus.err" && fail "SIGTERM took the fallback"
[ -n "${E2E_SCREENSHOTS:-}" ] && cp "$E2E_WORK/preview.png" "$E2E_WORK/fifo.png" "$E2E_SCREENSHOTS"/
echo PASS
