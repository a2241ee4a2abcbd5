# Sourced by run.sh when KERBO_E2E_STORE=postgresql: the scenario runs with
# the PostgreSQL store on the test server (KERBO_PG_SOCKET_DIR), in a
# database of its own made from the scenario's files (kerbo-track import,
# KERBO_E2E_TRACK_TOOL) and written back into the server directory
# (kerbo-track export --force) before NAME.after/ is compared.
#
#   postgres_prepare WORK   a fresh database, [Storage] appended to
#                           WORK's Settings.ini, WORK's files imported
#   postgres_collect WORK   the database's tracks and careers into WORK
#   postgres_drop           the database goes (run.sh's exit)
#   postgres_mask FILE      the store's name in the start-up and reload
#                           lines masked (it names the database)

postgres_database="kerbo_e2e_${name//[^A-Za-z0-9_]/_}_$$"
postgres_conninfo="host=${KERBO_PG_SOCKET_DIR:-} user=kerbo dbname=$postgres_database"
postgres_made=

postgres_sql() {
  psql -X -q -v ON_ERROR_STOP=1 -h "$KERBO_PG_SOCKET_DIR" -U kerbo -d postgres -c "$1" > /dev/null
}

postgres_drop() {
  [ -n "$postgres_made" ] || return 0
  postgres_sql "DROP DATABASE IF EXISTS $postgres_database WITH (FORCE)" || true
  postgres_made=
}

postgres_prepare() {
  local work=$1 settings=$1/scriptfiles/Kerbo/Settings.ini
  postgres_drop
  postgres_sql "CREATE DATABASE $postgres_database" || return 1
  postgres_made=1
  # A file the import leaves out (exit 1) is one the server skips as well.
  local status=0
  "$KERBO_E2E_TRACK_TOOL" import --db "$postgres_conninfo" "$work" > "$work.import" 2>&1 || status=$?
  if [ "$status" -gt 1 ]; then
    echo "kerbo-track import failed:"; cat "$work.import"
    return 1
  fi
  # A line break first: the file's last line may have none.
  printf '\r\n[Storage]\r\nKind=postgresql\r\nConnection=%s\r\nServer=e2e\r\n' \
    "$postgres_conninfo" >> "$settings"
}

postgres_collect() {
  local work=$1 status=0
  "$KERBO_E2E_TRACK_TOOL" export --db "$postgres_conninfo" --force "$work" > "$work.export" 2>&1 ||
    status=$?
  if [ "$status" != 0 ]; then
    echo "kerbo-track export failed:"; cat "$work.export"
    return 1
  fi
}

postgres_mask() {
  LC_ALL=C sed -E 's/^(log "(\\n)?    > Kerbo: (Re)?[Ll]oading tracks in )\\"[^"]*\\"/\1\\"<store>\\"/' "$1"
}

# The export writes a file's keys only where the database differs from the
# file as it was imported: an empty top place and a level counter of 0 after
# the last one set, which the server's writer spells out, may be left out.
# Both read the same; the mask removes them from both sides.
postgres_file_mask() {
  LC_ALL=C sed -E -e '/^[0-9]+=NULL,2147483648\.000,0,0\.000,0\r?$/d' \
    -e ':zero' -e 's/^(Track(Total|Ranked)Ranks=[^\r]*),0(\r?)$/\1\3/' -e 't zero' "$1"
}
