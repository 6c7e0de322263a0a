#!/usr/bin/env bash
# Fails when a C or C++ file of ours is off .clang-format, naming each one.
#   scripts/checkFormat.sh [--root DIR]   check the tree (default: this one)
#   scripts/checkFormat.sh --fix          format the tree in place
# The formatter is pinned (scripts/setup.sh installs it): another version
# formats some constructs differently and would fail a clean tree.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=check
while (($#)); do
  case $1 in
    --root) root=$2; shift 2 ;;
    --fix) mode=fix; shift ;;
    *) echo "checkFormat: unknown option $1" >&2; exit 2 ;;
  esac
done
formatter=clang-format-14
command -v "$formatter" >/dev/null || { echo "checkFormat: $formatter is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
cd "$root"
mapfile -d '' files < <(find . \( -path './build*' -o -name .git -o -path '*/corpus' \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
if [ "$mode" = fix ]; then
  "$formatter" -i "${files[@]}"
  exit 0
fi
if ! output=$("$formatter" --dry-run --Werror "${files[@]}" 2>&1); then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$output" | cut -d: -f1 | sort -u |
    sed 's|^\./||; s|$|: not formatted as .clang-format says (scripts/checkFormat.sh --fix)|'
  exit 1
fi
echo "checkFormat: ${#files[@]} files formatted as .clang-format says"
