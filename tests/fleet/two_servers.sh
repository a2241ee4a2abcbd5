#!/usr/bin/env bash
# Two servers on one database: kerbo-host A (server "a") and B ("b") race
# Sprint at the same time, Alice on A, Bob on B. Both finishes land, and A's
# new record shows in B's track details after B waits at most 1000 ms; the
# top ten and both careers then read the same from either server.
#
#   two_servers.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR
#   (KERBO_PG_SOCKET_DIR: the test server's socket directory)
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4
. "$(dirname "$0")/common.sh"
fleet_fixture_socket
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-two.XXXXXX")
fleet_database "kerbo_fleet_two_$$"
trap 'fleet_admin "DROP DATABASE IF EXISTS $database WITH (FORCE)" || true; rm -rf "$t"' EXIT
fleet_server "$t/a" a
fleet_server "$t/b" b
"$track_tool" import --db "$conninfo" "$t/a" > /dev/null

cat > "$t/a.scenario" <<SCENARIO
connect 1 Alice
login 1
vehicle 1 411
touch $t/a-ready
wait-file 30000 $t/b-ready
cmd 1 /r start Sprint 0
cmd 1 /r go
wait 5500
bot 1 100
wait 4000
# A new record, once B has raced too.
wait-file 30000 $t/b-raced
cmd 1 /r start Sprint 0
cmd 1 /r go
wait 5500
bot 1 250
wait 3500
wait-file 30000 $t/b-looked
connect 2 Bob
login 2
wait 500
cmd 1 /r track Sprint
cmd 1 /r view 1
cmd 1 /r view 2
SCENARIO
cat > "$t/b.scenario" <<SCENARIO
connect 1 Bob
login 1
vehicle 1 560
touch $t/b-ready
wait-file 30000 $t/a-ready
cmd 1 /r start Sprint 0
cmd 1 /r go
wait 5500
bot 1 80
wait 4000
touch $t/b-raced
# The test touches "look" once the database holds A's record.
wait-file 60000 $t/look
wait 1000
cmd 1 /r track Sprint
touch $t/b-looked
connect 2 Alice
login 2
wait 500
cmd 2 /r track Sprint
cmd 2 /r view 2
cmd 2 /r view 1
SCENARIO

"$host" --dir "$t/a" --plugin "$plugin" "$t/a.scenario" > "$t/a.out" 2> "$t/a.err" &
a_pid=$!
"$host" --dir "$t/b" --plugin "$plugin" "$t/b.scenario" > "$t/b.out" 2> "$t/b.err" &
b_pid=$!
show() {
  for s in a b; do echo "--- server $s:"; cat "$t/$s.out" "$t/$s.err"; done
}
fleet_wait_sql "SELECT count(*) FROM finishes WHERE player = 'Alice' AND server = 'a'" 2 60000 ||
  { show; exit 1; }
touch "$t/look"
status=0
wait "$a_pid" || status=$?
wait "$b_pid" || status=$((status + $?))
[ "$status" = 0 ] || { show; fleet_fail "a kerbo-host ended with a failure"; }

fail() { show; fleet_fail "$@"; }
# Both races' finishes, each once, from the server it was made on.
[ "$(fleet_sql "SELECT string_agg(convert_from(player || '@' || server, 'GBK'), ' ' ORDER BY player, id) FROM finishes")" \
  = "Alice@a Alice@a Bob@b" ] ||
  fail "finishes: $(fleet_sql "SELECT convert_from(player, 'GBK'), convert_from(server, 'GBK') FROM finishes")"
[ "$(fleet_sql "SELECT string_agg(convert_from(player, 'GBK') || ':' || play_count || '/' || finished_count, ' ' ORDER BY player) FROM careers")" \
  = "Alice:2/2 Bob:1/1" ] || fail "careers: $(fleet_sql 'SELECT * FROM careers')"

# A dialog of a kind, without the viewer's id: N picks the Nth (-1 the last).
dialog() {
  local server=$1 id=$2 n=$3
  grep -E "^dialog [0-9]+ $id " "$t/$server.out" | sed -E 's/^dialog [0-9]+ //' |
    if [ "$n" = -1 ]; then tail -1; else sed -n "${n}p"; fi
}
record=$(grep -E '^chat all .* Alice 完成了比赛 Sprint, 用时: ' "$t/a.out" | tail -1 |
  sed -E 's/.*用时: ([0-9.]+)s.*/\1/')
[ -n "$record" ] || fail "A announced no finish of Alice"
dialog b 5125 1 | grep -qF "1.{FFFFFF}Alice, 用时: ${record}s" ||
  fail "B's track details 1000 ms after A's record of ${record}s: $(dialog b 5125 1)"
[ "$(dialog a 5125 -1)" = "$(dialog b 5125 -1)" ] || fail "the track details differ between A and B"
[ "$(dialog a 5125 -1 | grep -oE '[0-9]+\.\{FFFFFF\}[A-Za-z]+, ' | tr -d '\n')" = \
  "1.{FFFFFF}Alice, 2.{FFFFFF}Alice, 3.{FFFFFF}Bob, " ] || fail "A's top ten is not Alice, Alice, Bob"
[ "$(dialog a 5122 1)" = "$(dialog b 5122 1)" ] || fail "Alice's career differs between A and B"
[ "$(dialog a 5121 1)" = "$(dialog b 5121 1)" ] || fail "Bob's career differs between A and B"
grep -qF "完成比赛次数: {00EEEE}2" <<< "$(dialog a 5122 1)" || fail "Alice's career lacks her finishes"
grep -qF "完成比赛次数: {00EEEE}1" <<< "$(dialog b 5121 1)" || fail "Bob's career lacks his finish"
echo "two servers: both finishes landed, A's record of ${record}s shown on B within 1000 ms," \
  "the top ten and both careers the same on A and B"
