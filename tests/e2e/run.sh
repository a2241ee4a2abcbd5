#!/usr/bin/env bash
# Runs one end-to-end scenario through kerbo-host and compares what it shows.
#
#   NAME.scenario  the commands (required)
#   NAME.expected  the exact transcript on standard output (required); the
#                  banner's build stamp is compared as "Build: DATE TIME"
#   NAME.before/   files laid into the server directory before the run, or
#   NAME.fixture   one line naming a shared directory under e2e/fixtures/
#   NAME.after/    files that must hold exactly these bytes afterwards
#   NAME.status    the expected exit status (default 0)
#   NAME.options   kerbo-host options put before the others (one line)
#   NAME.prologue  (empty) compare the start-up banner and settings listing
#                  too; without it they are left out of both sides, so that a
#                  version or build-stamp change touches no transcript
#   NAME.mask      optional sed -E script, run bytewise on the transcript and
#                  on every file checked against NAME.after/ before comparing:
#                  it masks what real time decides (race times), so the
#                  expected files hold the masked text
#   NAME.crash     the scenario faults on purpose: kerbo-host runs from a
#                  copy in the server directory (its Dump/ is the test's
#                  own), with the sanitizers' fault handlers and leak check
#                  off (a real server has neither; abandoned guarded work
#                  leaks by design), and check_crash.sh checks crash.report
#                  and the dumps against NAME.crash (and NAME.report32 /
#                  NAME.report64 / NAME.reportwin32, the masked report of
#                  that build)
#
# Environment:
#   KERBO_E2E_UPDATE    not empty: NAME.expected and every NAME.after/ file
#                       are rewritten from what this run produced (masked), so
#                       a deliberate change is one run and a reviewed diff
#                       (`./kerbo test --update`); ignored on Windows. With
#                       the PostgreSQL store only an existing NAME.pg.expected
#                       is rewritten
#   KERBO_E2E_STORE     "postgresql": the run uses the PostgreSQL store on the
#                       server of KERBO_PG_SOCKET_DIR, in a database of its own
#                       that KERBO_E2E_TRACK_TOOL (kerbo-track) imports the
#                       server directory into and exports back before
#                       NAME.after/ is compared (postgres_store.sh); the
#                       transcript is NAME.pg.expected where one exists
# Environment (set by the Windows build's tests):
#   KERBO_E2E_LAUNCHER  a program that runs the host (wine)
#   KERBO_E2E_SYSTEM    "windows": the plugin prints paths below scriptfiles
#                       with backslashes, so NAME.expected (the Linux form,
#                       shared by both builds) is compared with every "/" in
#                       such a path turned into one (NAME.windows.expected
#                       instead where one exists: the tests under Wine run
#                       without libpq.dll); a process ended by an
#                       unhandled exception exits with the code's low byte,
#                       compared as the Linux status of the same fault
#                       (128 + the signal)
set -uo pipefail
host=$1 plugin=$2 scenario=$3
dir=$(dirname "$scenario")
base=${scenario%.scenario}
name=$(basename "$base")
work=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-e2e-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
postgres=
if [ "${KERBO_E2E_STORE:-}" = postgresql ]; then
  postgres=1
  . "$dir/postgres_store.sh"
  trap 'postgres_drop; rm -rf "$work" "$work".import "$work".export "$work".replay "$work".want \
    "$work".out "$work".err' EXIT
fi

options=()
[ -f "$base.options" ] && read -r -a options < "$base.options"
if [ -f "$base.crash" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0"
fi
launcher=()
[ -n "${KERBO_E2E_LAUNCHER:-}" ] && launcher=("$KERBO_E2E_LAUNCHER")
source_host=$host

run_once() {
  rm -rf "$work" && mkdir "$work"
  if [ -f "$base.fixture" ]; then
    cp -R "$dir/fixtures/$(tr -d '[:space:]' < "$base.fixture")/." "$work/"
  fi
  if [ -d "$base.before" ]; then
    cp -R "$base.before/." "$work/"
  fi
  host=$source_host
  if [ -f "$base.crash" ]; then
    cp "$host" "$work/$(basename "$host")"
    host=$work/$(basename "$host")
  fi
  if [ -n "$postgres" ]; then postgres_prepare "$work" || exit 1; fi
  status=0
  "${launcher[@]}" "$host" "${options[@]}" --dir "$work" --plugin "$plugin" "$scenario" \
    > "$work.out" 2> "$work.err" < /dev/null || status=$?
  if [ -n "$postgres" ]; then postgres_collect "$work" || exit 1; fi
}

# Wine kills the other threads of an exiting process with a signal, which
# can land while one of them is taking a file's descriptor from wineserver;
# the descriptor left in the process's channel then trips Wine's own
# assertion at the exiting thread's next file operation (the module writes
# its queued saves there). Windows has no such channel: such a run is made
# again, at most twice; every other failure stands.
wine_fd_assertion() {
  [ "${KERBO_E2E_SYSTEM:-}" = windows ] && grep -q 'server_get_unix_fd' "$work.err"
}
run_once
for _ in 1 2; do
  wine_fd_assertion || break
  echo "run.sh: Wine's descriptor assertion at the process's end; running again" >&2
  run_once
done
expected=$base.expected
[ -n "$postgres" ] && [ -f "$base.pg.expected" ] && expected=$base.pg.expected
if [ "${KERBO_E2E_SYSTEM:-}" = windows ]; then
  windows_expected=$base.expected
  [ -f "$base.windows.expected" ] && windows_expected=$base.windows.expected
  # In the transcript a backslash shows escaped, as \\.
  LC_ALL=C sed -E -e ':again' -e 's#(scriptfiles[^/" ]*)/#\1\\\\#' -e 't again' \
    "$windows_expected" > "$work.expected"
  expected=$work.expected
fi
expected_status=0
[ -f "$base.status" ] && expected_status=$(tr -d '[:space:]' < "$base.status")
if [ "${KERBO_E2E_SYSTEM:-}" = windows ]; then
  case $status in
    5) status=139 ;;   # C0000005 access violation: SIGSEGV
    148) status=136 ;; # C0000094 integer division by zero: SIGFPE
  esac
