#!/usr/bin/env bash
# Fails when a C++ source of the tree (src/, tools/, tests/, bench/) deviates
# from the style of the root's .clang-format; names each such file with the
# fix. Without clang-format (./kerbo installs it) the check is skipped
# (status 77) with a message saying so.
#
#   check_format.sh SOURCE_DIR
set -euo pipefail
root=$1
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "kerbo: *** no $format: the format check is skipped (sudo apt-get install clang-format)"
  exit 77
fi
cd "$root"
[ -f .clang-format ] || { echo "no .clang-format in $root"; exit 1; }
deviating=()
while IFS= read -r -d '' file; do
  "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || deviating+=("$file")
done < <(find src tools tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ ${#deviating[@]} -gt 0 ]; then
  echo "these files deviate from .clang-format ($("$format" --version)):"
  printf '  %s\n' "${deviating[@]}"
  echo "fix: $format -i ${deviating[*]}"
  exit 1
fi
