#!/usr/bin/env bash
# Makes the desktop icons (packaging/icons/brantivo-<size>.png) from a frame of
# the show's title: "QVN" over the building at beat 10, drawn headless at
# 960x405 (the letterbox band alone), cropped square around the title and
# scaled down. Run by hand after a change to the title, then look at the
# icons before committing them.
#   scripts/makeIcons.sh [FRAME.png]   (a 960x405 frame at beat 10; drawn when not given)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRANTIVO_BUILD_DIR:-$root/build}
frame=${1:-}
if [ -z "$frame" ]; then
  frame=$(mktemp --suffix=.png)
  trap 'rm -f "$frame"' EXIT
  (cd "$build/show-root" && "$build/brantivo" --headless --mode 960x405 --start 10 --frames 2 --screenshot "$frame")
fi
mkdir -p "$root/packaging/icons"
for size in 16 32 48 64 128 256; do
  ffmpeg -v error -y -i "$frame" -vf "crop=380:380:232:12,scale=$size:$size:flags=lanczos" \
    -frames:v 1 "$root/packaging/icons/brantivo-$size.png"
done
ls -l "$root/packaging/icons"
