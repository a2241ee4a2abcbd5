#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server in STATE_DIR for the store tests:
# Debian's server binaries, a fresh cluster, reachable only through the Unix
# socket in STATE_DIR (no TCP), superuser "kerbo" trusted locally. Without
# PostgreSQL it says so and succeeds: the store tests then skip themselves.
# PostgreSQL refuses to run as root, so root runs it as "nobody".
set -euo pipefail
state=$1
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
  echo "kerbo: *** no PostgreSQL server: the PostgreSQL store tests are skipped" \
    "(as root: apt-get install postgresql)"
  exit 0
fi
"$(dirname "$0")/stop.sh" "$state"
rm -rf "$state"
mkdir -p "$state"
as_owner=()
if [ "$(id -u)" = 0 ]; then
  chown nobody: "$state"
  as_owner=(runuser -u nobody --)
fi
# The socket's directory must be reachable by the server's user.
chmod 755 "$state"
"${as_owner[@]}" "$bin/initdb" -D "$state/data" -U kerbo --auth=trust -E UTF8 --locale=C \
  > "$state/initdb.log" 2>&1 || { cat "$state/initdb.log"; exit 1; }
"${as_owner[@]}" "$bin/pg_ctl" -D "$state/data" -l "$state/server.log" -w -t 60 \
  -o "-c listen_addresses='' -k $state -c fsync=off" start > /dev/null ||
  { cat "$state/server.log"; exit 1; }
echo "PostgreSQL running, socket directory $state"
