#!/usr/bin/env bash
# Names and descriptions of bytes that are no GBK keep their bytes on the
# database, as in files. Players named half\x81, hi\x80lo and tail\xfe race
# Sprint at level 0 and finish; tail\xfe describes herself as me\xff; a game
# master gives Sprint the description caf\x81 and renames it Bolt. The same
# scenario runs on the INI store beside it. The database must hold every
# finish, career and personal best under the exact bytes, Bolt with the
# exact description and no Sprint; no change is refused or left pending; a
# second server shows the same top ten and careers; and kerbo-track export
# --db writes the files the INI store wrote (race times masked).
#
#   raw_byte_names.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR
#   (KERBO_PG_SOCKET_DIR: the test server's socket directory)
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4
. "$(dirname "$0")/common.sh"
fleet_fixture_socket
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-bytes.XXXXXX")
fleet_database "kerbo_fleet_bytes_$$"
ini_pid='' a_pid=''
trap '[ -z "$ini_pid" ] || kill -9 "$ini_pid" "$a_pid" 2> /dev/null || true
  fleet_admin "DROP DATABASE IF EXISTS $database WITH (FORCE)" || true
  [ -n "${KERBO_FLEET_KEEP:-}" ] || rm -rf "$t"' EXIT
fleet_server "$t/a" a
fleet_server "$t/b" b
mkdir -p "$t/ini" "$t/export"
cp -R "$source/tests/e2e/fixtures/race/." "$t/ini/"
cp -R "$source/tests/e2e/fixtures/race/." "$t/export/"
rm "$t/export/scriptfiles/Kerbo/Tracks/"*.ini
"$track_tool" import --db "$conninfo" "$t/a" > /dev/null

# Each player looks at the top ten and at every career once all is saved.
views='cmd 1 /r track Bolt
cmd 1 /r view 1
cmd 1 /r view 2
cmd 1 /r view 3
cmd 2 /r view 2
cmd 3 /r view 3'
cat > "$t/race.scenario" <<SCENARIO
connect 1 half\x81
connect 2 hi\x80lo
connect 3 tail\xfe
connect 4 Gm
login 1
login 2
login 3
login 4
gm 4
vehicle 1 411
vehicle 2 560
wait 500
cmd 1 /r start Sprint 0
cmd 2 /r join 1
cmd 3 /r join 1
cmd 1 /r go
wait 5500
reach 1
reach 1
wait 100
reach 2
reach 2
wait 100
reach 3
reach 3
wait 3300
cmd 3 /r view
dialog 3 5122 1 2
dialog 3 5123 1 0 me\xff
cmd 4 /r build
dialog 4 6144 1 1
dialog 4 6145 1 0 Sprint
dialog 4 6146 1 3
dialog 4 6147 1 0 caf\x81
dialog 4 6146 1 2
dialog 4 6148 1 0 Bolt
dialog 4 6146 1 8
wait 500
# The test touches "stored" once the database holds it all (at once on the
# INI store): the views and Unload then find nothing pending.
wait-file 60000 $t/stored
$views
plugin unload
SCENARIO
cat > "$t/look.scenario" <<SCENARIO
connect 1 half\x81
connect 2 hi\x80lo
connect 3 tail\xfe
login 1
login 2
login 3
wait 1000
$views
plugin unload
SCENARIO

