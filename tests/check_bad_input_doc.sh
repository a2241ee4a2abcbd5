#!/usr/bin/env bash
# Every test docs/bad-input.md names exists: unit tests in kerbo-unit's list,
# e2e scenarios, crash runs and fuzz targets in the source tree.
#   check_bad_input_doc.sh SOURCE_DIR KERBO_UNIT
set -euo pipefail
src=$1 unit=$2
listed=$("$unit" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
missing=0
while read -r name; do
  case "$name" in
    e2e.*) [ -f "$src/tests/e2e/${name#e2e.}.scenario" ] || { echo "missing: $name"; missing=1; } ;;
    crash.*) grep -q "NAME $name" "$src/tests/CMakeLists.txt" || { echo "missing: $name"; missing=1; } ;;
    fuzz-*) [ -f "$src/tests/fuzz/fuzz_$(echo "${name#fuzz-}" | tr - _).cpp" ] ||
              { echo "missing: $name"; missing=1; } ;;
    *) grep -qx "$name" <<< "$listed" || { echo "missing: $name"; missing=1; } ;;
  esac
done < <(grep -o '`[A-Za-z0-9_.-]*`' "$src/docs/bad-input.md" | tr -d '`' |
         grep -E '^(e2e\.[a-z]|crash\.|fuzz-|[A-Z][A-Za-z]*Test\.)' | sort -u)
exit $missing
