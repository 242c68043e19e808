#!/usr/bin/env bash
# The Windows build and its tests: cross-compiles with mingw-w64 into
# build-win/ and runs the tests under Wine.  Installs what it needs (Debian,
# as root).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

# locales: localedef and the definitions of the locales that tests run in.
need_packages cmake make googletest g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  wine64 wine locales

mkdir -p build-win/wineprefix
export WINEPREFIX="$PWD/build-win/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
# Wine takes the Windows locale from the Unix one; this one gives code page 1252.
export LC_ALL=C.UTF-8

# One Wine server for the whole run, with its background processes started
# here: a Wine program that had to start them would leave them holding the
# output pipes of ctest, which then waits for them to end.  Nothing of Wine
# may hold this script's own output either.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
stop_wine  # one left over from an interrupted run
trap stop_wine EXIT
wineserver -p </dev/null >/dev/null 2>&1
start=$SECONDS
wineboot </dev/null >/dev/null 2>&1
echo "Wine started in $((SECONDS - start)) s"

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DZORBANT_INTEROP=OFF >/dev/null
cmake --build build-win -j "$(jobs)"
# Under Wine, with many tests at once, a process now and then fails to start
# or dies before its first line (seen about once in four full runs, each
# time another test).  A test gets a second try for that; a real fault
# fails both.
ctest --test-dir build-win --output-on-failure -j "$(jobs)" --repeat until-pass:2
