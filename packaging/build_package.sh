#!/usr/bin/env bash
# Builds the Debian package of a build directory with CPack and checks the dependencies that
# dpkg-shlibdeps cannot see: what the program loads at run time without linking it.
#
#   packaging/build_package.sh <build dir> <output dir>
set -euo pipefail
build_dir=$1
out_dir=$2
rm -rf "$out_dir"
mkdir -p "$out_dir"
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$out_dir"
shopt -s nullglob
packages=("$out_dir"/*.deb)
if [ ${#packages[@]} -ne 1 ]; then
  echo "expected one package in $out_dir, found: ${packages[*]:-none}" >&2
  exit 1
fi
deb=${packages[0]}
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
status=0
# Linked libraries (from dpkg-shlibdeps, under the names of the release the package is built
# on: Debian 13 renamed some for its 64-bit time_t, libgtk-3-0 to libgtk-3-0t64), the media
# plugins and a session bus. Each entry is an extended regular expression for one item of the
# list, matched from its start.
items=$(printf '%s\n' "$depends" | sed 's/, /\n/g')
for wanted in 'libc6( |$)' 'libgtk-3-0(t64)?( |$)' 'libwebkit2gtk-4\.1-0(t64)?( |$)' 'libnotify4(t64)?( |$)' \
              'libdbusmenu-glib4(t64)?( |$)' \
              'gstreamer1\.0-plugins-base$' 'gstreamer1\.0-plugins-good$' 'gstreamer1\.0-libav$' \
              'gstreamer1\.0-plugins-bad$' 'default-dbus-session-bus \| dbus-session-bus$'; do
  printf '%s\n' "$items" | grep -Eq "^$wanted" || { echo "Depends lacks: $wanted" >&2; status=1; }
done
# Every file belongs to root, as dpkg installs it.
if dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | awk '$2 != "root/root"' | grep .; then
  echo "entries above are not owned by root/root" >&2
  status=1
fi
exit $status
