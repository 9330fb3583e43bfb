#!/usr/bin/env bash
# Runs a command in private mount and network namespaces: a fresh /tmp (so the shell's fixed
# socket path and the X display belong to this test alone) and a loopback interface of its
# own (so the fixed HTTPS port of the test origin cannot clash with another test).
set -euo pipefail
if [ "${DORVATAK_SANDBOXED:-}" = 1 ]; then
  mount -t tmpfs -o mode=1777 tmpfs /tmp
  ip link set lo up
  exec "$@"
fi
export DORVATAK_SANDBOXED=1
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --mount --net --fork --propagation private "$0" "$@"
fi
exec unshare --user --map-root-user --mount --net --fork --propagation private "$0" "$@"
