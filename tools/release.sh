#!/usr/bin/env bash
# Builds the release from this checkout into dist/: the Windows zips
# (64-bit and 32-bit), the Debian package and SHA256SUMS.  Installs what it
# needs (Debian, as root).  Two runs from the same commit, in any folders,
# give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++ git python3 scdoc dpkg \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 g++-mingw-w64-i686-posix binutils-mingw-w64-i686

# Every time stamp is the last commit's; nothing depends on the machine's
# clock, time zone, language or umask.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022

version=$(project_version)
changelog_version=$(sed -n '1s/^zorbant (\([^)]*\)).*/\1/p' packaging/debian/changelog)
if [ "$changelog_version" != "$version" ]; then
  echo "packaging/debian/changelog starts with version $changelog_version, the project is $version" >&2
  exit 1
fi

work=build-release
rm -rf "$work" dist
mkdir -p dist

# build NAME [cmake options]: a Release build of the program alone.
build() {
  local name=$1
  shift
  cmake -S . -B "$work/$name" -DCMAKE_BUILD_TYPE=Release -DZORBANT_TESTS=OFF "$@" >/dev/null
  cmake --build "$work/$name" -j "$(jobs)" >/dev/null
}

windows_zip() {
  local arch=$1 toolchain=$2
  build "win-$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain"
  cmake --install "$work/win-$arch" --prefix "$work/stage/win-$arch" >/dev/null
  python3 tools/zip-folder.py "dist/zorbant-$version-windows-$arch.zip" "$work/stage/win-$arch"
}
windows_zip x64 mingw-w64-x86_64.cmake
windows_zip x86 mingw-w64-i686.cmake

build linux
deb=$work/stage/deb
DESTDIR="$PWD/$deb" cmake --install "$work/linux" --prefix /usr --strip >/dev/null
mkdir -p "$deb/DEBIAN"
(cd "$deb" && find usr -type f | sort | xargs md5sum) > "$deb/DEBIAN/md5sums"
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$(du -sk "$deb/usr" | cut -f1)/" \
  packaging/debian/control > "$deb/DEBIAN/control"
chmod 644 "$deb/DEBIAN/control" "$deb/DEBIAN/md5sums"
find "$deb" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$deb" "dist/zorbant_${version}_amd64.deb" >/dev/null

(cd dist && sha256sum zorbant-*.zip zorbant_*.deb > SHA256SUMS)
ls -l dist
