#!/usr/bin/env bash
# Runs a command in private mount and network namespaces: a fresh /tmp and /var/lib/xkb (so
# the shell's fixed socket path and the X display belong to this test alone) and a loopback
# interface of its own (so the fixed HTTPS port of the test origin cannot clash with another
# test).
#
# A checkout or build directory may itself lie under /tmp; the fresh /tmp would hide it. Each
# such directory is opened before the new /tmp is mounted and bound back at its old path
# through that open descriptor, so the test sees its sources and binaries as before.
set -euo pipefail
if [ "${DORVATAK_SANDBOXED:-}" = 1 ]; then
  kept=()
  for path in "$@" "$PWD" "${DORVATAK_SHELL:-}" "${DORVATAK_TEST_TLS_DIR:-}" "${DORVATAK_STAGE_DIR:-}"; do
    [[ "$path" == /tmp/?* ]] || continue
    top=/tmp/$(cut -d/ -f3 <<<"$path")
    [ -d "$top" ] || continue
    [[ " ${kept[*]-} " == *" $top "* ]] || kept+=("$top")
  done
  fd=10
  for top in "${kept[@]}"; do
    eval "exec $fd<\"\$top\""
    fd=$((fd + 1))
  done
  mount -t tmpfs -o mode=1777 tmpfs /tmp
  # Every sandbox's X server has display number 0 and compiles its keymap into
  # /var/lib/xkb/server-0.xkm, which it deletes once loaded: shared, two servers starting at
  # once would read or delete each other's file.
  if [ -d /var/lib/xkb ]; then mount -t tmpfs -o mode=0755 tmpfs /var/lib/xkb; fi
  fd=10
  for top in "${kept[@]}"; do
    mkdir -p "$top"
    mount --no-canonicalize --bind "/proc/self/fd/$fd" "$top"
    eval "exec $fd<&-"
    fd=$((fd + 1))
  done
  cd "$PWD"
  ip link set lo up
  exec "$@"
fi
export DORVATAK_SANDBOXED=1
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --mount --net --fork --propagation private "$0" "$@"
fi
exec unshare --user --map-root-user --mount --net --fork --propagation private "$0" "$@"
