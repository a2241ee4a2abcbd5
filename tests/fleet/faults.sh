# Sourced by the fleet tests of a failing database, after common.sh, with $t
# the test's scratch directory: cleanup on every exit, a PostgreSQL server of
# the test's own that can be paused whole, and four players racing Sprint,
# checked against what they were told.
#
#   at_exit COMMAND...         run at the test's exit (the last added first)
#   own_database STATE [OPT..] a fresh server in STATE ($socket), or exit 77
#   database_pause / _resume   SIGSTOP / SIGCONT of its postmaster and backends
#   hold_lock / release_lock   a psql session holds finishes and careers
#                              (ACCESS EXCLUSIVE) until released
#   race [GATE]                scenario lines: one event (after common.sh's arrive)
#   gate NAME                  waits for a race's gate ($t/NAME.asked)
#   await_sessions_gone        until no other session is on the database
#   check_told OUT...          the database holds what the transcripts told
#                              ($told: the finishes told)
#   wait_file FILE [MS]        until FILE exists, or fail
#   now_ms, sleep_until MS     the monotonic clock in ms; a sleep until then
#   fail MESSAGE               shows the transcripts and ends the test with 1

exit_commands=()
at_exit() { exit_commands=("$*" "${exit_commands[@]}"); }
run_at_exit() {
  local command
  for command in "${exit_commands[@]}"; do eval "$command" || true; done
}
trap run_at_exit EXIT
# Ended from outside (a ctest timeout, ^C): cleaned up all the same.
trap 'exit 143' TERM
trap 'exit 130' INT

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | sort -V | tail -1 || true)
as_owner=()
[ "$(id -u)" = 0 ] && as_owner=(runuser -u nobody --)

own_database() {
  state=$1
  socket=$state
  local start_output
  start_output=$("$source/tests/pg/start.sh" "$state")
  if [ ! -S "$socket/.s.PGSQL.5432" ]; then
    echo "$start_output"
    exit 77
  fi
  at_exit '"$source/tests/pg/stop.sh" "$state"'
  # A paused server must go on after the test, or its stop waits for ever.
  at_exit 'database_resume 2> /dev/null'
}

database_pids() {
  local postmaster
  postmaster=$(head -1 "$state/data/postmaster.pid")
  echo "$postmaster"
  ps -o pid= --ppid "$postmaster"
}
# The postmaster first: it forks no backend after that.
database_pause() {
  kill -STOP "$(head -1 "$state/data/postmaster.pid")"
  # shellcheck disable=SC2046
  kill -STOP $(database_pids)
}
database_resume() {
  # shellcheck disable=SC2046
  kill -CONT $(database_pids)
}

locker_pid=
at_exit '[ -z "$locker_pid" ] || kill "$locker_pid" 2> /dev/null'
lock_held() {
  fleet_sql "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid)
    WHERE a.application_name = 'kerbo-locker' AND l.mode = 'AccessExclusiveLock' AND l.granted
      AND l.relation IN ('finishes'::regclass, 'careers'::regclass)"
}
# The session is exempt from a statement_timeout the test set on the database.
hold_lock() {
  PGAPPNAME=kerbo-locker psql -X -q -h "$socket" -U kerbo -d "$database" -c "SET statement_timeout = 0;
    BEGIN; LOCK TABLE finishes, careers IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(300)" \
    > "$t/locker.log" 2>&1 &
  locker_pid=$!
  local waited=0
  until [ "$(lock_held)" = 2 ]; do
    [ "$waited" -ge 30000 ] && fail "the lock was not taken within 30 s"
    sleep 0.05
    waited=$((waited + 50))
  done
}
# Ends the session that holds the lock.
release_lock() {
  fleet_sql "SELECT pg_terminate_backend(pid) FROM pg_stat_activity
    WHERE application_name = 'kerbo-locker'" > /dev/null
  wait "$locker_pid" 2> /dev/null || true
  locker_pid=
}

# One event of Sprint for the four, the bots at 100, 90, 80, 70 units a
# second (all finish within 3.5 s). With GATE the countdown ends, the scenario
# touches $t/GATE.asked and the bots start only once $t/GATE exists, so that
# every finish comes after what the test does at the gate.
race() {
  local gate=${1:-}
  echo "cmd 1 /r start Sprint 0"
  for id in 2 3 4; do echo "click $id 1"; done
  echo "cmd 1 /r go"
  echo "wait 5500"
  if [ -n "$gate" ]; then
    echo "touch $t/$gate.asked"
    echo "wait-file 60000 $t/$gate"
  fi
  for id in 1 2 3 4; do echo "bot $id $((110 - 10 * id))"; done
  echo "wait 4000"
}
gate() { wait_file "$t/$1.asked"; }

