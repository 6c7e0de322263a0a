#!/usr/bin/env bash
# Runs the player on a private Xvfb display, waits for its display-mode
# dialog, presses one key in it and prints the player's exit code.
# Usage: dialogUnderXvfb.sh PLAYER KEY SCREENSHOT
set -u
player=$1 key=$2 screenshot=$3

work=$(mktemp -d)
# Xvfb picks a free display number itself and reports it once it is ready.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
export NO_AT_BRIDGE=1

"$player" --windowed --audio none --frames 1 --screenshot "$screenshot" &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Choose!$' | head -1)
[ -n "$window" ] || { echo "no dialog appeared" >&2; exit 1; }
# No window manager runs here, so the dialog gets the focus by hand.
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key "$key"
wait "$pid"
code=$?
pid=
echo "$code"
