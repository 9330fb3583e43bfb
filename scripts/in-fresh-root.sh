#!/usr/bin/env bash
# Runs a command (the README's `make test`, say) in a minimal Debian root made for this run, on
# a copy of this checkout, as a user of a fresh machine would: whatever the command needs must
# be installed by the project's own scripts inside that root, so a package that was once
# installed by hand on this machine cannot hide a missing install step.
#
# The root is made with `debootstrap --variant=minbase <release>` (Debian 12 "bookworm" unless
# --release names another, e.g. Debian 13 "trixie") from the Debian mirror that apt uses here.
# A root of the machine's own release gets the machine's package sources; a root of another
# release gets that release's main, updates and security suites from the same mirrors. A
# tarball of each bare root (no project package in it) is kept in DORVATAK_ROOT_CACHE
# (default /var/cache/dorvatak-ci) to save the download next time; without it the run is the
# same, only slower. /proc, /sys, /dev, /dev/pts and /dev/shm are mounted for the run inside a
# mount namespace of its own, so they go away with it whatever happens; the root itself is
# removed at the end. The checkout is copied to /tmp inside the root, where the tests' own
# sandbox (a private /tmp and network namespace) must keep it visible.
#
# Usage: scripts/in-fresh-root.sh [--release CODENAME] COMMAND [ARG]...    (run as root)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: $0 [--release CODENAME] COMMAND [ARG]..."
release=bookworm
if [ "${1:-}" = --release ]; then
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  release=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
# A codename is a plain word: it names a file of debootstrap's and the cached tarball.
[[ "$release" =~ ^[a-z]+$ ]] || { echo "$0: not a Debian release codename: $release" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: making a root needs root" >&2; exit 2; }

if [ "${DORVATAK_IN_ROOT_NAMESPACE:-}" != 1 ]; then
  "$here/scripts/install-deps.sh" ci
  [ -e "/usr/share/debootstrap/scripts/$release" ] ||
    { echo "$0: this machine's debootstrap cannot make a $release root" >&2; exit 2; }
  export DORVATAK_IN_ROOT_NAMESPACE=1
  exec unshare --mount --propagation private "$0" --release "$release" "$@"
fi

cache_dir=${DORVATAK_ROOT_CACHE:-/var/cache/dorvatak-ci}
tarball=$cache_dir/$release-minbase.tar
work=$(mktemp -d /var/tmp/dorvatak-root.XXXXXX)
root=$work/root
mkdir "$root"

cleanup() {
  # Whatever the command left running in the root goes first, then its mounts, then the root.
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null
  done
  sleep 0.5
  for mountpoint in $(findmnt -rn -o TARGET | grep -F "$root" | sort -r); do
    umount "$mountpoint" 2>/dev/null || umount --lazy "$mountpoint" 2>/dev/null || true
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# The first Debian mirror that apt uses here for the machine's own release's main component,
# and the one for its security suite.
host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirror_of() {
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' 2>/dev/null |
    awk -v suite="$1" '$2 == suite && $3 == "main" { print $1; exit }'
}
mirror=$(mirror_of "$host_release")
mirror=${mirror:-http://deb.debian.org/debian/}
security_mirror=$(mirror_of "$host_release-security")
security_mirror=${security_mirror:-http://deb.debian.org/debian-security/}

start=$SECONDS
if [ -f "$tarball" ]; then
  tar -xpf "$tarball" -C "$root"
  echo "in-fresh-root: unpacked the cached $release minbase root in $((SECONDS - start)) s" >&2
else
  debootstrap --variant=minbase "$release" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
  mkdir -p "$cache_dir"
  tar -cpf "$tarball.part" -C "$root" . && mv "$tarball.part" "$tarball"
  echo "in-fresh-root: made a $release minbase root from $mirror in $((SECONDS - start)) s" >&2
fi

# The package sources: the machine's own for a root of its release; for another release that
# release's suites from the same Debian mirrors (the machine's other sources name its own
# release and have no place there). Then apt's download settings here, and the name server.
rm -f "$root/etc/apt/sources.list"
if [ "$release" = "$host_release" ]; then
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && cp "$file" "$root$file"
  done
else
  cat >"$root/etc/apt/sources.list.d/debian.sources" <<SOURCES
Types: deb
URIs: $mirror
Suites: $release $release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security_mirror
Suites: $release-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
fi
for file in /etc/apt/apt.conf.d/*; do
  grep -q 'Acquire::' "$file" 2>/dev/null && ! grep -q 'Invoke' "$file" && cp "$file" "$root$file"
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# Packages installed in the root start no services of their own.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

# The root is a mount point of its own, as / is on a real machine: the tests' sandbox changes
# the propagation of / in a namespace of its own, which the kernel refuses on a plain directory.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"

# The checkout as git knows it (tracked files and new ones it does not ignore), no build tree.
checkout=/tmp/dorvatak
mkdir -p "$root$checkout"
git -C "$here" ls-files -z --cached --others --exclude-standard |
  tar -C "$here" --null --no-recursion --ignore-failed-read -T - -cf - | tar -xf - -C "$root$checkout"

# What the README asks a user to install before its two commands: make itself.
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  /bin/sh -c 'apt-get update -qq && apt-get install -y -qq make >/dev/null'

start=$SECONDS
status=0
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  CI="${CI:-}" /bin/bash -c 'cd "$0" && exec "$@"' "$checkout" "$@" || status=$?
echo "in-fresh-root: '$*' in the fresh $release root took $((SECONDS - start)) s (status $status)" >&2
exit "$status"
