#!/usr/bin/env bash
# A database that refuses the writes for a while, for a reason that passes.
# `read-only`: a failover to a database that takes no writes (`ALTER DATABASE
# ... SET default_transaction_read_only=on` and the server's backend
# terminated, so that it reconnects to a read-only one); `timeout`: the
# database's statement_timeout at 1 s (the backend terminated likewise) and
# a psql session holding `LOCK TABLE finishes, careers IN ACCESS EXCLUSIVE
# MODE` for 8 s, so every write is cancelled. Four players race: their
# finishes are kept (in the journal), none refused. Then the database takes
# writes again (the setting reset and the backend terminated, as a failover
# back; the lock released): the same kerbo-host, without a restart, stores
# every finish once, and the careers and plays are as told.
#
#   database_transient.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR read-only|timeout
#   (KERBO_PG_SOCKET_DIR: the test server's socket directory)
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4 mode=$5
case "$mode" in
  read-only | timeout) ;;
  *)
    echo "usage: database_transient.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR read-only|timeout" >&2
    exit 2
    ;;
esac
. "$(dirname "$0")/common.sh"
fleet_fixture_socket
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-$mode.XXXXXX")
. "$(dirname "$0")/faults.sh"
at_exit '[ -n "${KERBO_FLEET_KEEP:-}" ] || rm -rf "$t"'
fleet_database "kerbo_${mode/-/_}_$$"
at_exit 'fleet_admin "DROP DATABASE IF EXISTS $database WITH (FORCE)"'
host_pid=
at_exit '[ -z "$host_pid" ] || kill -9 "$host_pid" 2> /dev/null'
fleet_server "$t/s" "$mode"
"$track_tool" import --db "$conninfo" "$t/s" > /dev/null
journal=$t/s/scriptfiles/Kerbo/Store.journal

# As a failover does: the server's session ends, and the next one finds the
# database as it is now.
fail_over() {
  fleet_admin "ALTER DATABASE $database $1"
  fleet_sql "SELECT pg_terminate_backend(pid) FROM pg_stat_activity
    WHERE datname = '$database' AND pid <> pg_backend_pid()" > /dev/null
}
rollbacks() { fleet_sql "SELECT xact_rollback FROM pg_stat_database WHERE datname = '$database'"; }
refusals() { grep -c 'refused a change' "$t/race.out" || true; }

{
  arrive
  echo "wait 500"
  echo "touch $t/refusing.asked"
  echo "wait-file 60000 $t/refusing"
  race
  echo "touch $t/raced"
  echo "wait-file 60000 $t/stored"
  echo "plugin unload"
} > "$t/race.scenario"
"$host" --dir "$t/s" --plugin "$plugin" "$t/race.scenario" > "$t/race.out" 2> "$t/race.err" &
host_pid=$!
gate refusing
if [ "$mode" = read-only ]; then
  fail_over "SET default_transaction_read_only = on"
else
  fail_over "SET statement_timeout = '1s'"
  hold_lock
  locked_at=$(now_ms)
fi
before=$(rollbacks)
touch "$t/refusing"
wait_file "$t/raced"
[ "$(grep -cE '^chat all ".* 完成了比赛 Sprint, ' "$t/race.out")" = 4 ] ||
  fail "not all four finished"
# The server tries its writes and the database refuses them (rolled back);
# a few seconds at most (the statistics are flushed at most once a second).
waited=0
until [ "$(rollbacks)" -gt "$before" ] || [ "$waited" -ge 5000 ]; do
  sleep 0.1
  waited=$((waited + 100))
done
if [ "$mode" = timeout ]; then
  sleep_until $((locked_at + 8000))
fi
# Only a count: the locked tables cannot be read meanwhile.
echo "while refusing ($mode): $(($(rollbacks) - before)) transactions rolled back"
[ "$(refusals)" = 0 ] || fail "changes refused while the database refused writes ($mode)"
[ -s "$journal" ] || fail "nothing kept in the journal while the database refused writes ($mode)"

if [ "$mode" = read-only ]; then
  fail_over "RESET default_transaction_read_only"
else
  release_lock
fi
await_stored "4 4" 30000
touch "$t/stored"
wait "$host_pid" || { host_pid=; fail "the kerbo-host failed"; }
host_pid=
[ "$(refusals)" = 0 ] || fail "changes refused"
check_told "$t/race.out"
[ ! -s "$journal" ] || fail "the journal still holds changes after the Unload"
echo "database $mode: 4 finishes kept while it refused writes, none refused;" \
  "once it took them again, each stored once without a restart"
