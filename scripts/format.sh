#!/usr/bin/env bash
# Lays out every C++ file of the project by .clang-format, or with --check lists the files
# whose layout differs and fails. The files are found on disk, not through git: CI's fresh
# root has a copy of the checkout without its history.
#
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian 12's clang-format 14, or Debian 13's 19: both lay the project's files out alike.
formatter=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format-19 || echo clang-format-14)}
mapfile -d '' files < <(find src tests tools bench \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' \) \
                          -not -path '*/corpus/*' -print0 | sort -z)
if [ "${1:-}" = --check ]; then
  exec "$formatter" --dry-run -Werror "${files[@]}"
fi
exec "$formatter" -i "${files[@]}"
