#!/usr/bin/env bash
# Makes the self-signed certificate with which the tests' loopback HTTPS server plays the
# remote application. A test build trusts exactly this certificate for the origin's host.
# Usage: scripts/make-test-cert.sh DIR HOST
set -euo pipefail
dir=$1
host=$2
[ -s "$dir/cert.pem" ] && [ -s "$dir/key.pem" ] && exit 0
mkdir -p "$dir"
if [[ "$host" =~ ^[0-9.]+$ ]]; then san="IP:$host"; else san="DNS:$host"; fi
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=$host" \
  -addext "subjectAltName=$san" -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
