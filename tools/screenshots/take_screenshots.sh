#!/usr/bin/env bash
# Takes the README's screenshots of a built shell into docs/screenshots/.
#
#   tools/screenshots/take_screenshots.sh [build dir]     (default: build/release)
#
# Needs the packages of the "test" role (Xvfb, openbox, ImageMagick); runs in the same
# sandbox as the end-to-end tests, so that it disturbs no desktop and no running copy.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
export DORVATAK_SHELL="$build/dorvatak"
[ -x "$DORVATAK_SHELL" ] || { echo "no shell at $DORVATAK_SHELL: build it first" >&2; exit 1; }
exec "$root/tests/e2e/sandbox.sh" /usr/bin/python3 -u "$root/tools/screenshots/take_screenshots.py" \
  "$root/docs/screenshots"