"$host" --dir "$t/ini" --plugin "$plugin" "$t/race.scenario" > "$t/ini.out" 2> "$t/ini.err" &
ini_pid=$!
"$host" --dir "$t/a" --plugin "$plugin" "$t/race.scenario" > "$t/a.out" 2> "$t/a.err" &
a_pid=$!
show() { for s in ini a b; do [ -f "$t/$s.out" ] && { echo "--- $s:"; cat "$t/$s.out" "$t/$s.err"; }; done; }
fail() { show; fleet_fail "$@"; }
(fleet_wait_sql "SELECT (SELECT count(*) FROM finishes) || '/' ||
  (SELECT count(*) FROM tracks WHERE name = 'Bolt' AND description = '\\x63616681') || '/' ||
  (SELECT count(*) FROM careers WHERE description = '\\x6d65ff')" 3/1/1 60000) || fail "not all stored"
touch "$t/stored"
status=0
wait "$a_pid" || status=$?
wait "$ini_pid" || status=$((status + $?))
ini_pid='' a_pid=''
[ "$status" = 0 ] || fail "a kerbo-host ended with a failure"
"$host" --dir "$t/b" --plugin "$plugin" "$t/look.scenario" > "$t/b.out" 2> "$t/b.err" ||
  fail "server b ended with a failure"

for s in ini a; do
  [ "$(grep -c ' 完成了比赛 Sprint, 用时: ' "$t/$s.out")" = 3 ] || fail "$s: not three finishes told"
  grep -qF '赛道已保存.' "$t/$s.out" || fail "$s: the track save was not told"
done
grep -qE '赛道保存失败|refused a change' "$t/a.out" "$t/b.out" && fail "a change was refused"
[ ! -s "$t/a/scriptfiles/Kerbo/Store.journal" ] || fail "a left changes in its journal"
[ ! -e "$t/a/scriptfiles/Kerbo/Store.refused" ] || fail "Store.refused: $(cat "$t/a/scriptfiles/Kerbo/Store.refused")"

# The names' bytes in hex, in the order they finished.
names="68616c6681 6869806c6f 7461696cfe"
check_sql() {
  local got
  got=$(fleet_sql "$1")
  [ "$got" = "$2" ] || fail "$1 gave $got, not $2"
}
check_sql "SELECT string_agg(encode(player, 'hex') || '@' || encode(track, 'escape'), ' ' ORDER BY time)
  FROM finishes" "68616c6681@Bolt 6869806c6f@Bolt 7461696cfe@Bolt"
check_sql "SELECT string_agg(encode(player, 'hex') || ':' || play_count || '/' || finished_count, ' '
  ORDER BY player) FROM careers" "476d:0/0 68616c6681:1/1 6869806c6f:1/1 7461696cfe:1/1"
check_sql "SELECT string_agg(encode(player, 'hex') || '@' || encode(track, 'escape'), ' ' ORDER BY time)
  FROM personal_bests" "68616c6681@Sprint 6869806c6f@Sprint 7461696cfe@Sprint"
check_sql "SELECT encode(description, 'hex') FROM careers WHERE player = '\\x7461696cfe'" 6d65ff
check_sql "SELECT string_agg(DISTINCT encode(player, 'hex'), ' ') FROM career_ranks" "$names"
check_sql "SELECT string_agg(encode(name, 'escape') || ':' || encode(description, 'hex') || ':' || play_count,
  ' ' ORDER BY name) FROM tracks WHERE name <> 'Dash'" "Bolt:63616681:1"

# Server b, started afterwards on its own directory, shows what a showed.
# The views are the last six dialogs of these kinds on each.
dialogs() { grep -E '^dialog [0-9]+ (5121|5122|5125) ' "$t/$1.out" | tail -6; }
[ "$(dialogs b | wc -l)" = 6 ] || fail "b showed $(dialogs b | wc -l) of the 6 views"
# sed reads all it is given: head would end first, and under pipefail the
# views' writer it cut off (SIGPIPE) would end the test without a word.
top=$(dialogs a | sed -n 1p | grep -oE '[0-9]+\.\{FFFFFF\}[^,]+, 用时' | tr -d '\n')
[ "$top" = '1.{FFFFFF}half\x81, 用时2.{FFFFFF}hi\x80lo, 用时3.{FFFFFF}tail\xFE, 用时' ] ||
  fail "a's top ten: $top"
[ "$(dialogs a)" = "$(dialogs b)" ] || fail "the views differ between a and b: $(diff <(dialogs a) <(dialogs b))"

# The export gives the bytes the INI store wrote; race times masked.
"$track_tool" export --db "$conninfo" "$t/export" > "$t/export.out" 2>&1 ||
  fail "kerbo-track export: $(cat "$t/export.out")"
mask() {
  LC_ALL=C sed -E -e '/=NULL,/!s/^([0-9]+=[^,]*),[0-9]+\.[0-9]{3},/\1,T.TTT,/' \
    -e '/\|/!s/^Data=([^,]*),[0-9]+\.[0-9]{3}/Data=\1,T.TTT/' "$1"
}
files() { (cd "$1/scriptfiles/Kerbo" && LC_ALL=C find Tracks Players -type f | LC_ALL=C sort); }
[ "$(files "$t/ini")" = "$(files "$t/export")" ] ||
  fail "the export's files differ from the INI store's: $(diff <(files "$t/ini") <(files "$t/export"))"
while IFS= read -r f; do
  cmp -s <(mask "$t/ini/scriptfiles/Kerbo/$f") <(mask "$t/export/scriptfiles/Kerbo/$f") ||
    fail "$f differs: $(diff <(mask "$t/ini/scriptfiles/Kerbo/$f") <(mask "$t/export/scriptfiles/Kerbo/$f"))"
done < <(files "$t/ini")
echo "raw byte names: 3 finishes, careers and bests stored under their bytes, Bolt with caf\\x81," \
  "nothing refused, b shows what a showed, the export equals the INI store's files"
