#!/usr/bin/env bash
# What the database says is input: a kerbo_schema row another program
# changed (negative, huge, of another type, NULL, twice) and a table broken
# under kerbo's tracks each make Load refuse through kerbo-host, with the
# line that says why, "Plugin unloaded." and Load 0; nothing crashes and
# the database is left as it was.
#
#   database_refused.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR
#   (KERBO_PG_SOCKET_DIR: the test server's socket directory)
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4
. "$(dirname "$0")/common.sh"
fleet_fixture_socket
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-refused.XXXXXX")
fleet_database "kerbo_fleet_refused_$$"
trap 'fleet_admin "DROP DATABASE IF EXISTS $database WITH (FORCE)" || true; rm -rf "$t"' EXIT
fleet_server "$t/s" s
"$track_tool" import --db "$conninfo" "$t/s" > /dev/null
printf 'plugin load\n' > "$t/refused.scenario"
printf 'plugin load\nplugin unload\n' > "$t/load.scenario"

version='can'"'"'t be used: the database'"'"'s schema version'
# SQL that breaks the database | the line Load refuses with
cases=(
  "UPDATE kerbo_schema SET version = -1000|$version \\\"-1000\\\" is not a version number."
  "UPDATE kerbo_schema SET version = -1|$version \\\"-1\\\" is not a version number."
  "ALTER TABLE kerbo_schema ALTER version TYPE bigint; UPDATE kerbo_schema SET version = 99999999999|$version 99999999999 is newer than this module's 2."
  "ALTER TABLE kerbo_schema ALTER version TYPE text; UPDATE kerbo_schema SET version = 'x'|$version \\\"x\\\" is not a version number."
  "ALTER TABLE kerbo_schema ALTER version DROP NOT NULL; UPDATE kerbo_schema SET version = NULL|$version is NULL."
  "INSERT INTO kerbo_schema VALUES (2)|$version is in more than one row of kerbo_schema."
  "ALTER TABLE finishes DROP COLUMN health|Failed to read \\\"postgresql: "
)
for c in "${cases[@]}"; do
  sql=${c%%|*} line=${c#*|}
  fleet_sql "BEGIN; $sql; COMMIT" > /dev/null
  before=$(fleet_sql "SELECT version::text FROM kerbo_schema ORDER BY 1")
  status=0
  "$host" --dir "$t/s" --plugin "$plugin" "$t/refused.scenario" > "$t/out" 2> "$t/err" || status=$?
  [ "$status" = 0 ] || fleet_fail "$sql: kerbo-host exit $status: $(cat "$t/err")"
  grep -qF "$line" "$t/out" || fleet_fail "$sql: no line $line in: $(cat "$t/out")"
  grep -qF 'result Load 0' "$t/out" || fleet_fail "$sql: Load did not fail: $(cat "$t/out")"
  grep -qF 'Plugin unloaded.' "$t/out" || fleet_fail "$sql: no Plugin unloaded.: $(cat "$t/out")"
  grep -qF 'tracks loaded' "$t/out" && fleet_fail "$sql: tracks loaded: $(cat "$t/out")"
  [ "$(fleet_sql "SELECT version::text FROM kerbo_schema ORDER BY 1")" = "$before" ] ||
    fleet_fail "$sql: kerbo_schema changed"
  # The next case on a sound database again.
  fleet_sql "DROP TABLE kerbo_schema; CREATE TABLE kerbo_schema (version integer NOT NULL);
             INSERT INTO kerbo_schema VALUES (2)" > /dev/null
done
# Mended, it loads its tracks.
fleet_sql "ALTER TABLE finishes ADD COLUMN health real NOT NULL DEFAULT 1000" > /dev/null
"$host" --dir "$t/s" --plugin "$plugin" "$t/load.scenario" > "$t/out" 2> "$t/err"
grep -q 'Kerbo: [1-9][0-9]* tracks loaded' "$t/out" || fleet_fail "not loaded once mended: $(cat "$t/out")"
echo ok
