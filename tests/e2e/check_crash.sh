#!/usr/bin/env bash
# Checks what a faulting scenario left in its server directory WORK:
# crash.report and the minidumps in Dump/ next to the executable.
#
#   check_crash.sh WORK BASE PLUGIN
#
# BASE.crash holds one check a line:
#   reports N   crash.report holds N reports
#   player N    N of them are marked as raised by a player
#   dumps N     Dump/ holds N minidumps, each a file with the minidump header
#   stack TEXT  a call-stack line of the last report holds TEXT
#   inlined TEXT  the same, where TEXT names inlined code: not checked on
#               Windows, whose debug-help library names only the outer
#               function (and its line) of an inlined call
# BASE.report32 / BASE.report64 / BASE.reportwin32, when present, is the
# whole report file of the 32-bit / 64-bit / Windows build as
# crash_report.mask masks it (times,
# addresses, register values, displacements), a carriage return shown as
# \r, and each call stack cut after its first named frame to "...".
set -uo pipefail
work=$1 base=$2 plugin=$3
dir=$(dirname "$0")
report=$work/crash.report
bits=64
[ "$(od -An -tx1 -j4 -N1 "$plugin" | tr -d ' ')" = 01 ] && bits=32
case "$plugin" in *.dll) bits=win32 ;; esac

count() { if [ -f "$report" ]; then grep -cF -- "$1" "$report"; else echo 0; fi; }
last_stack() {
  [ -f "$report" ] || return 0
  awk '/^\/\/ Tovrik/ { stack = ""; inside = 0 } inside { stack = stack $0 "\n" }
       /^Address / { inside = 1 } END { printf "%s", stack }' "$report"
}
normalise() {
  LC_ALL=C sed -E -f "$dir/crash_report.mask" "$report" | LC_ALL=C awk '
    /^Address / { print; frames = 1; named = 0; cut = 0; next }
    frames && /^(ADDRESS|0+)  FRAME  / {
      if (named) { if (!cut) print "..."; cut = 1; next }
      print; if ($0 ~ /\+D/) named = 1; next
    }
    { frames = 0; print }'
}

failed=0
fail() { echo "crash check: $*"; failed=1; }
while read -r key value; do
  case $key in
    '' | '#'*) ;;
    reports)
      got=$(count "// Tovrik's Race System Server Crash Report Module")
      [ "$got" = "$value" ] || fail "$got reports in crash.report, expected $value"
      ;;
    player)
      got=$(count "/* This isn't a crash, it's the exception a player raised. */")
      [ "$got" = "$value" ] || fail "$got player-raised reports, expected $value"
      ;;
    dumps)
      got=0
      if [ -d "$work/Dump" ]; then
        for dump in "$work"/Dump/crash.*.dmp; do
          [ -f "$dump" ] || continue
          got=$((got + 1))
          [ "$(head -c 4 "$dump")" = MDMP ] || fail "$(basename "$dump") has no minidump header"
        done
      fi
      [ "$got" = "$value" ] || fail "$got minidumps in Dump/, expected $value"
      ;;
    stack)
      stack=$(last_stack)
      grep -qF -- "$value" <<< "$stack" || fail "no call-stack line of the last report holds $value"
      ;;
    inlined)
      if [ "$bits" != win32 ]; then
        stack=$(last_stack)
        grep -qF -- "$value" <<< "$stack" || fail "no call-stack line of the last report holds $value"
      fi
      ;;
    *) fail "unknown check $key in $base.crash" ;;
  esac
done < "$base.crash"

if [ -f "$base.report$bits" ]; then
  if [ ! -f "$report" ]; then
    fail "no crash.report"
  elif ! normalise | diff -u "$base.report$bits" -; then
    fail "crash.report differs from $(basename "$base.report$bits") (expected -, actual +)"
  fi
fi
if [ "$failed" != 0 ] && [ -f "$report" ]; then
  echo "--- crash.report:"; cat "$report"
fi
exit $failed
