#!/usr/bin/env bash
# Packs one release archive from a build tree, laid out as the server's
# directory: unpacked there it puts the module in plugins/, kerbo-track at the
# top, examples/server (the data directory scriptfiles/Kerbo, the interface
# script under filterscripts/) and the docs under docs/.
#
#   tools/dist/pack.sh linux BUILD_DIR OUT_DIR    OUT_DIR/kerbo-VERSION-linux-x86.tar.gz
#   tools/dist/pack.sh windows BUILD_DIR OUT_DIR  OUT_DIR/kerbo-VERSION-windows-x86.zip
#
# Prints the archive's path. VERSION is the plugin's own (src/host/version.h),
# the one its load banner shows.
set -euo pipefail
system=$1 build=$2 out=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

version=$(sed -nE 's/.*kVersionText = "([^"]+)".*/\1/p' "$source_dir/src/host/version.h")
if [ -z "$version" ]; then
  echo "pack.sh: no version in src/host/version.h" >&2
  exit 1
fi

case $system in
  linux) module=kerbo.so tool=kerbo-track name=kerbo-$version-linux-x86.tar.gz ;;
  windows) module=kerbo.dll tool=kerbo-track.exe name=kerbo-$version-windows-x86.zip ;;
  *)
    echo "pack.sh: unknown system $system (linux or windows)" >&2
    exit 2
    ;;
esac
for f in "$build/$module" "$build/$tool"; do
  if [ ! -f "$f" ]; then
    echo "pack.sh: $f is missing: build it first" >&2
    exit 1
  fi
done

# The Linux archive is named for the server's i386 build: a 64-bit module
# (build/x64) would not load there. Byte 5 of an ELF file is its class.
if [ "$system" = linux ] && [ "$(head -c 5 "$build/$module" | tail -c 1 | od -An -tu1 | tr -d ' ')" != 1 ]; then
  echo "pack.sh: $build/$module is no 32-bit module: pack the i386 build (build/x86)" >&2
  exit 1
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-pack.XXXXXX")
trap 'rm -rf "$stage"' EXIT

mkdir -p "$stage/plugins" "$stage/docs"
cp "$build/$module" "$stage/plugins/$module"
cp "$build/$tool" "$stage/$tool"
chmod 755 "$stage/$tool"
cp -R "$source_dir/examples/server/." "$stage/"
cp "$source_dir"/docs/*.md "$stage/docs/"

# The same bytes from the same files: entries sorted, owners and times fixed
# (the time of the last commit, else of the version file).
stamp=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || stat -c %Y "$source_dir/src/host/version.h")
find "$stage" -exec touch -h -d "@$stamp" {} +

rm -f "$out/$name"
if [ "$system" = linux ]; then
  (cd "$stage" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
    -czf "$out/$name" -- *)
else
  python3 "$source_dir/tools/dist/zip_tree.py" "$stage" "$out/$name"
fi
echo "$out/$name"
