#!/usr/bin/env bash
# By hand: plays the whole show headless for many frames and reports GL
# errors, resident memory and the frame time's drift.
#   scripts/soak.sh [frames] [WxH]          (default: 10000 frames at 320x180)
# Builds build/ as ./run does, then runs build/benchmarks/brantivo_soak from
# the show root. The show loops from beat 0 each time it reaches its end; the
# clock steps 15 frames per second of music, so a pass is 993 frames and
# 10,000 frames are ten passes and a bit. Render targets are scaled to the
# window (320/1920 at 320x180). The report is also kept in build/soak.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-10000}
mode=${2:-320x180}
"$root/scripts/setup.sh"
build=${BRANTIVO_BUILD_DIR:-$root/build}
cmake --build "$build" -j2 --target brantivo_soak
cd "$build/show-root"
/usr/bin/time -v "$build/benchmarks/brantivo_soak" --frames "$frames" --mode "$mode" 2>&1 | tee "$build/soak.log" |
  grep -v -E '^\s+(Average|Major|Minor|Volun|Invol|Swaps|File sys|Socket|Signals|Page size|Exit status|Percent|System time|User time)'
