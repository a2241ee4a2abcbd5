#!/usr/bin/env bash
# Fails unless the module holds the objects that nothing refers to and that
# are linked only for their static initialisers.
set -euo pipefail
module=$1
symbols=$(nm -C "$module")
wanted_objects=('kerbo::crash::(anonymous namespace)::crashReporterInstalledAtLoad')
# MinGW keeps no symbol for an empty object, only its file's initialiser.
case "$module" in *.dll) wanted_objects=('_GLOBAL__sub_I_install_at_load.cpp') ;; esac
for wanted in "${wanted_objects[@]}"; do
  if ! grep -qF "$wanted" <<<"$symbols"; then
    echo "missing from the module: $wanted"
    exit 1
  fi
done
echo "static initialisers linked"
