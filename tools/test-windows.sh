#!/usr/bin/env bash
# The Windows builds and their tests: cross-compiles with mingw-w64 into
# build-win/ (64-bit) and build-win32/ (32-bit) and runs each one's tests
# under Wine, the 32-bit one in a 32-bit Windows prefix.  Installs what it
# needs (Debian, as root).  One of them alone: test-windows.sh x64 (or x86).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

arches=("$@")
[ $# -eq 0 ] && arches=(x64 x86)

# 32-bit Wine comes from Debian's i386 architecture.
if [[ " ${arches[*]} " == *" x86 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  [ "$(id -u)" -eq 0 ] || { echo "32-bit Wine needs the i386 architecture: run as root" >&2; exit 1; }
  dpkg --add-architecture i386
  apt-get update -qq
fi
# locales: localedef and the definitions of the locales that tests run in.
need_packages cmake make googletest g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine64 wine wine32:i386 locales

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
# Wine takes the Windows locale from the Unix one; this one gives code page 1252.
export LC_ALL=C.UTF-8

# One Wine server for each build's run, with its background processes
# started here: a Wine program that had to start them would leave them
# holding the output pipes of ctest, which then waits for them to end.
# Nothing of Wine may hold this script's own output either.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# test_build DIR TOOLCHAIN WINEARCH
test_build() {
  local dir=$1 toolchain=$2
  mkdir -p "$dir/wineprefix"
  export WINEPREFIX="$PWD/$dir/wineprefix" WINEARCH=$3
  stop_wine  # one left over from an interrupted run
  wineserver -p </dev/null >/dev/null 2>&1
  local start=$SECONDS
  wineboot </dev/null >/dev/null 2>&1
  echo "Wine ($WINEARCH) started in $((SECONDS - start)) s"

  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DZORBANT_INTEROP=OFF >/dev/null
  cmake --build "$dir" -j "$(jobs)"
  # Under Wine, with many tests at once, a process now and then fails to start
  # or dies before its first line (seen about once in four full runs, each
  # time another test).  A test gets a second try for that; a real fault
  # fails both.
  ctest --test-dir "$dir" --output-on-failure -j "$(jobs)" --repeat until-pass:2
  stop_wine
}

for arch in "${arches[@]}"; do
  case $arch in
    x64) test_build build-win mingw-w64-x86_64.cmake win64 ;;
    x86) test_build build-win32 mingw-w64-i686.cmake win32 ;;
    *) echo "unknown Windows build $arch (x64 or x86)" >&2; exit 2 ;;
  esac
done
