#!/usr/bin/env bash
# The Windows program as a user who may not write a folder: Wine as root may
# write anywhere, so the tests run as "nobody", in a Wine prefix of nobody's
# own, with a folder (and a rip and a log in it) that root owns.  The
# program's file trace from Wine (WINEDEBUG=trace+file) goes into a file that
# the tests read to count its tries.  Called by ctest:
#   without-write-rights.sh BUILD_DIR WINEARCH
# Exits with 77 (skipped) where it cannot run as nobody.
set -euo pipefail
build=$1 arch=$2

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "needs root, setpriv and the user nobody: skipped"
  exit 77
fi

# Everything nobody reads lies here: the build folder may be closed to it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zorbant-no-write-XXXXXX")
chmod 755 "$scratch"
as_nobody() {
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$scratch/home" WINEPREFIX="$scratch/home/prefix" WINEARCH="$arch" \
    WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 "$@"
}
finish() {
  as_nobody env WINEDEBUG=-all wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap finish EXIT

mkdir -p "$scratch/build/tests/e2e" "$scratch/home/prefix" "$scratch/no-write"
cp "$build/zorbant.exe" "$scratch/build/"
cp "$build/tests/e2e/without_write_rights_tests.exe" "$build/tests/e2e/stand_in_encoder.exe" "$scratch/build/tests/e2e/"
chmod -R a+rX "$scratch/build"
chown -R nobody "$scratch/home"
printf 'old rip' >"$scratch/no-write/out.mpc"
printf 'earlier log\r\n' >"$scratch/no-write/log.txt"
chmod 644 "$scratch/no-write/out.mpc" "$scratch/no-write/log.txt"
chmod 755 "$scratch/no-write"
: >"$scratch/trace"
chmod 644 "$scratch/trace"

windows_name() { printf 'Z:%s' "${1//\//\\}"; }

as_nobody env WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1
as_nobody env WINEDEBUG=-all wineboot </dev/null >/dev/null 2>&1
cd "$scratch/build/tests/e2e"
# The tests turn the trace on for the program alone: they read the file.
as_nobody env WINEDEBUG=-all ZORBANT_NO_WRITE_FOLDER="$(windows_name "$scratch/no-write")" \
  ZORBANT_FILE_TRACE="$(windows_name "$scratch/trace")" \
  wine "$scratch/build/tests/e2e/without_write_rights_tests.exe" </dev/null 2>>"$scratch/trace"
