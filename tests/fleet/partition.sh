#!/usr/bin/env bash
# A network partition. The test's own PostgreSQL server runs in a network
# namespace of its own and the kerbo-host in another, joined by a veth pair
# (10.227.27.1 and .2, which exist only in those two namespaces), the server
# reached over TCP. Once the countdown is over, nftables in the database's
# namespace drops every packet both ways (no reset, as a real partition),
# and the four players race: the server says within its deadline that the
# store can't be reached and keeps the changes in its journal. The cut lasts
# 12 s and past that notice; once the link is back the same kerbo-host
# stores every finish once, the careers and plays as told. `short`: the
# Connection string sets short deadlines (told within 15 s of the cut);
# `defaults`: it sets none, and the store's own deadlines (a 10 s statement
# deadline) must do (told within 25 s).
#
#   partition.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR STATE_DIR short|defaults
#   (root only: without network namespaces it is skipped)
set -euo pipefail
host=$1 plugin=$2 track_tool=$3 source=$4 mode=$6
case "$mode" in
  short) notice_ms=15000 ;;
  defaults) notice_ms=25000 ;;
  *)
    echo "usage: partition.sh HOST PLUGIN TRACK_TOOL SOURCE_DIR STATE_DIR short|defaults" >&2
    exit 2
    ;;
esac
skip() {
  echo "kerbo: *** $*: the partition test is skipped"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "not root (network namespaces)"
command -v psql > /dev/null || skip "no psql"
command -v ip > /dev/null || skip "no ip (apt-get install iproute2)"
command -v nft > /dev/null || skip "no nft (apt-get install nftables)"
. "$(dirname "$0")/common.sh"
t=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-fleet-partition.XXXXXX")
. "$(dirname "$0")/faults.sh"
at_exit '[ -n "${KERBO_FLEET_KEEP:-}" ] || rm -rf "$t"'
own_database "$5"

db_ns=kerbo-db-$$
host_ns=kerbo-host-$$
db_address=10.227.27.1
host_address=10.227.27.2
at_exit 'ip netns del "$host_ns" 2> /dev/null'
at_exit 'ip netns del "$db_ns" 2> /dev/null'
ip netns add "$db_ns" 2> /dev/null || skip "no network namespace could be made"
ip netns add "$host_ns"
ip link add "kdb$$" netns "$db_ns" type veth peer name "khs$$" netns "$host_ns"
in_db() { ip netns exec "$db_ns" "$@"; }
in_host() { ip netns exec "$host_ns" "$@"; }
in_db ip link set lo up
in_host ip link set lo up
in_db ip address add "$db_address/30" dev "kdb$$"
in_host ip address add "$host_address/30" dev "khs$$"
in_db ip link set "kdb$$" up
in_host ip link set "khs$$" up
cut() {
  in_db nft -f - <<NFT
table inet kerbo_partition {
  chain input { type filter hook input priority 0; policy accept; ip saddr $host_address drop; }
  chain output { type filter hook output priority 0; policy accept; ip daddr $host_address drop; }
}
NFT
}
heal() { in_db nft delete table inet kerbo_partition; }
at_exit 'heal 2> /dev/null'

# The server again, now in its namespace, on TCP for the kerbo-host's
# address too (its Unix socket stays, for the test's own statements).
"${as_owner[@]}" "$pg_bin/pg_ctl" -D "$state/data" -m fast -w stop > /dev/null
echo "host all kerbo $host_address/32 trust" >> "$state/data/pg_hba.conf"
in_db "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$state/data" -l "$state/server.log" -w -t 60 \
  -o "-c listen_addresses=$db_address -k $state -c fsync=off" start > /dev/null ||
  { cat "$state/server.log"; fleet_fail "the server did not start in its namespace"; }

fleet_database kerbo_partition
socket_conninfo=$conninfo
conninfo="host=$db_address port=5432 user=kerbo dbname=$database"
[ "$mode" = defaults ] || conninfo+=" connect_timeout=2 keepalives=1 keepalives_idle=1 \
keepalives_interval=1 keepalives_count=2 tcp_user_timeout=3000"
fleet_server "$t/s" partition
"$track_tool" import --db "$socket_conninfo" "$t/s" > /dev/null
journal=$t/s/scriptfiles/Kerbo/Store.journal
host_pid=
at_exit '[ -z "$host_pid" ] || kill -9 "$host_pid" 2> /dev/null'

{
  arrive
  race cut
  echo "touch $t/raced"
  echo "wait-file 60000 $t/stored"
  echo "plugin unload"
} > "$t/race.scenario"
in_host "$host" --dir "$t/s" --plugin "$plugin" "$t/race.scenario" > "$t/race.out" 2> "$t/race.err" &
host_pid=$!
gate cut
[ "$(fleet_sql "SELECT count(*) FROM pg_stat_activity WHERE client_addr = '$host_address'")" -ge 1 ] ||
  fail "the kerbo-host is not connected over TCP"
cut
cut_at=$(now_ms)
touch "$t/cut"

# Told by the time the race is over and the statement of the first finish
# has met its deadline, with room for a loaded machine.
until grep -q "The PostgreSQL store can't be reached" "$t/race.out"; do
  [ $(($(now_ms) - cut_at)) -ge "$notice_ms" ] &&
    fail "no line saying the store can't be reached $((notice_ms / 1000)) s after the cut"
  sleep 0.05
done
noticed=$(($(now_ms) - cut_at))
echo "the cut noticed after $noticed ms"
wait_file "$t/raced"
[ "$(grep -cE '^chat all ".* 完成了比赛 Sprint, ' "$t/race.out")" = 4 ] ||
  fail "not all four finished"
# 12 s, and at least 2 s past the notice.
sleep_until $((cut_at + (noticed > 10000 ? noticed + 2000 : 12000)))
[ -s "$journal" ] || fail "nothing waits in the journal during the cut"
[ "$(stored_counts)" = "0 0" ] || fail "stored through the cut: $(stored_counts)"
heal
healed_at=$(now_ms)
await_stored "4 4" 30000
echo "stored $(($(now_ms) - healed_at)) ms after the link came back"
touch "$t/stored"
wait "$host_pid" || { host_pid=; fail "the kerbo-host failed"; }
host_pid=
grep -qE '^log "    > Kerbo: The PostgreSQL store is back, [1-9][0-9]* changes replayed\."$' \
  "$t/race.out" || fail "no line saying the store came back"
! grep -q 'refused a change' "$t/race.out" || fail "changes refused"
check_told "$t/race.out"
echo "partition ($mode): the cut noticed after $noticed ms, the changes kept through it," \
  "and once the link was back every finish stored once"