fi

sed -E 's/Build: [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}/Build: DATE TIME/' \
  "$work.out" > "$work.norm"
mask() { if [ -f "$base.mask" ]; then LC_ALL=C sed -E -f "$base.mask" "$1"; else cat "$1"; fi; }
mask "$work.norm" > "$work.masked" && mv "$work.masked" "$work.norm"
# The banner and the settings listing of the start-up (up to Load's result):
# its heading, "File Version", the track levels and "Player Level Info" (four
# blanks after the ">", one fewer than the other entries) with the
# thresholds.
drop_prologue() {
  if [ -f "$base.prologue" ]; then cat "$1"; return; fi
  LC_ALL=C sed -E '1,/^result Load /{
/^log "(\\n)?    > Tovrik.s Race System \(Kerbo\) Plugin v/d
/^log "    > Kerbo: Now loading\.\.\."$/d
/^log "(\\n)?    > Kerbo: Loading \\"scriptfiles.{1,2}Kerbo.{1,2}Settings\.ini\\"\.\.\."$/d
/^log "(\\n)?    > Kerbo Settings:"$/d
/^log "    >    Player Level Info\([0-9]+\):"$/d
/^log "    >     /d
}' "$1"
}
drop_prologue "$work.norm" > "$work.masked" && mv "$work.masked" "$work.norm"
drop_prologue "$expected" > "$work.expected.short" && expected=$work.expected.short
if [ -n "$postgres" ]; then
  postgres_mask "$work.norm" > "$work.masked" && mv "$work.masked" "$work.norm"
  postgres_mask "$expected" > "$work.masked" && mv "$work.masked" "$expected"
fi
updating=
[ -n "${KERBO_E2E_UPDATE:-}" ] && [ "${KERBO_E2E_SYSTEM:-}" != windows ] && updating=1
# The PostgreSQL runs share NAME.expected and NAME.after/ with the INI runs,
# which write them: they rewrite only their own transcript.
[ -n "$postgres" ] && [ ! -f "$base.pg.expected" ] && updating=
if [ -n "$updating" ] && [ -n "$postgres" ]; then
  cp "$work.norm" "$base.pg.expected"
  cp "$work.norm" "$expected"
elif [ -n "$updating" ]; then
  cp "$work.norm" "$base.expected"
  cp "$work.norm" "$expected"
fi
failed=0
if ! diff -u "$expected" "$work.norm"; then
  echo "transcript differs (expected -, actual +)"
  failed=1
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
if [ -d "$base.after" ]; then
  while IFS= read -r -d '' f; do
    rel=${f#"$base.after/"}
    at=$rel
    # Windows keeps file names in Unicode: a GBK name shows as UTF-8 on disk.
    if [ "${KERBO_E2E_SYSTEM:-}" = windows ]; then at=$(printf '%s' "$rel" | iconv -f GBK -t UTF-8); fi
    if [ -n "$updating" ] && [ -z "$postgres" ] && [ -f "$work/$at" ]; then mask "$work/$at" > "$f"; fi
    want=$f
    if [ ! -f "$work/$at" ] || ! mask "$work/$at" | cmp -s "$want" -; then
      echo "file $rel differs:"
      mask "$work/$at" | diff -u "$want" - || true
      failed=1
    fi
  done < <(find "$base.after" -type f -print0)
fi
if [ -f "$base.crash" ] && ! "$dir/check_crash.sh" "$work" "$base" "$plugin"; then
  failed=1
fi
if [ "$failed" != 0 ]; then
  echo "--- stderr:"; cat "$work.err"
fi
rm -f "$work.out" "$work.err" "$work.norm" "$work.expected" "$work.expected.short" "$work.want"
exit $failed
