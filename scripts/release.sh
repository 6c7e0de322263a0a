#!/usr/bin/env bash
# Makes the release artifacts of the commit checked out, into
# build-release/release/ (or $BRANTIVO_RELEASE_BUILD_DIR/release/):
#   brantivo_<version>_amd64.deb          the Debian package (cpack)
#   brantivo-<version>-windows-x86.zip    the 32-bit Windows player
#   brantivo-<version>-windows-x64.zip    the 64-bit Windows player
#   brantivo-<version>.tar.gz             the source (git archive, with VERSION)
#   SHA256SUMS
# The version is the project's version in CMakeLists.txt with `git describe`
# (cmake/writeVersion.cmake); the player's --version prints the same.
#   scripts/release.sh [--allow-dirty]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRANTIVO_RELEASE_BUILD_DIR:-$root/build-release}

if [ "${1:-}" != "--allow-dirty" ] && [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release: the tree has changes that are not committed; commit them, or pass --allow-dirty" >&2
  exit 1
fi

# Everything is made from this commit, even if the branch moves meanwhile.
commit=$(git -C "$root" rev-parse HEAD)

# Packages, configuration (no tests) and the Linux build, then both Windows players.
BRANTIVO_BUILD_DIR=$build BRANTIVO_CMAKE_ARGS=-DBUILD_TESTING=OFF "$root/scripts/setup.sh"
cmake --build "$build" --target windows -j"$(nproc)"

version=$(head -n1 "$build/version.txt")
describe=$(sed -n 2p "$build/version.txt")
out="$build/release"
rm -rf "$out"
mkdir -p "$out"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/cpack" >"$out/cpack.log"
mv "$out/cpack/brantivo_${version}_amd64.deb" "$out/"
rm -rf "$out/cpack"
for arch in x86 x64; do
  cp "$build/windows-$arch/Brantivo-windows-$arch.zip" "$out/brantivo-$version-windows-$arch.zip"
done
# The tarball has no .git: its VERSION file (version, describe, date) stands in.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$build/version.txt" "$tmp/VERSION"
git -C "$root" archive --format=tar.gz --prefix="brantivo-$version/" --add-file="$tmp/VERSION" \
  -o "$out/brantivo-$version.tar.gz" "$commit"
rm "$out/cpack.log"

# What was made says the same version everywhere, and it is this commit's.
[ "$(git -C "$root" rev-parse HEAD)" = "$commit" ] ||
  { echo "release: the checkout moved while the release was built" >&2; exit 1; }
[ "$("$build/brantivo" --version)" = "brantivo $version" ] || { echo "release: --version differs" >&2; exit 1; }
[ "$(dpkg-deb -f "$out/brantivo_${version}_amd64.deb" Version)" = "$version" ] ||
  { echo "release: the package's version differs" >&2; exit 1; }

(cd "$out" && sha256sum -- *.deb *.zip *.tar.gz >SHA256SUMS)
echo "release $version ($describe) in $out:"
(cd "$out" && ls -l && cat SHA256SUMS)
