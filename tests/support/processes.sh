# Sourced by the end-to-end tests and the benchmarks.

# report_stuck WHAT: tells standard error what held a clean-up up, and which processes the kernel
# holds, so that a run that ran out of time says why.
report_stuck() {
  echo "clean-up: $1; processes in uninterruptible sleep:" >&2
  # (ps itself waits on such a process to read its command line.)
  timeout -s KILL 5 ps -eo pid,ppid,user,stat,wchan:32,args | awk 'NR == 1 || $4 ~ /^D/' >&2 || true
}

# end_process PID SECONDS: SIGTERM, and SIGKILL if the process is still there after SECONDS (then
# the status is 1); never waits longer than that and five seconds more, so that a clean-up cannot
# outlive its run's time. Bash reaps its children as they end: one kill -0 no longer finds is gone.
end_process() {
  local pid=$1 seconds=$2 i
  kill "$pid" 2>/dev/null || return 0
  for ((i = 0; i < seconds * 20; i++)); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
  report_stuck "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null)) still there $seconds s after SIGTERM, in $(cat "/proc/$pid/wchan" 2>/dev/null); killed"
  kill -9 "$pid" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  return 1
}
