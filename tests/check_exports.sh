#!/usr/bin/env bash
# Fails unless the module's dynamic symbol table defines exactly the plugin
# entry points (plus the linker's own version-node symbol, if any).
set -euo pipefail
module=$1
actual=$(nm -D --defined-only "$module" | awk '{print $NF}' | grep -v '^KERBO' | sort)
expected=$(printf '%s\n' AmxLoad AmxUnload Load ProcessTick Supports Unload | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from the plugin interface:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports ok: $(echo $actual)"
