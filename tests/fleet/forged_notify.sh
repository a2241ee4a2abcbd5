#!/usr/bin/env bash
# Forged notifications: two servers on one database (A "a" with Alice, B "b"
# with Bob). Alice races Sprint on A; then a role of no standing sends on
# channel kerbo what a server would: renames of Sprint and Dash (from an
# instance of no server, and with A's and B's ids), `played`, `top` and
# `track` with the other server's id, and a flood of 3,000 payloads, garbage
# and forged. Nothing changes: each server's track list (names, plays) and
# Sprint's details (plays, top ten) equal the rows, on A as on B; then Bob
# races Sprint on B and both show the rows again.
#
#   forged_notify.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR
#   (KERBO_PG_SOCKET_DIR: the test server's socket directory)
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4
. "$(dirname "$0")/common.sh"
fleet_fixture_socket
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-forged.XXXXXX")
. "$(dirname "$0")/faults.sh"
at_exit '[ -n "${KERBO_FLEET_KEEP:-}" ] || rm -rf "$t"'
fleet_database "kerbo_forged_$$"
forger=kerbo_forger_$$
at_exit 'fleet_admin "DROP ROLE IF EXISTS $forger"'
at_exit 'fleet_admin "DROP DATABASE IF EXISTS $database WITH (FORCE)"'
fleet_admin "CREATE ROLE $forger LOGIN"
a_pid=
b_pid=
at_exit '[ -z "$a_pid" ] || kill -9 "$a_pid" 2> /dev/null'
at_exit '[ -z "$b_pid" ] || kill -9 "$b_pid" 2> /dev/null'
fleet_server "$t/a" a
fleet_server "$t/b" b
"$track_tool" import --db "$conninfo" "$t/a" > /dev/null

views() {
  echo "cmd 1 /r track"
  echo "cmd 1 /r track Sprint"
}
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
touch $t/a-raced
wait-file 60000 $t/forged
wait 3000
$(views)
touch $t/a-viewed
wait-file 60000 $t/b-raced
wait 2500
$(views)
SCENARIO
cat > "$t/b.scenario" <<SCENARIO
connect 1 Bob
login 1
vehicle 1 560
touch $t/b-ready
wait-file 30000 $t/a-ready
wait-file 60000 $t/forged
wait 3000
$(views)
touch $t/b-viewed
wait-file 60000 $t/b-race
cmd 1 /r start Sprint 0
cmd 1 /r go
wait 5500
bot 1 80
wait 4000
touch $t/b-raced
wait 2500
$(views)
SCENARIO
"$host" --dir "$t/a" --plugin "$plugin" "$t/a.scenario" > "$t/a.out" 2> "$t/a.err" &
a_pid=$!
"$host" --dir "$t/b" --plugin "$plugin" "$t/b.scenario" > "$t/b.out" 2> "$t/b.err" &
b_pid=$!

wait_file "$t/a-raced"
fleet_wait_sql "SELECT count(*) FROM finishes" 1 10000

# Each -c is a transaction of its own: PostgreSQL folds equal payloads of
# one transaction into one.
forged=()
for payload in 'rename\tevil\tSprint\tForged' 'rename\ta\tSprint\tForgedA' \
  'rename\tb\tSprint\tForgedB' 'rename\tb\tDash\tSprint' 'rename\ta\tDash\tDash2' \
  'played\ta\tSprint' 'played\ta\tSprint' 'played\tb\tSprint' 'played\tb\tSprint' \
  'played\ta\tDash' 'played\tevil\tSprint' 'top\ta\tSprint' 'top\tb\tSprint' \
  'top\tevil\tNoSuch' 'track\ta\tSprint' 'track\tb\tDash' 'track\tevil\tNoSuch' \
  'track\tevil\tForged' '' '\t\t\t' 'rename' 'rename\tevil' 'rename\tevil\tSprint' \
  'played\tevil\tSprint\textra\tmore' 'top\ta'; do
  forged+=(-c "SELECT pg_notify('kerbo', E'$payload')")