show() {
  local f
  for f in "$t"/*.out "$t"/*.err; do
    [ -e "$f" ] || continue
    echo "--- $f:"
    grep -v '^trace ' "$f" || true
  done
}
fail() {
  show
  fleet_fail "$@"
}

wait_file() {
  local file=$1 ms=${2:-60000} waited=0
  until [ -e "$file" ]; do
    [ "$waited" -ge "$ms" ] && fail "$file did not appear within $ms ms"
    sleep 0.05
    waited=$((waited + 50))
  done
}

# Milliseconds on the monotonic clock; a sleep until such a moment.
now_ms() { awk '{ printf "%d\n", $1 * 1000 }' /proc/uptime; }
sleep_until() {
  local left=$(($1 - $(now_ms)))
  [ "$left" -le 0 ] || sleep "$(awk -v ms="$left" 'BEGIN { print ms / 1000 }')"
}

# What the players were told across the runs OUT... against the rows: each
# player's finishes (each once), the career's finishes, plays and score
# (every score given and taken, summed), the track's plays, no other finish.
# Names are compared as literals only, so that the columns' type (text or
# bytea) does not matter.
check_told() {
  local races id name finished plays score
  told=0
  for id in 1 2 3 4; do
    name=${players[id - 1]}
    finished=$(cat "$@" | grep -cE "^chat all \".* $name 完成了比赛 Sprint, " || true)
    plays=$(cat "$@" | grep -cE "^chat $id \"\{00EEEE\} \[赛车\] 比赛即将开始" || true)
    score=$(cat "$@" | grep -E "^chat $id \".*(您获得分数:|分数修正:)-?[0-9]+" |
      sed -E 's/.*(您获得分数:|分数修正:)(-?[0-9]+).*/\2/' | awk '{ s += $1 } END { print s + 0 }')
    told=$((told + finished))
    [ "$(fleet_sql "SELECT count(*) FROM finishes WHERE player = '$name'")" = "$finished" ] ||
      fail "$name: $(fleet_sql "SELECT count(*) FROM finishes WHERE player = '$name'") finishes stored, $finished told"
    [ "$(fleet_sql "SELECT finished_count || ' ' || play_count || ' ' || total_score FROM careers WHERE player = '$name'")" \
      = "$finished $plays $score" ] ||
      fail "$name's career (finished, plays, score): $(fleet_sql "SELECT finished_count || ' ' || play_count || ' ' || total_score FROM careers WHERE player = '$name'"), told $finished $plays $score"
  done
  [ "$(fleet_sql 'SELECT count(*) FROM finishes')" = "$told" ] ||
    fail "$(fleet_sql 'SELECT count(*) FROM finishes') finishes stored, $told told"
  races=$(cat "$@" | grep -cE '^chat 1 "\{00EEEE\} \[赛车\] 比赛即将开始' || true)
  [ "$(fleet_sql "SELECT play_count FROM tracks WHERE name = 'Sprint'")" = "$races" ] ||
    fail "Sprint's plays: $(fleet_sql "SELECT play_count FROM tracks WHERE name = 'Sprint'"), $races races"
}

# A killed or unloaded server's backend may still carry out what it had
# received (its ids make that harmless); the next start is made once it has
# ended, so that the outcome does not hang on which of the two comes first.
await_sessions_gone() {
  local waited=0
  until [ "$(fleet_sql "SELECT count(*) FROM pg_stat_activity
      WHERE datname = current_database() AND pid <> pg_backend_pid()")" = 0 ]; do
    [ "$waited" -ge 10000 ] && { echo "note: a session of the last server still open after 10 s"; return; }
    sleep 0.05
    waited=$((waited + 50))
  done
}

# Finishes and the careers' finishes stored, as one text ("4 4").
stored_counts() {
  fleet_sql "SELECT (SELECT count(*) FROM finishes) || ' ' || (SELECT coalesce(sum(finished_count), 0) FROM careers)"
}
# Until stored_counts gives WANT or MS ms passed; says nothing either way
# (the checks after it tell what is wrong).
await_stored() {
  local want=$1 ms=$2 waited=0
  until [ "$(stored_counts)" = "$want" ] || [ "$waited" -ge "$ms" ]; do
    sleep 0.1
    waited=$((waited + 100))
  done
}
