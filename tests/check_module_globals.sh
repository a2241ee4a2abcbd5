#!/usr/bin/env bash
# Fails when the module holds a mutable object of its own (a variable at
# namespace scope or a function's static, in .data, .bss or thread-local
# storage) that src/plugin/module_reset.cpp does not name in backticks:
# either a step of the module reset makes it fresh, or the list of what a
# reset leaves alone gives the reason. Names as written there: without
# kerbo:: and anonymous namespaces, a function's static as Function()::name.
set -euo pipefail
module=$1 reset_source=$2
objects=$(objdump -t -C "$module" |
  sed -nE 's/.*[[:space:]]\.(data|bss|tdata|tbss)[[:space:]]+[0-9a-f]+[[:space:]]+(\.hidden[[:space:]]+)?(kerbo::.*)$/\3/p' |
  sed -E 's/^kerbo:://; s/\(anonymous namespace\):://g; s/\(.*\)::/()::/' | sort -u)
[ -n "$objects" ] || { echo "no objects of kerbo:: found in $module"; exit 1; }
bad=0
while IFS= read -r object; do
  if ! grep -qF "\`$object\`" "$reset_source"; then
    echo "$object: neither reset nor listed as left alone in $reset_source"
    bad=1
  fi
done <<< "$objects"
exit $bad