done
# The flood: 3,000 payloads in one transaction, each different.
forged+=(-c "SELECT count(pg_notify('kerbo', payload)) FROM (SELECT CASE i % 8
    WHEN 0 THEN 'garbage ' || i
    WHEN 1 THEN E'played\tx' || i || E'\tSprint'
    WHEN 2 THEN E'rename\tx' || i || E'\tSprint\tFlood' || i
    WHEN 3 THEN repeat(E'\t', i % 40) || i
    WHEN 4 THEN E'top\tx' || i || E'\tSprint'
    WHEN 5 THEN E'track\tx' || i || E'\tDash'
    WHEN 6 THEN repeat('z', 7000 + i % 900) || i
    ELSE E'played\tx' || i || E'\tDash\t' || i END AS payload
  FROM generate_series(1, 3000) AS i) AS flood")
psql -X -q -v ON_ERROR_STOP=1 -h "$socket" -U "$forger" -d "$database" "${forged[@]}" > /dev/null
touch "$t/forged"

# A dialog of a kind, without the viewer's id: N picks the Nth.
dialog() { grep -E "^dialog [0-9]+ $2 " "$t/$1.out" | sed -E 's/^dialog [0-9]+ //' | sed -n "$3p"; }
# "NAME:PLAYS" of each track a track list shows, sorted.
listed() {
  grep -oE '\{00EEEE\}[^{]+\{FFFFFF\}, 设计者: \{00EEEE\}[^{]*\{FFFFFF\}, 比赛次数: \{00EEEE\}[0-9]+' |
    sed -E 's/^\{00EEEE\}([^{]+)\{FFFFFF\}.*比赛次数: \{00EEEE\}([0-9]+)$/\1:\2/' | LC_ALL=C sort | tr '\n' ' '
}
rows_listed() {
  fleet_sql "SELECT encode(name::bytea, 'escape') || ':' || play_count FROM tracks" | LC_ALL=C sort |
    tr '\n' ' '
}
# The plays and the top ten's names that track details show.
detailed() {
  local details
  details=$(cat)
  echo "$(grep -oE '比赛次数: \{00EEEE\}[0-9]+' <<< "$details" | grep -oE '[0-9]+$'):" \
    "$(grep -oE '\{00EEEE\}[0-9]+\.\{FFFFFF\}[^,]+, 用时: ' <<< "$details" |
      sed -E 's/.*\{FFFFFF\}([^,]+), .*/\1/' | tr '\n' ' ')"
}
rows_detailed() {
  echo "$(fleet_sql "SELECT play_count FROM tracks WHERE name = 'Sprint'"):" \
    "$(fleet_sql "SELECT encode(player::bytea, 'escape') FROM finishes WHERE track = 'Sprint'
      ORDER BY time, finished_at, id LIMIT 10" | tr '\n' ' ')"
}
# What each server showed the Nth time it looked, against the rows.
check_views() {
  local n=$1 when=$2 server
  for server in a b; do
    [ "$(dialog "$server" 5124 "$n" | listed)" = "$(rows_listed)" ] ||
      fail "$server's track list $when: $(dialog "$server" 5124 "$n" | listed)(rows: $(rows_listed))"
    [ "$(dialog "$server" 5125 "$n" | detailed)" = "$(rows_detailed)" ] ||
      fail "$server's Sprint (plays: top ten) $when: $(dialog "$server" 5125 "$n" | detailed)" \
        "(rows: $(rows_detailed))"
  done
  # The viewer's own best aside, both show the same details.
  [ "$(dialog a 5125 "$n" | sed 's/我的最佳成绩.*//')" = "$(dialog b 5125 "$n" | sed 's/我的最佳成绩.*//')" ] ||
    fail "Sprint's details differ between A and B $when"
}

wait_file "$t/a-viewed"
wait_file "$t/b-viewed"
[ "$(rows_listed)" = "Dash:0 Sprint:1 " ] || fail "the rows changed: $(rows_listed)"
check_views 1 "after the forged notifications"
touch "$t/b-race"
status=0
wait "$a_pid" || status=$?
a_pid=
wait "$b_pid" || status=$((status + $?))
b_pid=
[ "$status" = 0 ] || fail "a kerbo-host ended with a failure"
[ "$(rows_listed)" = "Dash:0 Sprint:2 " ] || fail "the rows after Bob's race: $(rows_listed)"
[ "$(fleet_sql "SELECT count(*) FROM finishes WHERE track = 'Sprint'")" = 2 ] ||
  fail "finishes: $(fleet_sql 'SELECT encode(track::bytea, $$escape$$), encode(player::bytea, $$escape$$) FROM finishes')"
check_views 2 "after Bob's race"
echo "forged notifications: 3,025 sent, the track names, plays and top ten on A and B" \
  "equal the rows before and after a race"
