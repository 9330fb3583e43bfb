#!/usr/bin/env bash
# Installs the Debian packages listed in deps/debian-packages.txt that are not there yet, for
# the roles asked for and the Debian release this machine runs (a line whose third column names
# releases is for those only; a line without one is for every release).
# Usage: scripts/install-deps.sh [build|test|...]...   (default: build and test)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
roles=("$@")
[ ${#roles[@]} -gt 0 ] || roles=(build test)
release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")

wanted=()
known_release=0
while read -r package role releases _; do
  [[ -z "$package" || "$package" == \#* ]] && continue
  if [[ -n "$releases" ]]; then
    [[ ",$releases," == *",$release,"* ]] || continue
    known_release=1
  fi
  for r in "${roles[@]}"; do
    if [[ "$role" == "$r" ]]; then wanted+=("$package"); fi
  done
done < "$here/deps/debian-packages.txt"
if [ "$known_release" -eq 0 ]; then
  echo "install-deps: deps/debian-packages.txt has no lines for this release (${release:-unknown});" \
       "installing the packages every release shares" >&2
fi

missing=()
for p in "${wanted[@]}"; do
  # Node.js from elsewhere (NodeSource's nodejs) bundles its own npm and conflicts with
  # Debian's package of it: an npm on the PATH is all the bench asks for.
  [[ "$p" == npm ]] && command -v npm >/dev/null && continue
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
