#!/usr/bin/env bash
# The layer check fails on an include against the order and passes the same
# tree without it: a tree of one planted file, checked against our own table.
set -euo pipefail
source_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp "$source_dir/ARCHITECTURE.md" "$root/"
mkdir -p "$root/graph" "$root/app"
printf '#include "graph/graph.h"\n' > "$root/app/shell.cpp"
printf '#include "app/shell.h"\n' > "$root/graph/graph.cpp"
if output=$(python3 "$source_dir/scripts/checkLayers.py" --root "$root" 2>&1); then
  echo "the planted include graph -> app passed the check"; exit 1
fi
grep -q 'graph/graph.cpp:1: graph may not include app' <<<"$output" || { echo "unexpected: $output"; exit 1; }
rm "$root/graph/graph.cpp"
python3 "$source_dir/scripts/checkLayers.py" --root "$root"
