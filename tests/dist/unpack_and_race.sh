#!/usr/bin/env bash
# A release archive as an operator meets it: packed from this build tree by
# tools/dist/pack.sh, unpacked into an empty directory, which must then be a
# server directory where kerbo-host loads the shipped module, the shipped
# kerbo-track checks the shipped tracks, and a race is run to its finish.
#
#   unpack_and_race.sh linux|windows BUILD_DIR HOST SOURCE_DIR
#
# Under Wine (KERBO_E2E_LAUNCHER=wine) the Windows host and kerbo-track.exe
# run as the Windows e2e tests run them.
set -uo pipefail
system=$1 build=$2 host=$(realpath "$3") source_dir=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-dist.XXXXXX")
trap 'rm -rf "$work"' EXIT
launcher=()
[ -n "${KERBO_E2E_LAUNCHER:-}" ] && launcher=("$KERBO_E2E_LAUNCHER")

fail() {
  echo "unpack_and_race: $*"
  exit 1
}

archive=$("$source_dir/tools/dist/pack.sh" "$system" "$build" "$work/out") || fail "packing failed"
version=$(sed -nE 's/.*kVersionText = "([^"]+)".*/\1/p' "$source_dir/src/host/version.h")
server=$work/server
mkdir "$server"
if [ "$system" = linux ]; then
  [ "$(basename "$archive")" = "kerbo-$version-linux-x86.tar.gz" ] || fail "archive named $archive"
  tar -xzf "$archive" -C "$server" || fail "tar cannot unpack $archive"
  module=kerbo.so tool=kerbo-track
else
  [ "$(basename "$archive")" = "kerbo-$version-windows-x86.zip" ] || fail "archive named $archive"
  python3 -m zipfile -e "$archive" "$server" || fail "cannot unpack $archive"
  module=kerbo.dll tool=kerbo-track.exe
fi

# The server's layout, and the examples' files byte for byte.
for f in "plugins/$module" "$tool" docs/operators-guide.md docs/interface-script.md; do
  [ -f "$server/$f" ] || fail "$f is not in the archive"
done
# (Windows has no executable bit; Python's unzipping sets none.)
[ "$system" = windows ] || [ -x "$server/$tool" ] || fail "$tool is not executable after unpacking"
(cd "$source_dir/examples/server" && find . -type f) | while IFS= read -r f; do
  cmp -s "$source_dir/examples/server/$f" "$server/$f" || fail "examples/server/${f#./} differs"
done || exit 1
allowed=$( (echo plugins; echo docs; echo "$tool"; ls -A "$source_dir/examples/server") | sort -u)
extra=$(ls -A "$server" | sort | comm -23 - <(echo "$allowed"))
[ -z "$extra" ] || fail "the archive holds files outside the server's layout: $extra"

misplaced=$(cd "$server" && find . -name '*.pwn' ! -path './filterscripts/*')
[ -z "$misplaced" ] || fail "script sources outside filterscripts/: $misplaced"

# Everything runs from the server directory, as an operator runs it.
cd "$server" || exit 1
"${launcher[@]}" "./$tool" check scriptfiles/Kerbo/Tracks > "$work/check.out" 2>&1 ||
  { cat "$work/check.out"; fail "the shipped $tool rejects the shipped tracks"; }
grep -q '^3 track files checked, 0 rejected' "$work/check.out" ||
  { cat "$work/check.out"; fail "the shipped $tool did not check the three tracks"; }

# From outside, with the path typed with slashes (also on Windows): the
# settings are found beside the tracks directory.
(cd "$work" && "${launcher[@]}" "$server/$tool" check server/scriptfiles/Kerbo/Tracks) \
  > "$work/check.out" 2>&1 || { cat "$work/check.out"; fail "check from outside the server directory failed"; }
grep -q '^3 track files checked, 0 rejected' "$work/check.out" ||
  { cat "$work/check.out"; fail "check from outside the server directory did not check the three tracks"; }

run_race() {
  "${launcher[@]}" "$host" --dir "$server" --plugin "$server/plugins/$module" \
    "$source_dir/tests/dist/race.scenario" > "$work/race.out" 2> "$work/race.err" < /dev/null
}
status=0
run_race || status=$?
# Wine's descriptor assertion at a process's end (see tests/e2e/run.sh):
# such a run is made again, at most twice; every other failure stands.
for _ in 1 2; do
  [ "$system" = windows ] && grep -q 'server_get_unix_fd' "$work/race.err" || break
  echo "unpack_and_race: Wine's descriptor assertion at the process's end; running again" >&2
  status=0
  run_race || status=$?
done
show_race() { cat "$work/race.out"; echo "--- stderr:"; cat "$work/race.err"; }
[ "$status" = 0 ] || { show_race; fail "kerbo-host exited with $status"; }
grep -q "Plugin v$version, Build: " "$work/race.out" ||
  { show_race; fail "the module's banner does not show the archive's version $version"; }
grep -q '^result Load 1$' "$work/race.out" || { show_race; fail "the shipped module did not load"; }
grep -q '完成了比赛 Harbour' "$work/race.out" || { show_race; fail "Tovrik did not finish Harbour"; }
[ -s scriptfiles/Kerbo/Players/Tovrik.ini ] || { show_race; fail "no profile saved for Tovrik"; }
grep -q '^PlayCount=13' scriptfiles/Kerbo/Tracks/Harbour.ini ||
  fail "Harbour's play count in the unpacked directory is not 13"
echo "unpack_and_race: $(basename "$archive") unpacked and raced"
