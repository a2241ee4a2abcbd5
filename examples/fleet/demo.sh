#!/usr/bin/env bash
# ./kerbo demo fleet: two servers, "north" and "south", on one throw-away
# PostgreSQL database. A record set on north is announced there and shows
# in south's track details a second later. Prints both transcripts.
#
#   demo.sh BUILD_DIR   (kerbo-host, kerbo.so and kerbo-track built there)
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet.XXXXXX")
# The database server may run as another user ("nobody" for root).
chmod 755 "$work"
cleanup() { "$root/tests/pg/stop.sh" "$work/pg"; rm -rf "$work"; }
trap cleanup EXIT
echo "kerbo: starting a throw-away PostgreSQL server for the two servers' shared database..." >&2
"$root/tests/pg/start.sh" "$work/pg" >&2
if [ ! -S "$work/pg/.s.PGSQL.5432" ]; then
  echo "kerbo: the fleet demo needs the PostgreSQL server (as root: apt-get install postgresql)" >&2
  exit 1
fi
conninfo="host=$work/pg user=kerbo dbname=kerbo"
psql -X -q -h "$work/pg" -U kerbo -d postgres -c "CREATE DATABASE kerbo"
for server in north south; do
  cp -R "$root/examples/server/." "$work/$server/"
  printf '\r\n[Storage]\r\nKind=postgresql\r\nConnection=%s\r\nServer=%s\r\n' "$conninfo" "$server" \
    >> "$work/$server/scriptfiles/Kerbo/Settings.ini"
  sed "s|@SYNC@|$work|g" "$here/$server.scenario" > "$work/$server.scenario"
done
echo "kerbo: the example tracks and profiles into the shared database:" >&2
"$build/kerbo-track" import --db "$conninfo" "$work/north" >&2
# Written to files and shown afterwards: the form for people when this is a terminal.
pretty=--pretty
[ -t 1 ] && pretty=--pretty-always
for server in north south; do
  "$build/kerbo-host" "$pretty" --dir "$work/$server" --plugin "$build/kerbo.so" \
    "$work/$server.scenario" > "$work/$server.out" 2>&1 &
done
# About 10 s of real time with no output of their own until both end: say
# what goes on.
echo "kerbo: servers north and south running for about 10 s (kerbo-host with kerbo.so, one database):" >&2
echo "kerbo:   north: Mika starts Harbour, counts down and races it to a record;" >&2
echo "kerbo:   south: shows Harbour's top ten before, and a second after the record" >&2
status=0
for job in 1 2; do
  server=$([ "$job" = 1 ] && echo north || echo south)
  if wait "%$job"; then
    echo "kerbo: server $server done" >&2
  else
    echo "kerbo: server $server failed" >&2
    status=1
  fi
done
for server in north south; do
  echo
  echo "===== server $server ====="
  cat "$work/$server.out"
done
exit "$status"
