#!/usr/bin/env bash
# `make test-core` on a machine with nothing of a desktop: run in a fresh root (CI's first step,
# through scripts/in-fresh-root.sh), it installs only the packages of role "core", builds the
# core and runs its unit tests, then fails if GTK, WebKit or GLib got installed on the way, so
# that a pass proves the core needs none of them.
set -euo pipefail
cd "$(dirname "$0")/.."
make test-core JOBS="${JOBS:-$(nproc)}"
desktop=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' |
  awk '$2 == "installed" && $1 ~ /^(libgtk-3|libwebkit2gtk|libglib2\.0)/ { print $1 }')
if [ -n "$desktop" ]; then
  echo "test-core-alone: the core's packages brought in desktop libraries: $(echo $desktop)" >&2
  exit 1
fi
echo "test-core-alone: the core built and passed its unit tests without GTK, WebKit or GLib" >&2
