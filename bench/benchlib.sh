# Sourced by the benchmark scripts: private settings and runtime folders under $work, and the
# processor time of a process.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
tick_ms=$(awk -v hz="$(getconf CLK_TCK)" 'BEGIN { print 1000 / hz }')

# cpu_ms PID: the user and system time PID has used, in milliseconds.
cpu_ms() { awk -v t="$tick_ms" '{ print ($14 + $15) * t }' "/proc/$1/stat"; }

# start_xvfb W H: a private X display of that size, ended with the script; sets DISPLAY and xvfb
# (its process).
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 4 -screen 0 "${1}x${2}x24" -nolisten tcp -noreset 4>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
}

# private_bus NAME: a D-Bus bus of our own, ended with the script; sets BUS_ADDRESS.
private_bus() {
  mkfifo "$work/$1"
  dbus-daemon --session --nofork --print-address=3 3>"$work/$1" >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 10 BUS_ADDRESS <"$work/$1"
}
