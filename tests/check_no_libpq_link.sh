#!/usr/bin/env bash
# Fails when the module names libpq among the libraries the loader must
# bring in with it (ELF DT_NEEDED, PE import table): kerbo loads libpq at run
# time only, so a server without PostgreSQL still loads the module.
set -euo pipefail
module=$1
needed=$(objdump -p "$module" | sed -n -E 's/^[[:space:]]*(NEEDED|DLL Name:)[[:space:]]+//p')
if [ -z "$needed" ]; then
  echo "objdump lists no needed library of $module"
  exit 1
fi
if echo "$needed" | grep -i 'libpq'; then
  echo "the module is linked against libpq"
  exit 1
fi
echo "no libpq link: $(echo $needed)"
