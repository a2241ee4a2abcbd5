# Sourced by run.sh when KERBO_E2E_STORE=postgresql: the scenario runs with
# the PostgreSQL store on the test server (KERBO_PG_SOCKET_DIR), in a
# database of its own made from the scenario's files (kerbo-track import,
# KERBO_E2E_TRACK_TOOL) and written back into the server directory
# (kerbo-track export --force) before NAME.after/ is compared.
#
#   postgres_prepare WORK   a fresh database, [Storage] appended to
#                           WORK's Settings.ini, WORK's files imported
#   postgres_collect WORK   the database's tracks and careers into WORK (a
#                           journal left behind replayed first)
#   postgres_drop           the database goes (run.sh's exit)
#   postgres_mask FILE      the store's name in the start-up and reload
#                           lines masked (it names the database)

if [ -z "${KERBO_PG_SOCKET_DIR:-}" ] || [ ! -S "$KERBO_PG_SOCKET_DIR/.s.PGSQL.5432" ] ||
  ! command -v psql > /dev/null; then
  echo "kerbo: *** no PostgreSQL test server (KERBO_PG_SOCKET_DIR) or no psql: skipped"
  exit 77
fi

postgres_database="kerbo_e2e_${name//[^A-Za-z0-9_]/_}_$$"
postgres_conninfo="host=${KERBO_PG_SOCKET_DIR:-} user=kerbo dbname=$postgres_database"
postgres_made=

# kerbo-track is not what these runs test (its own tests run it with the
# leak check); the leak check's tracer can fail under a loaded machine.
postgres_tool() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$KERBO_E2E_TRACK_TOOL" "$@"
}

postgres_sql() {
  PGOPTIONS='-c client_min_messages=warning' psql -X -q -v ON_ERROR_STOP=1 \
    -h "$KERBO_PG_SOCKET_DIR" -U kerbo -d postgres -c "$1" > /dev/null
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
  postgres_tool import --db "$postgres_conninfo" "$work" > "$work.import" 2>&1 || status=$?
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
  # A run that ends right after a save (no Unload) leaves in the journal what
  # the database did not have yet: a start and an Unload replay it, as the
  # server's next start would.
  if [ -s "$work/scriptfiles/Kerbo/Store.journal" ]; then
    printf 'plugin load\nplugin unload\n' > "$work.replay"
    "$source_host" --dir "$work" --plugin "$plugin" "$work.replay" > "$work.export" 2>&1 || {
      echo "the replay of the journal failed:"; cat "$work.export"; return 1
    }
  fi
  postgres_tool export --db "$postgres_conninfo" --force "$work" > "$work.export" 2>&1 ||
    status=$?
  if [ "$status" != 0 ]; then
    echo "kerbo-track export failed:"; cat "$work.export"
    return 1
  fi
}

postgres_mask() {
  LC_ALL=C sed -E 's/^(log "(\\n)?    > Kerbo: (Re)?[Ll]oading tracks in )\\"[^"]*\\"/\1\\"<store>\\"/' "$1"
}

