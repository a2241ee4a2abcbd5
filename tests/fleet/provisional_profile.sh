#!/usr/bin/env bash
# Players who connect and leave while the database is away leave nothing
# behind on their ids. The database refuses connections (and the server's
# is cut) while Ann (2) and Dan (3) connect and leave; once it is back, Bob,
# who has a stored career, connects on 2 and Cid, who is new, on 3: Bob
# gets his career (no "not logged in"), Cid the first-use message, and
# Cid's career is stored.
#
#   provisional_profile.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4
. "$(dirname "$0")/common.sh"
fleet_fixture_socket
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-provisional.XXXXXX")
host_pid=
trap '[ -z "$host_pid" ] || kill -9 "$host_pid" 2> /dev/null || true; [ -n "${KERBO_FLEET_KEEP:-}" ] || rm -rf "$t"' EXIT

show() { for f in "$t"/*.out "$t"/*.err; do echo "--- $f:"; cat "$f"; done; }
fail() { show; fleet_fail "$@"; }
wait_file() {
  local waited=0
  until [ -e "$1" ]; do
    [ "$waited" -ge 60000 ] && fail "$1 did not appear"
    sleep 0.05
    waited=$((waited + 50))
  done
}
# Away: no new connection to the database, and the server's own cut.
database_away() {
  fleet_admin "ALTER DATABASE $database ALLOW_CONNECTIONS false"
  fleet_admin "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '$database'"
}
database_back() { fleet_admin "ALTER DATABASE $database ALLOW_CONNECTIONS true"; }

fleet_database kerbo_provisional
fleet_server "$t/s" provisional
"$track_tool" import --db "$conninfo" "$t/s" > /dev/null

{
  echo "connect 1 Bob"
  echo "login 1"
  echo "wait 500"
  echo "cmd 1 /r view"
  echo "dialog 1 5122 1 2"
  echo "dialog 1 5123 1 0 bob-desc"
  echo "disconnect 1"
  echo "wait 500"
  echo "touch $t/seeded"
  echo "wait-file 60000 $t/away"
  echo "connect 2 Ann"
  echo "connect 3 Dan"
  echo "login 2"
  echo "login 3"
  echo "wait 1000"
  echo "disconnect 2"
  echo "disconnect 3"
  echo "touch $t/left"
  echo "wait-file 60000 $t/back"
  echo "wait 3000"
  echo "touch $t/returning"
  echo "connect 2 Bob"
  echo "connect 3 Cid"
  echo "login 2"
  echo "login 3"
  echo "wait 1000"
  echo "cmd 2 /r view"
  echo "cmd 3 /r view"
  echo "wait 500"
  echo "plugin unload"
} > "$t/visits.scenario"

"$host" --dir "$t/s" --plugin "$plugin" "$t/visits.scenario" > "$t/visits.out" 2> "$t/visits.err" &
host_pid=$!
wait_file "$t/seeded"
database_away
touch "$t/away"
wait_file "$t/left"
database_back
touch "$t/back"
wait "$host_pid" || { host_pid=; fail "kerbo-host failed"; }
host_pid=

grep -qE "^log \"    > Kerbo: The PostgreSQL store can't be reached " "$t/visits.out" ||
  fail "the database was never away"
grep -q '您尚未登录' "$t/visits.out" && fail "a logged-in player was told he is not logged in"
grep -qE '^dialog 2 5122 .*bob-desc' "$t/visits.out" || fail "Bob did not get his career"
[ "$(grep -cE '^chat 3 ".*您是第一次使用赛车系统' "$t/visits.out")" = 1 ] ||
  fail "not one first-use message on id 3 (Cid's)"

mkdir "$t/out" && cp "$t/s/scriptfiles/Kerbo/Settings.ini" "$t/out/"
"$track_tool" export --db "$conninfo" --force "$t/out" > /dev/null || fail "the export failed"
[ -f "$t/out/Players/Cid.ini" ] || fail "Cid's career was not stored"
grep -q '^Description=bob-desc' "$t/out/Players/Bob.ini" || fail "Bob's career changed: $(cat "$t/out/Players/Bob.ini")"
fleet_admin "DROP DATABASE $database WITH (FORCE)"
echo "provisional profiles: after the outage Bob got his career and Cid a new one, stored"
