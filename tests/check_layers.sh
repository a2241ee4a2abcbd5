#!/usr/bin/env bash
# Fails when an include in src/ runs against the one direction the folders
# may depend on: abi <- platform <- ini <- host <- data <- race <- commands <-
# editor <- dialogs (whose router hands editor responses on) <- crash <-
# plugin (the wiring on top). The interpreter reaches the layers above it
# only through the actions the wiring hands it.
set -euo pipefail
src=$1
rank() {
  case $1 in
    abi) echo 0 ;; platform) echo 1 ;; ini) echo 2 ;; host) echo 3 ;; data) echo 4 ;; race) echo 5 ;;
    commands) echo 6 ;; editor) echo 7 ;; dialogs) echo 8 ;; crash) echo 9 ;; plugin) echo 10 ;;
    *) echo -1 ;;
  esac
}
bad=0
while IFS= read -r -d '' file; do
  # The first folder below src/ (platform/win32/ belongs to platform).
  folder=${file#"$src"/}
  folder=${folder%%/*}
  own=$(rank "$folder")
  if [ "$own" = -1 ]; then echo "$file: folder $folder has no place in the layering"; bad=1; continue; fi
  while IFS= read -r included; do
    target=${included%%/*}
    theirs=$(rank "$target")
    [ "$theirs" = -1 ] && continue
    if [ "$theirs" -gt "$own" ]; then
      echo "$file includes $included: $folder may not depend on $target"
      bad=1
    fi
  done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
done < <(find "$src" -mindepth 2 \( -name '*.h' -o -name '*.cpp' \) -print0)
[ "$bad" = 0 ] && echo "layers ok"
exit $bad
