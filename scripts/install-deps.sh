#!/usr/bin/env bash
# Installs the Debian packages listed in deps/debian-packages.txt that are not there yet.
# Usage: scripts/install-deps.sh [build|test]...   (default: every role)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
roles=("$@")
[ ${#roles[@]} -gt 0 ] || roles=(build test)

wanted=()
while read -r package role _; do
  [[ -z "$package" || "$package" == \#* ]] && continue
  for r in "${roles[@]}"; do
    if [[ "$role" == "$r" ]]; then wanted+=("$package"); fi
  done
done < "$here/deps/debian-packages.txt"

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
