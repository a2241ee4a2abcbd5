#!/usr/bin/env bash
# Two game masters rename Sprint at once, to Alpha on server A and to Beta on
# B. One rename wins; the other server's save does nothing, its game master
# is told the save failed, and it reads the tracks again: one track, shown
# under the winner's name on both servers.
#
#   rename_race.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR
#   (KERBO_PG_SOCKET_DIR: the test server's socket directory)
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4
. "$(dirname "$0")/common.sh"
fleet_fixture_socket
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-rename.XXXXXX")
fleet_database "kerbo_fleet_rename_$$"
trap 'fleet_admin "DROP DATABASE IF EXISTS $database WITH (FORCE)" || true; rm -rf "$t"' EXIT
fleet_server "$t/a" a
fleet_server "$t/b" b
"$track_tool" import --db "$conninfo" "$t/a" > /dev/null

scenario() {
  local me=$1 other=$2 name=$3
  cat <<SCENARIO
connect 1 Alice
login 1
gm 1
cmd 1 /r build
dialog 1 6144 1 1
dialog 1 6145 1 0 Sprint
dialog 1 6146 1 2
dialog 1 6148 1 0 $name
touch $t/$me-ready
wait-file 30000 $t/$other-ready
dialog 1 6146 1 8
wait-file 30000 $t/renamed
wait 1500
cmd 1 /r track Alpha
cmd 1 /r track Beta
SCENARIO
}
scenario a b Alpha > "$t/a.scenario"
scenario b a Beta > "$t/b.scenario"

"$host" --dir "$t/a" --plugin "$plugin" "$t/a.scenario" > "$t/a.out" 2> "$t/a.err" &
a_pid=$!
"$host" --dir "$t/b" --plugin "$plugin" "$t/b.scenario" > "$t/b.out" 2> "$t/b.err" &
b_pid=$!
show() {
  for s in a b; do echo "--- server $s:"; cat "$t/$s.out" "$t/$s.err"; done
}
# The winner's rename is in; the loser's change, handed at the same moment,
# is refused at most a moment later (the scenarios wait 1500 ms more).
fleet_wait_sql "SELECT count(*) FROM tracks WHERE convert_from(name, 'GBK') IN ('Alpha', 'Beta', 'Sprint')" 1 60000 ||
  { show; exit 1; }
fleet_wait_sql "SELECT count(*) FROM tracks WHERE convert_from(name, 'GBK') = 'Sprint'" 0 60000 || { show; exit 1; }
touch "$t/renamed"
status=0
wait "$a_pid" || status=$?
wait "$b_pid" || status=$((status + $?))
fail() { show; fleet_fail "$@"; }
[ "$status" = 0 ] || fail "a kerbo-host ended with a failure"

tracks=$(fleet_sql "SELECT string_agg(convert_from(name, 'GBK'), ' ' ORDER BY name) FROM tracks")
case "$tracks" in
  "Alpha Dash") winner=a loser=b ;;
  "Beta Dash") winner=b loser=a ;;
  *) fail "the tracks are \"$tracks\", not Dash and one of Alpha and Beta" ;;
esac
told='chat 1 "{00EEEE} [赛车] 赛道保存失败, 您编辑的内容仍然保留."'
grep -qF "$told" "$t/$loser.out" || fail "server $loser's game master was not told its save failed"
! grep -qF "$told" "$t/$winner.out" || fail "server $winner's game master was told of a failure"
details() { grep -E '^dialog [0-9]+ 5125 ' "$t/$1.out" || true; }
[ "$(details a | wc -l)" = 1 ] || fail "A shows $(details a | wc -l) of Alpha and Beta, not one"
[ "$(details a)" = "$(details b)" ] || fail "A and B show the track differently"
echo "rename race: server $winner's rename won, server $loser's game master told," \
  "both show one track ($tracks)"
