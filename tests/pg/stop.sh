#!/usr/bin/env bash
# Stops the server tests/pg/start.sh started in STATE_DIR and removes it.
set -euo pipefail
state=$1
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -n "$bin" ] && [ -f "$state/data/postmaster.pid" ]; then
  as_owner=()
  [ "$(id -u)" = 0 ] && as_owner=(runuser -u nobody --)
  "${as_owner[@]}" "$bin/pg_ctl" -D "$state/data" -m immediate -w stop > /dev/null || true
fi
rm -rf "$state"
