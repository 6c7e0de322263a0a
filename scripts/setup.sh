#!/usr/bin/env bash
# Installs the Debian packages the project needs (only the missing ones), then
# configures and builds into build/. Sourced by ./run and ./test.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libegl-dev libgl-dev libgl1-mesa-dri libglu1-mesa-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  libstb-dev libgtk-3-dev libvorbis-dev libcli11-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev
  pulseaudio pulseaudio-utils xvfb xdotool
  ffmpeg  # tests only: ffprobe
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BRANTIVO_BUILD_DIR:-$root/build}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" -j"$(nproc)"
