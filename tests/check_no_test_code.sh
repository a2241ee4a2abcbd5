#!/usr/bin/env bash
# Fails when the module carries test code: a symbol of the in-memory file
# system or the fake clock, or one named ...ForTesting. Reads the full symbol
# table, not the exports (the module exports only its entry points).
set -euo pipefail
module=$1
symbols=$(nm -C "$module")
if [ -z "$symbols" ]; then
  echo "no symbol table in $module"
  exit 1
fi
found=$(grep -E 'MemoryFileSystem|FakeClock|ForTesting' <<<"$symbols" || true)
if [ -n "$found" ]; then
  echo "test code in the module:"
  echo "$found"
  exit 1
fi
echo "no test code in the module"
