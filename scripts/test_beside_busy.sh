#!/usr/bin/env bash
# Runs the tests while every core is kept busy, to show that no test fails
# because the machine is loaded:
#
#   bash scripts/test_beside_busy.sh                      # bash scripts/test.sh
#   bash scripts/test_beside_busy.sh ctest -R '^exchange\.'   # any command
#
# Beside the command run VANTIX_BUSY_LOOPS endless loops (four a core unless
# set) and VANTIX_BUSY_COPIERS copiers (one for every two cores) that copy a
# buffer of VANTIX_BUSY_COPY_MB megabytes (256) over and over, so that the
# tests also share the caches and the memory bus. The load average is shown
# every minute and its highest value at the end. Everything started here is
# stopped when the command ends, fails or is interrupted; the command's exit
# status is the script's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

cores=$(nproc)
loops=${VANTIX_BUSY_LOOPS:-$((cores * 4))}
copiers=${VANTIX_BUSY_COPIERS:-$(((cores + 1) / 2))}
copy_mb=${VANTIX_BUSY_COPY_MB:-256}
if [ $# -eq 0 ]; then
  set -- bash "$top/scripts/test.sh"
fi

load_log=$(mktemp /tmp/vantix-busy-load.XXXXXX)
pids=()
command_pid=""
# shellcheck disable=SC2317 # run by the traps
cleanup() {
  local pid
  if [ -n "$command_pid" ]; then
    kill -TERM -- "-$command_pid" 2>/dev/null || true
    wait "$command_pid" 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do
    # Each load runs in a process group of its own (setsid): the group goes.
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -s "$load_log" ]; then
    echo "test_beside_busy: highest 1-minute load average seen: $(sort -g "$load_log" | tail -n 1) on $cores cores"
  fi
  rm -f "$load_log"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_load() {
  setsid "$@" </dev/null >/dev/null &
  pids+=("$!")
}

for ((i = 0; i < loops; i++)); do
  start_load perl -e '1 while 1'
done
for ((i = 0; i < copiers; i++)); do
  # shellcheck disable=SC2016 # Perl's own variables
  start_load perl -e '
    my $from = "v" x ($ARGV[0] << 20);
    while (1) { my $to = $from; substr($to, int(rand(length $to)), 1) = "w"; }' "$copy_mb"
done
# shellcheck disable=SC2016
start_load bash -c '
  for ((n = 0; ; n++)); do
    read -r one _ </proc/loadavg
    echo "$one" >>"$1"
    if ((n % 6 == 5)); then echo "test_beside_busy: load average $one" >&2; fi
    sleep 10
  done' load "$load_log"

echo "test_beside_busy: $loops busy loops and $copiers copiers of $copy_mb MB on $cores cores beside: $*"
# In the background, so that a signal reaches the traps at once, and in a
# process group of its own (set -m), which the traps stop whole.
set -m
"$@" &
command_pid=$!
set +m
status=0
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
