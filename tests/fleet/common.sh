# Sourced by the fleet tests: kerbo-host servers with the PostgreSQL store
# on a test server's Unix socket (the socket directory in $socket).
#
#   fleet_fixture_socket           $socket from KERBO_PG_SOCKET_DIR, or the test
#                                  skipped (exit 77) without that server or psql
#   fleet_database NAME            a fresh database NAME ($conninfo names it)
#   fleet_server DIR NAME          a server directory from the race fixture,
#                                  its [Storage] on the database as server NAME
#   fleet_sql SQL                  one value (or rows, "|" between columns)
#   fleet_wait_sql SQL VALUE MS    until SQL gives VALUE, at most MS ms
#   fleet_fail MESSAGE             says so and ends the test with 1
#   arrive                         scenario lines: the four $players connect, log in
#                                  and get into their cars

fleet_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

fleet_fixture_socket() {
  socket=${KERBO_PG_SOCKET_DIR:-}
  if [ -z "$socket" ] || [ ! -S "$socket/.s.PGSQL.5432" ] || ! command -v psql > /dev/null; then
    echo "kerbo: *** no PostgreSQL test server (KERBO_PG_SOCKET_DIR) or no psql: skipped"
    exit 77
  fi
}

fleet_admin() {
  PGOPTIONS='-c client_min_messages=warning' psql -X -q -v ON_ERROR_STOP=1 -h "$socket" -U kerbo \
    -d postgres -c "$1" > /dev/null
}

fleet_database() {
  database=$1
  fleet_admin "DROP DATABASE IF EXISTS $database WITH (FORCE)"
  fleet_admin "CREATE DATABASE $database"
  conninfo="host=$socket user=kerbo dbname=$database"
}

fleet_server() {
  local dir=$1 name=$2
  mkdir -p "$dir"
  cp -R "$source/tests/e2e/fixtures/race/." "$dir/"
  printf '\r\n[Storage]\r\nKind=postgresql\r\nConnection=%s\r\nServer=%s\r\n' "$conninfo" "$name" \
    >> "$dir/scriptfiles/Kerbo/Settings.ini"
}

fleet_sql() {
  psql -X -A -t -F '|' -v ON_ERROR_STOP=1 -h "$socket" -U kerbo -d "$database" -c "$1"
}

fleet_wait_sql() {
  local sql=$1 want=$2 ms=$3 waited=0
  until [ "$(fleet_sql "$sql")" = "$want" ]; do
    [ "$waited" -ge "$ms" ] && fleet_fail "$sql gave $(fleet_sql "$sql") after $ms ms, not $want"
    sleep 0.05
    waited=$((waited + 50))
  done
}

players=(Ann Ben Cid Dot)
# The four players connect, log in and get into their cars.
arrive() {
  for id in 1 2 3 4; do
    echo "connect $id ${players[id - 1]}"
    echo "login $id"
    echo "vehicle $id 411"
  done
  echo "wait 500"
}
