#!/usr/bin/env bash
# Fails when an include in src/ leaves the folders' dependency graph: each
# folder below names the folders it may include (besides itself), and
# nothing else, an unknown folder above all, may be included or hold code.
# A folder named here that does not exist yet is no error.
#
# The fault toolkit includes nothing: what a signal handler reaches never
# leads back into code written for ordinary contexts. The interpreter
# (commands) reaches the layers above it only through the actions the wiring
# (plugin) hands it; the dialogs' router hands editor responses on.
#
# The stores (store: the interface, store/ini/, store/database/,
# store/postgres/) sit above the domain types and file formats (data) and
# below everything that stores something: the race, the editor and the
# dialogs call the store, the wiring (plugin) chooses it. Neither data nor a
# store ever includes those callers. A store reaches no module state either:
# it reports to the sink the wiring gives it, so no file of store/ includes
# the server's natives or state.
#
# Inside store/, the database store (store/database/) is what no database
# dialect decides; a database kind (store/postgres/) builds on it, never the
# other way, and the two stores stay apart.
set -euo pipefail
src=$1
declare -A may_include=(
  [abi]=""
  [platform]=""
  [fault]=""
  [ini]="platform"
  [host]="abi fault platform"
  [data]="host ini platform"
  [race]="data host platform store"
  [commands]="data host ini platform race"
  [editor]="commands data host platform store"
  [dialogs]="commands data editor host race store"
  [crash]="data fault host platform"
  [store]="data host ini platform"
  [plugin]="abi commands crash data dialogs editor host platform race store"
)
# Headers a folder may not include although it may include their folder.
declare -A may_not_include=(
  [store]="host/natives.h host/module_state.h"
)
# Folders a sub-folder may not include although its folder may.
declare -A may_not_reach=(
  [store/database]="store/postgres store/ini"
  [store/ini]="store/database store/postgres"
)
bad=0
while IFS= read -r -d '' file; do
  # The first folder below src/ (fault/win32/ belongs to fault).
  folder=${file#"$src"/}
  folder=${folder%%/*}
  if [ ! -v "may_include[$folder]" ]; then
    echo "$file: folder $folder has no place in the graph"
    bad=1
    continue
  fi
  while IFS= read -r included; do
    target=${included%%/*}
    [ "$target" != "$included" ] || target="(no folder)"
    case " ${may_not_include[$folder]:-} " in *" $included "*)
      echo "$file includes $included: $folder may not include it"
      bad=1
      continue ;;
    esac
    reached=0
    for sub in "${!may_not_reach[@]}"; do
      case "${file#"$src"/}" in "$sub"/*) ;; *) continue ;; esac
      for forbidden in ${may_not_reach[$sub]}; do
        case "$included" in "$forbidden"/*)
          echo "$file includes $included: $sub may not depend on $forbidden"
          reached=1 ;;
        esac
      done
    done
    if [ "$reached" = 1 ]; then
      bad=1
      continue
    fi
    [ "$target" = "$folder" ] && continue
    case " ${may_include[$folder]} " in *" $target "*) continue ;; esac
    echo "$file includes $included: $folder may not depend on $target"
    bad=1
  done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
done < <(find "$src" -mindepth 2 \( -name '*.h' -o -name '*.cpp' \) -print0)
[ "$bad" = 0 ] && echo "layers ok"
exit $bad
