#!/usr/bin/env bash
# The database away. A kerbo-host races three events of four (with profile
# saves between them) while `pg_ctl stop -m immediate` stops its PostgreSQL
# in the middle of the second, which is started again after it: the console
# says the store went and came back, and the database ends with every
# finish once and careers equal to what the players were told. Then a
# kerbo-host is killed (SIGKILL) with its changes waiting in the journal
# (the database stopped); the next start writes them, and the counts are
# right again. The PostgreSQL server is the test's own (STATE_DIR), so that
# stopping it disturbs no other test.
#
#   database_away.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR STATE_DIR
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4 state=$5
socket=$state
if ! command -v psql > /dev/null; then
  echo "kerbo: *** no psql: skipped"
  exit 77
fi
start_output=$("$source/tests/pg/start.sh" "$state")
if [ ! -S "$socket/.s.PGSQL.5432" ]; then
  echo "$start_output"
  exit 77
fi
. "$(dirname "$0")/common.sh"
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-away.XXXXXX")
host_pid=
trap '[ -z "$host_pid" ] || kill -9 "$host_pid" 2> /dev/null || true; "$source/tests/pg/stop.sh" "$state"; [ -n "${KERBO_FLEET_KEEP:-}" ] || rm -rf "$t"' EXIT

bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_owner=()
[ "$(id -u)" = 0 ] && as_owner=(runuser -u nobody --)
database_stop() { "${as_owner[@]}" "$bin/pg_ctl" -D "$state/data" -m immediate -w stop > /dev/null; }
database_start() {
  "${as_owner[@]}" "$bin/pg_ctl" -D "$state/data" -l "$state/server.log" -w -t 60 \
    -o "-c listen_addresses='' -k $state -c fsync=off" start > /dev/null
}
wait_file() {
  local waited=0
  until [ -e "$1" ]; do
    [ "$waited" -ge 60000 ] && { show; fleet_fail "$1 did not appear"; }
    sleep 0.05
    waited=$((waited + 50))
  done
}
show() { for f in "$t"/*.out "$t"/*.err; do echo "--- $f:"; cat "$f"; done; }
fail() { show; fleet_fail "$@"; }

fleet_database kerbo_away
fleet_server "$t/s" away
"$track_tool" import --db "$conninfo" "$t/s" > /dev/null
journal=$t/s/scriptfiles/Kerbo/Store.journal

# Four players in one event of Sprint, the bots at 100, 90, 80, 70 units a second.
race() {
  echo "cmd 1 /r start Sprint 0"
  for id in 2 3 4; do echo "click $id 1"; done
  echo "cmd 1 /r go"
  echo "wait 5500"
  for id in 1 2 3 4; do echo "bot $id $((110 - 10 * id))"; done
}
{
  arrive
  race
  echo "wait 4000"
  # The second: the database goes while the racers drive.
  race
  echo "touch $t/driving"
  echo "wait 4000"
  for id in 1 2 3 4; do
    echo "cmd $id /r view"
    echo "dialog $id 5122 1 2"
    echo "dialog $id 5123 1 0 away-$id"
  done
  echo "touch $t/raced"
  echo "wait-file 60000 $t/started"
  echo "wait 2500"
  race
  echo "wait 4000"
  echo "plugin unload"
} > "$t/storm.scenario"

"$host" --dir "$t/s" --plugin "$plugin" "$t/storm.scenario" > "$t/storm.out" 2> "$t/storm.err" &
host_pid=$!
wait_file "$t/driving"
sleep 0.5
database_stop
wait_file "$t/raced"
database_start
touch "$t/started"
wait "$host_pid" || { host_pid=; fail "the storm's kerbo-host failed"; }
host_pid=

grep -qE "^log \"    > Kerbo: The PostgreSQL store can't be reached \(.+\), changes wait in \\\\\"scriptfiles/Kerbo/Store.journal\\\\\"\.\"$" \
  "$t/storm.out" || fail "no line saying the store went"
grep -qE '^log "    > Kerbo: The PostgreSQL store is back, [1-9][0-9]* changes replayed\."$' \
  "$t/storm.out" || fail "no line saying the store came back"

# What the players were told: their finishes and the scores they were given.
check_counts() {
  local told=0 id name finished score
  for id in 1 2 3 4; do
    name=${players[id - 1]}
    finished=$(cat "$@" | grep -cE "^chat all \".* $name 完成了比赛 Sprint, " || true)
    # Every score given (您获得分数) and taken (分数修正), summed.
    score=$(cat "$@" | grep -E "^chat $id \".*(您获得分数:|分数修正:)-?[0-9]+" |
      sed -E 's/.*(您获得分数:|分数修正:)(-?[0-9]+).*/\2/' | awk '{ s += $1 } END { print s + 0 }')
    told=$((told + finished))
    [ "$(fleet_sql "SELECT count(*) FROM finishes WHERE player = '$name'")" = "$finished" ] ||
      fail "$name: $(fleet_sql "SELECT count(*) FROM finishes WHERE player = '$name'") finishes stored, $finished told"
    [ "$(fleet_sql "SELECT finished_count || ' ' || total_score FROM careers WHERE player = '$name'")" \
      = "$finished $score" ] ||
      fail "$name's career: $(fleet_sql "SELECT * FROM careers WHERE player = '$name'"), told $finished finishes and $score"
  done
  [ "$(fleet_sql 'SELECT count(*) FROM finishes')" = "$told" ] || fail "finishes beside the told ones"
}
check_counts "$t/storm.out"
[ "$(fleet_sql "SELECT count(*) FROM finishes")" = 12 ] || fail "not 12 finishes"
[ "$(fleet_sql "SELECT string_agg(convert_from(description, 'GBK'), ' ' ORDER BY player) FROM careers")" \
  = "away-1 away-2 away-3 away-4" ] ||
  fail "descriptions: $(fleet_sql "SELECT convert_from(player, 'GBK'), convert_from(description, 'GBK') FROM careers")"
