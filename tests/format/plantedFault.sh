#!/usr/bin/env bash
# The format check fails on a misformatted file and passes the same tree
# once it is formatted: a tree of one planted file under our own style.
set -euo pipefail
source_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp "$source_dir/.clang-format" "$root/"
mkdir -p "$root/graph"
printf 'int  answer( ){return 42;}\n' > "$root/graph/planted.cpp"
if output=$("$source_dir/scripts/checkFormat.sh" --root "$root" 2>&1); then
  echo "the planted file passed the format check"; exit 1
fi
grep -q 'graph/planted.cpp: not formatted' <<<"$output" || { echo "unexpected: $output"; exit 1; }
"$source_dir/scripts/checkFormat.sh" --root "$root" --fix
"$source_dir/scripts/checkFormat.sh" --root "$root"
