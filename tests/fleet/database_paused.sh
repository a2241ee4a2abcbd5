#!/usr/bin/env bash
# A database that stops answering while four players race, then a killed
# server. `paused`: the postmaster and every backend of the test's own
# PostgreSQL server stopped (SIGSTOP) once the countdown is over; `locked`: a
# psql session takes `LOCK TABLE finishes, careers IN ACCESS EXCLUSIVE MODE`
# then and holds it 12 s, past the store's statement deadline (10 s). All
# four finish, the kerbo-host is killed (SIGKILL), the database goes on
# (resumed, or the lock released), and the next kerbo-host on the same
# directory replays its journal: every finish told is stored once, and the
# careers and the track's plays are as told.
#
#   database_paused.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR STATE_DIR paused|locked
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4 mode=$6
case "$mode" in
  paused | locked) ;;
  *)
    echo "usage: database_paused.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR STATE_DIR paused|locked" >&2
    exit 2
    ;;
esac
if ! command -v psql > /dev/null; then
  echo "kerbo: *** no psql: skipped"
  exit 77
fi
. "$(dirname "$0")/common.sh"
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-$mode.XXXXXX")
. "$(dirname "$0")/faults.sh"
at_exit '[ -n "${KERBO_FLEET_KEEP:-}" ] || rm -rf "$t"'
own_database "$5"
host_pid=
at_exit '[ -z "$host_pid" ] || kill -9 "$host_pid" 2> /dev/null'

fleet_database "kerbo_$mode"
fleet_server "$t/s" "$mode"
"$track_tool" import --db "$conninfo" "$t/s" > /dev/null

{
  arrive
  race stopped
  echo "touch $t/raced"
  echo "wait 60000"
} > "$t/race.scenario"
"$host" --dir "$t/s" --plugin "$plugin" "$t/race.scenario" > "$t/race.out" 2> "$t/race.err" &
host_pid=$!
gate stopped
if [ "$mode" = paused ]; then
  database_pause
else
  hold_lock
  locked_at=$(now_ms)
fi
touch "$t/stopped"
wait_file "$t/raced"
[ "$(grep -cE '^chat all ".* 完成了比赛 Sprint, ' "$t/race.out")" = 4 ] ||
  fail "not all four finished"
if [ "$mode" = locked ]; then
  sleep_until $((locked_at + 12000))
fi
kill -9 "$host_pid"
wait "$host_pid" 2> /dev/null || true
host_pid=
if [ "$mode" = paused ]; then database_resume; else release_lock; fi
await_sessions_gone
echo "after the kill, before the restart: $(stored_counts) (finishes, careers' finishes) stored"

# The next start replays the journal; it unloads once the rows are there
# (or after 20 s: the checks then tell what is missing).
printf 'wait-file 60000 %s\nplugin unload\n' "$t/stored" > "$t/next.scenario"
"$host" --dir "$t/s" --plugin "$plugin" "$t/next.scenario" > "$t/next.out" 2> "$t/next.err" &
host_pid=$!
await_stored "4 4" 20000
touch "$t/stored"
wait "$host_pid" || { host_pid=; fail "the next start failed"; }
host_pid=
check_told "$t/race.out"
echo "database $mode: 4 finishes told while it did not answer, the server killed," \
  "and after the restart each stored once, the careers and plays as told"
