#!/usr/bin/env bash
# The dependency check itself, on one-file trees: what the graph allows
# passes, an include against it, of an unknown folder or of no folder, and
# code in an unknown folder fail; a folder the graph names may be missing.
set -uo pipefail
check=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
# FILE (below src/) | the include it holds | pass or fail
while IFS='|' read -r file included expected; do
  rm -rf "$work/src"
  mkdir -p "$(dirname "$work/src/$file")"
  printf '#include "%s"\n' "$included" > "$work/src/$file"
  if bash "$check" "$work/src" > "$work/out" 2>&1; then actual=pass; else actual=fail; fi
  if [ "$actual" != "$expected" ]; then
    echo "$file including $included: expected $expected, got $actual:"
    cat "$work/out"
    failed=1
  fi
done << 'TABLE'
data/track.cpp|host/log.h|pass
data/track.cpp|data/track.h|pass
fault/win32/stack_walk.cpp|fault/module_lookup.h|pass
data/track.cpp|ini/ini.h|pass
plugin/exports.cpp|crash/crash_reporter.h|pass
data/track.cpp|race/event.h|fail
fault/stack_walk.cpp|platform/path.h|fail
host/log.cpp|crash/crash_report.h|fail
crash/dump_file.cpp|dialogs/admin_panel.h|fail
host/log.cpp|gadgets/gadget.h|fail
host/log.cpp|log.h|fail
gadgets/gadget.cpp|platform/path.h|fail
race/finish.cpp|store/store.h|pass
store/ini/ini_store.cpp|data/track.h|pass
data/profile_file.cpp|store/store.h|fail
store/database/database_store.cpp|race/event.h|fail
store/ini/profile_files.cpp|host/natives.h|fail
store/store.cpp|host/log.h|pass
store/postgres/statements.cpp|store/database/change.h|pass
store/database/win32/socket_wait.cpp|store/database/socket_wait.h|pass
store/database/database_thread.cpp|store/postgres/connection.h|fail
store/database/win32/socket_wait.cpp|store/postgres/connection.h|fail
store/ini/ini_store.cpp|store/database/change.h|fail
TABLE
[ "$failed" = 0 ] && echo "the dependency check passes and rejects as it should"
exit $failed
