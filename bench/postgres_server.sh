#!/usr/bin/env bash
# A throw-away PostgreSQL server for the store benchmarks, durable as a
# production one (fsync=on, synchronous_commit=on), its data on the disk
# under STATE_DIR, reachable only through the Unix socket there (no TCP),
# superuser "kerbo" trusted locally. Root runs it as "nobody".
#
#   postgres_server.sh start STATE_DIR   exits 3 (after a "kerbo: ***" line)
#                                        when there is no PostgreSQL server
#   postgres_server.sh stop STATE_DIR    stops it and removes STATE_DIR
set -euo pipefail
action=$1
state=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
as_owner=()
[ "$(id -u)" = 0 ] && as_owner=(runuser -u nobody --)

stop() {
  if [ -n "$bin" ] && [ -f "$state/data/postmaster.pid" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$state/data" -m fast -w stop > /dev/null || true
  fi
  rm -rf "$state"
}

case "$action" in
  stop) stop ;;
  start)
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
      echo "kerbo: *** no PostgreSQL server: the PostgreSQL store benchmarks are skipped" \
        "(as root: apt-get install postgresql)" >&2
      exit 3
    fi
    stop
    mkdir -p "$state"
    [ "$(id -u)" = 0 ] && chown nobody: "$state"
    chmod 755 "$state"
    "${as_owner[@]}" "$bin/initdb" -D "$state/data" -U kerbo --auth=trust -E UTF8 --locale=C \
      > "$state/initdb.log" 2>&1 || { cat "$state/initdb.log" >&2; exit 1; }
    # 20 simulated servers, the benchmark's own connections and headroom.
    "${as_owner[@]}" "$bin/pg_ctl" -D "$state/data" -l "$state/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $state -c fsync=on -c synchronous_commit=on -c max_connections=100" \
      start > /dev/null || { cat "$state/server.log" >&2; exit 1; }
    echo "kerbo: PostgreSQL (fsync=on, synchronous_commit=on) running, socket directory $state" >&2
    ;;
  *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
