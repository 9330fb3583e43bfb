#!/usr/bin/env bash
# Lays out every C++ file of the project by .clang-format, or with --check lists the files
# whose layout differs and fails. The files are found on disk, not through git: CI's fresh
# root has a copy of the checkout without its history.
#
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format-14}
mapfile -d '' files < <(find src tests tools bench \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' \) \
                          -not -path '*/corpus/*' -print0 | sort -z)
if [ "${1:-}" = --check ]; then
  exec "$formatter" --dry-run -Werror "${files[@]}"
fi
exec "$formatter" -i "${files[@]}"
