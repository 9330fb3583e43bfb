#!/usr/bin/env bash
# Fetches the real third-party application `make bench` loads, the Monaco editor's npm
# package, into DIR (once), and prints the package's path. The bench serves its code to the
# engines, so the package must be the one pinned here: its hash is checked against the
# integrity the registry published for this version, and a package that differs is removed.
set -euo pipefail
dir=$1
version=0.52.2
integrity=sha512-GEQWEZmfkOGLdd3XK8ryrfWz3AIP8YymVXiPHEdewrUq7mh0qrKrfHLNCXcbB6sTnMLnOZ3ztSiKcciFUkIJwQ==
file=$dir/monaco-editor-$version.tgz
mkdir -p "$dir"
if [ ! -f "$file" ]; then
  (cd "$dir" && npm pack --silent "monaco-editor@$version" >/dev/null)
fi
actual="sha512-$(openssl dgst -sha512 -binary "$file" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "fetch-bench-app: $file is not the pinned monaco-editor $version (got $actual)" >&2
  rm -f "$file"
  exit 1
fi
echo "$file"
