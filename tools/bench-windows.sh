#!/usr/bin/env bash
# The whole program's benchmark on Windows, under Wine: builds the 64-bit
# program, the stand-in encoder and the mingw floor program into
# build-win-bench/ and runs program_overhead there (its argument: rounds).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine

cmake -S . -B build-win-bench -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZORBANT_TESTS=OFF -DZORBANT_INTEROP=OFF -DZORBANT_BENCH=ON >/dev/null
cmake --build build-win-bench -j "$(jobs)" --target program_overhead zorbant >/dev/null
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$PWD/build-win-bench/wineprefix" WINEARCH=win64
mkdir -p "$WINEPREFIX"
# A Wine server of its own, started apart, so that it holds no output of ours.
wineserver -p </dev/null >/dev/null 2>&1 || true  # or the one running already
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot </dev/null >/dev/null 2>&1
cd build-win-bench
wine program_overhead.exe "${1:-200}" </dev/null
