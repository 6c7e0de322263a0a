#!/usr/bin/env bash
# Starts the built player from build/show-root/ with the options given. On a
# machine with no display (no DISPLAY and no WAYLAND_DISPLAY) and no output of
# its own asked for, it renders the show to brantivo-show.mp4 in the folder
# where it was started instead, at 960x540, 30 fps and --scale 0.5 (options
# given are kept, so `./run --to 16` renders the first 16 beats).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BRANTIVO_BUILD_DIR:-$root/build}
player="$build_dir/brantivo"
started_in=$PWD

# Show files are named from where ./run was started; the player runs from the
# show root, so their names are made absolute.
args=()
path_follows=
for arg in "$@"; do
  if [ -n "$path_follows" ]; then
    [[ "$arg" = /* ]] || arg="$started_in/$arg"
    path_follows=
  else
    case "$arg" in
      --show | --export-show) path_follows=yes ;;
      --show=* | --export-show=*) [[ "${arg#*=}" = /* ]] || arg="${arg%%=*}=$started_in/${arg#*=}" ;;
    esac
  fi
  args+=("$arg")
done
set -- "${args[@]}"

render_instead=
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  render_instead=yes
  for arg in "$@"; do
    case "$arg" in
      --render* | --storyboard* | --headless | --help | -h | --version | --export-show*) render_instead= ;;
    esac
  done
fi
if [ -z "$render_instead" ]; then
  cd "$build_dir/show-root"
  exec "$player" "$@"
fi

# Defaults only where the options do not already say.
defaults=()
given() { local name=$1; shift; for arg in "$@"; do [[ "$arg" == "$name" || "$arg" == "$name="* ]] && return 0; done; return 1; }
given --mode "$@" || defaults+=(--mode 960x540)
given --fps "$@" || defaults+=(--fps 30)
given --scale "$@" || defaults+=(--scale 0.5)
video="$started_in/brantivo-show.mp4"
echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the show to $video instead." >&2
cd "$build_dir/show-root"
status=0
"$player" --render "$video" "${defaults[@]}" "$@" || status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 130 ]; then
  echo "Watch it with: ffplay '$video'   (or mpv, vlc, or any browser; copy it to a machine with a screen)" >&2
fi
exit "$status"
