#!/usr/bin/env bash
# Fails unless the module exports exactly the plugin entry points (plus the
# linker's own version-node symbol, if any): the dynamic symbol table of
# kerbo.so, the export table of kerbo.dll (names undecorated).
set -euo pipefail
module=$1
case "$module" in
  *.dll)
    # The name column of objdump's "[Ordinal/Name Pointer] Table".
    actual=$(objdump -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
      sed -n -E 's/^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]+//p' | sort)
    ;;
  *)
    actual=$(nm -D --defined-only "$module" | awk '{print $NF}' | grep -v '^KERBO' | sort)
    ;;
esac
expected=$(printf '%s\n' AmxLoad AmxUnload Load ProcessTick Supports Unload | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from the plugin interface:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports ok: $(echo $actual)"
