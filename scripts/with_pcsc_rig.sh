#!/usr/bin/env bash
# Runs a command with the PC/SC test rig up: a private pcscd with vpcd's two
# virtual readers ("Virtual PCD 00 00" and "Virtual PCD 00 01"), into which
# the device tests insert the project's virtual Mifare card:
#
#   bash scripts/with_pcsc_rig.sh ctest -R '^devices\.'
#
# The command gets:
#   VANTIX_PCSC_RIG=1     the rig is expected: its tests fail rather than skip
#   PCSCLITE_CSOCK_NAME   the private daemon's socket (pcsc-lite's clients read it)
#   VANTIX_VPCD_PORT      vpcd's first port; the second reader listens one above
#
# pcscd has its socket and pid file built in under /run/pcscd and ignores
# PCSCLITE_CSOCK_NAME, so it runs in a mount namespace of its own with a
# private folder mounted on /run/pcscd: rigs of several users of the machine
# run side by side, each on free ports. Where no namespace can be made, the
# machine's /run/pcscd is used under a lock, one rig at a time.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

export VANTIX_PCSC_RIG=1
rig=$(mktemp -d /tmp/vantix-pcsc-rig.XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$rig"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Whether anything listens on the TCP port (IPv4 or IPv6).
port_in_use() {
  local hex
  hex=$(printf ':%04X' "$1")
  awk -v p="$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# Two free ports in a row, vpcd's readers listen on both.
port=""
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 20000 * 2))
  if ! port_in_use "$candidate" && ! port_in_use $((candidate + 1)); then
    port=$candidate
    break
  fi
done

driver=$(awk '$1 == "LIBPATH" { print $2; exit }' /etc/reader.conf.d/vpcd 2>/dev/null || true)
driver=${driver:-/usr/lib/pcsc/drivers/serial/libifdvpcd.so}

if [ -z "$port" ] || ! command -v pcscd >/dev/null 2>&1 || [ ! -e "$driver" ]; then
  echo "with_pcsc_rig: pcscd, vpcd or a free port is missing; the PC/SC tests will fail" >&2
else
  export VANTIX_VPCD_PORT=$port
  mkdir -p "$rig/conf" "$rig/run"
  cat >"$rig/conf/vpcd" <<CONF
FRIENDLYNAME "Virtual PCD"
DEVICENAME   /dev/null:$port
LIBPATH      $driver
CHANNELID    $port
CONF
  if unshare --mount --propagation private true 2>/dev/null; then
    export PCSCLITE_CSOCK_NAME=$rig/run/pcscd.comm
    unshare --mount --propagation private sh -c \
      'mkdir -p /run/pcscd && mount --bind "$1" /run/pcscd && exec pcscd --foreground -c "$2"' \
      sh "$rig/run" "$rig/conf" >"$rig/pcscd.log" 2>&1 &
    pid=$!
  else
    export PCSCLITE_CSOCK_NAME=/run/pcscd/pcscd.comm
    mkdir -p /run/lock
    exec 9>/run/lock/vantix-pcsc-rig.lock
    flock 9
    pcscd --foreground -c "$rig/conf" >"$rig/pcscd.log" 2>&1 &
    pid=$!
  fi
  # The socket appears once the readers are set up.
  for _ in $(seq 1 100); do
    [ -S "$PCSCLITE_CSOCK_NAME" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -S "$PCSCLITE_CSOCK_NAME" ]; then
    echo "with_pcsc_rig: pcscd (pid $pid) on $PCSCLITE_CSOCK_NAME, vpcd on ports $port and $((port + 1))" >&2
  else
    echo "with_pcsc_rig: pcscd did not come up; the PC/SC tests will fail:" >&2
    cat "$rig/pcscd.log" >&2 || true
  fi
fi

status=0
"$@" || status=$?
exit "$status"
