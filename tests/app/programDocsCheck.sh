#!/usr/bin/env bash
# Makes the programs page afresh into the build tree and compares it with
# the committed one.
#   programDocsCheck.sh PROGRAM_DOCS COMMITTED.md FRESH.md
set -euo pipefail
tool=$1 committed=$2 fresh=$3
mkdir -p "$(dirname "$fresh")"
"$tool" "$fresh"
if ! diff -u --label "committed $committed" "$committed" --label "made from the shaders" "$fresh"; then
  echo "FAIL: docs/programs.md is out of date; write it afresh with" >&2
  echo "  cmake --build build --target programDocsUpdate" >&2
  exit 1
fi
echo "docs/programs.md is up to date ($(grep -c '^## ' "$fresh") programs)"
