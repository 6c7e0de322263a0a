#!/usr/bin/env bash
# Installs the Debian packages the project needs (only the missing ones), then
# configures and builds into build/ (or $BRANTIVO_BUILD_DIR; with
# BRANTIVO_SANITIZE=ON a sanitizer build). Run by ./run and ./test.
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3
  libsdl2-dev libegl-dev libgl-dev libgl1-mesa-dri libglu1-mesa-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  libstb-dev libgtk-3-dev libvorbis-dev libcli11-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev
  clang-format-14  # ./test holds every file to .clang-format with this version
  pulseaudio pulseaudio-utils xvfb xdotool
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 fonts-wine libc6-i386
  ffmpeg  # tests only: ffprobe
  graphviz  # tests only: dot draws the exported graphs
  dpkg-dev lintian desktop-file-utils groff-base man-db bash-completion  # the package and its tests
  parallel slurm-wlm slurmctld slurmd slurm-client munge  # the render farm's engines and their tests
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

# The 32-bit Windows player runs under wine only where this machine runs
# 32-bit x86 code; some virtual machines answer "Exec format error".
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  wine32_packages=(wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libpulse0:i386)
  wine32_missing=()
  for p in "${wine32_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || wine32_missing+=("$p")
  done
  if ((${#wine32_missing[@]})); then
    echo "setup: installing ${wine32_missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" dpkg --add-architecture i386
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${wine32_missing[@]}"
  fi
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BRANTIVO_BUILD_DIR:-$root/build}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRANTIVO_SANITIZE="${BRANTIVO_SANITIZE:-OFF}" ${BRANTIVO_CMAKE_ARGS:-}
fi
cmake --build "$build_dir" -j"$(nproc)"
