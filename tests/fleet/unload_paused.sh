#!/usr/bin/env bash
# Unload and Load while the database is paused: four players race while the
# postmaster and every backend of the test's own PostgreSQL server are
# stopped (SIGSTOP), so the finishes wait; `plugin unload` then returns within
# 2 s (checked against 4 s, for a loaded machine) and leaves the changes in
# the journal; a `plugin load` refuses (Load 0) at its connect deadline (5 s,
# checked against 10 s) and leaves the journal as it was. The database
# resumed, the next start replays them: every finish told is stored once,
# the careers and plays as told.
#
#   unload_paused.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR STATE_DIR
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4
if ! command -v psql > /dev/null; then
  echo "kerbo: *** no psql: skipped"
  exit 77
fi
. "$(dirname "$0")/common.sh"
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-unload.XXXXXX")
. "$(dirname "$0")/faults.sh"
at_exit '[ -n "${KERBO_FLEET_KEEP:-}" ] || rm -rf "$t"'
own_database "$5"
host_pid=
at_exit '[ -z "$host_pid" ] || kill -9 "$host_pid" 2> /dev/null'
fleet_database kerbo_unload
fleet_server "$t/s" unload
"$track_tool" import --db "$conninfo" "$t/s" > /dev/null
journal=$t/s/scriptfiles/Kerbo/Store.journal

{
  arrive
  race paused
  echo "touch $t/unloading"
  echo "plugin unload"
  echo "touch $t/unloaded"
  echo "plugin load"
  echo "touch $t/loaded"
} > "$t/race.scenario"
"$host" --dir "$t/s" --plugin "$plugin" "$t/race.scenario" > "$t/race.out" 2> "$t/race.err" &
host_pid=$!
gate paused
database_pause
touch "$t/paused"
wait_file "$t/unloading"
[ "$(grep -cE '^chat all ".* 完成了比赛 Sprint, ' "$t/race.out")" = 4 ] ||
  fail "not all four finished"
# $took_ms: the milliseconds from the scenario's touch of FROM to that of TO,
# waiting for TO at most MS ms (far past the bound, so that a hang is told
# as one).
took() {
  local from=$1 to=$2 ms=$3 what=$4 waited=0
  until [ -e "$t/$to" ]; do
    [ "$waited" -ge "$ms" ] && fail "$what had not returned after $ms ms with the database paused"
    sleep 0.02
    waited=$((waited + 20))
  done
  took_ms=$(awk -v from="$(stat -c %.3Y "$t/$from")" -v to="$(stat -c %.3Y "$t/$to")" \
    'BEGIN { printf "%d\n", (to - from) * 1000 }')
}
took unloading unloaded 10000 Unload
unload_ms=$took_ms
echo "Unload with the database paused returned in $unload_ms ms"
[ "$unload_ms" -lt 4000 ] || fail "Unload took $unload_ms ms with the database paused"
[ -s "$journal" ] || fail "the changes are not in the journal after the Unload"
took unloaded loaded 20000 Load
load_ms=$took_ms
echo "Load with the database paused returned in $load_ms ms"
[ "$load_ms" -lt 10000 ] || fail "Load took $load_ms ms with the database paused"
wait "$host_pid" || { host_pid=; fail "the kerbo-host failed"; }
host_pid=
grep -qx 'result Load 0' "$t/race.out" || fail "Load did not refuse with the database paused"
[ -s "$journal" ] || fail "the changes are not in the journal after the refused Load"

database_resume
await_sessions_gone
printf 'wait-file 60000 %s\nplugin unload\n' "$t/stored" > "$t/next.scenario"
"$host" --dir "$t/s" --plugin "$plugin" "$t/next.scenario" > "$t/next.out" 2> "$t/next.err" &
host_pid=$!
await_stored "4 4" 20000
touch "$t/stored"
wait "$host_pid" || { host_pid=; fail "the next start failed"; }
host_pid=
check_told "$t/race.out"
echo "unload paused: Unload returned in $unload_ms ms and Load refused in $load_ms ms" \
  "with the database paused;" \
  "after the restart the 4 finishes are stored once, the careers and plays as told"