[ ! -s "$journal" ] || fail "the journal still holds changes after the Unload"

# Killed with a journal pending.
{
  arrive
  echo "touch $t/loaded"
  echo "wait-file 60000 $t/stopped"
  race
  echo "wait 4000"
  echo "touch $t/journaled"
  echo "wait 60000"
} > "$t/killed.scenario"
"$host" --dir "$t/s" --plugin "$plugin" "$t/killed.scenario" > "$t/killed.out" 2> "$t/killed.err" &
host_pid=$!
wait_file "$t/loaded"
database_stop
touch "$t/stopped"
wait_file "$t/journaled"
[ -s "$journal" ] || fail "nothing waits in the journal"
kill -9 "$host_pid"
wait "$host_pid" 2> /dev/null || true
host_pid=
# kerbo-track reads the killed server's journal as the next start does.
status=0
"$track_tool" journal "$journal" > "$t/journal.out" 2>&1 || status=$?
[ "$status" -le 1 ] || fail "kerbo-track journal could not read the journal"
grep -q '^  insert_finish ' "$t/journal.out" || fail "kerbo-track journal shows no finish"
shown=$(sed -nE 's/^([0-9]+) changes?, .*/\1/p' "$t/journal.out")
database_start
printf 'wait 3000\nplugin unload\n' > "$t/next.scenario"
"$host" --dir "$t/s" --plugin "$plugin" "$t/next.scenario" > "$t/next.out" 2> "$t/next.err" ||
  fail "the next start failed"
grep -qE '^log "    > Kerbo: [1-9][0-9]* changes left in \\"scriptfiles/Kerbo/Store.journal\\" written to the PostgreSQL store\."$' \
  "$t/next.out" || fail "no line saying the journal was written"
grep -qF "> Kerbo: $shown changes left in" "$t/next.out" ||
  fail "kerbo-track journal showed $shown changes, the next start wrote others"
check_counts "$t/storm.out" "$t/killed.out"
[ "$(fleet_sql "SELECT count(*) FROM finishes")" = 16 ] || fail "not 16 finishes"
echo "database away: the store went and came back, and after a kill the journal was written;" \
  "16 finishes, each once, and the careers as told"
