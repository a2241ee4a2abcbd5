#!/usr/bin/env bash
# Fails unless the module holds the objects that nothing refers to and that
# are linked only for their static initialisers.
set -euo pipefail
module=$1
symbols=$(nm -C "$module")
for wanted in 'kerbo::crash::(anonymous namespace)::crashReporterInstalledAtLoad'; do
  if ! grep -qF "$wanted" <<<"$symbols"; then
    echo "missing from the module: $wanted"
    exit 1
  fi
done
echo "static initialisers linked"
