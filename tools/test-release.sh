#!/usr/bin/env bash
# Tests the release (Debian, as root): builds it into dist/ with
# tools/release.sh, builds it again from the same commit in another folder
# and compares the bytes; checks what the zips and the package hold, that
# the zips' zorbant.exe are the ones the Windows tests ran
# (tools/test-windows.sh, before this), and that the package installs,
# runs the real-encoder tests as /usr/bin/zorbant, shows its man page and
# leaves nothing behind when purged.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++ pkg-config googletest libgtest-dev libgmock-dev libtag1-dev \
  musepack-tools ffmpeg lintian man-db python3 python3-pefile unzip git

fail() { echo "FAIL: $*" >&2; exit 1; }
version=$(project_version)
x64_zip=zorbant-$version-windows-x64.zip
x86_zip=zorbant-$version-windows-x86.zip
deb=zorbant_${version}_amd64.deb
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== release, twice from the same commit"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "note: uncommitted changes; the second release is made from the last commit"
start=$SECONDS
bash tools/release.sh >/dev/null
echo "release made in $((SECONDS - start)) s"
git clone -q -n --shared . "$scratch/again"
git -C "$scratch/again" checkout -q "$(git rev-parse HEAD)"
bash "$scratch/again/tools/release.sh" >/dev/null
[ "$(ls dist)" = "$(ls "$scratch/again/dist")" ] || fail "the two releases made other files"
for f in dist/*; do
  cmp "$f" "$scratch/again/$f" || fail "$f differs between two releases of the same commit"
done
[ "$(ls dist | tr '\n' ' ')" = "SHA256SUMS $x64_zip $x86_zip $deb " ] || fail "dist/ holds $(ls dist)"
[ "$(cut -d' ' -f3 dist/SHA256SUMS | sort | tr '\n' ' ')" = "$x64_zip $x86_zip $deb " ] ||
  fail "SHA256SUMS lists $(cut -d' ' -f3 dist/SHA256SUMS)"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"

echo "== the zips"
# check_zip ZIP PE-FORMAT TESTED-EXE
check_zip() {
  local zip=$1 format=$2 tested=$3 dir=$scratch/${1%.zip}
  [ "$(unzip -Z1 "dist/$zip" | tr '\n' ' ')" = "LICENSE.txt README.txt zorbant.exe " ] ||
    fail "$zip holds $(unzip -Z1 "dist/$zip" | tr '\n' ' ')"
  unzip -q "dist/$zip" -d "$dir"
  # As Info-ZIP's unzip unpacks them on Linux.
  modes=$(cd "$dir" && stat -c '%n %a' LICENSE.txt README.txt zorbant.exe | tr '\n' ' ')
  [ "$modes" = "LICENSE.txt 644 README.txt 644 zorbant.exe 755 " ] || fail "$zip unpacks as $modes"
  [ -f "$tested" ] || fail "$tested is missing: run tools/test-windows.sh first"
  cmp "$dir/zorbant.exe" "$tested" || fail "$zip holds another zorbant.exe than the tested $tested"
  objdump -f "$dir/zorbant.exe" | grep -q "file format $format" || fail "$zip: zorbant.exe is no $format"
  cmake -DOBJDUMP=objdump -DPROGRAM="$dir/zorbant.exe" -P tests/e2e/SelfContained.cmake >/dev/null
  # Debian's python3, which has Debian's pefile.
  /usr/bin/python3 - "$dir" "$version" "dist/$zip" <<'PY' || fail "$zip: see above"
import os, sys, zipfile, pefile
folder, version, archive = sys.argv[1], sys.argv[2], sys.argv[3]
for entry in zipfile.ZipFile(archive).infolist():
    # Windows' side: DOS attributes of a plain file (not read-only, hidden, a folder).
    assert entry.external_attr & 0xFFFF == 0, "%s: attributes %#x" % (entry.filename, entry.external_attr)
def text(name):
    with open(os.path.join(folder, name), "rb") as f:
        data = f.read()
    assert data.count(b"\n") == data.count(b"\r\n") > 10, name + " has line ends other than CR LF"
    return data.decode("utf-8")
assert text("README.txt").startswith("ZORBANT %s - Musepack encoding with APE tags\r\n" % version)
assert "mppenc.exe" in text("README.txt")
assert text("LICENSE.txt").startswith("MIT License\r\n")
pe = pefile.PE(os.path.join(folder, "zorbant.exe"))
assert pe.FILE_HEADER.TimeDateStamp == 0, "a link time in the PE header"
major, minor = (int(n) for n in version.split("."))
fixed = pe.VS_FIXEDFILEINFO[0]
assert (fixed.FileVersionMS, fixed.FileVersionLS) == (major << 16 | minor, 0), "fixed file version"
assert (fixed.ProductVersionMS, fixed.ProductVersionLS) == (major << 16 | minor, 0), "fixed product version"
strings = {}
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
expected = {
    "FileDescription": "ZORBANT - Musepack encoding with APE tags", "ProductName": "ZORBANT",
    "FileVersion": version, "ProductVersion": version, "OriginalFilename": "zorbant.exe",
    "LegalCopyright": "Copyright (c) 2026 The ZORBANT developers",
}
for key, value in expected.items():
    assert strings.get(key) == value, "%s is %r" % (key, strings.get(key))
PY
  echo "$zip: ok"
}
check_zip "$x64_zip" pei-x86-64 build-win/zorbant.exe
check_zip "$x86_zip" pei-i386 build-win32/zorbant.exe

echo "== the Debian package"
lintian --fail-on error,warning "dist/$deb" || fail "lintian finds errors or warnings in $deb"
[ "$(dpkg-deb -f "dist/$deb" Version)" = "$version" ] || fail "$deb has version $(dpkg-deb -f "dist/$deb" Version)"
[ "$(dpkg-deb -f "dist/$deb" Recommends)" = "musepack-tools" ] || fail "$deb does not recommend musepack-tools"
files="/usr/bin/zorbant /usr/share/doc/zorbant/changelog.gz /usr/share/doc/zorbant/copyright \
/usr/share/lintian/overrides/zorbant /usr/share/man/man1/zorbant.1.gz"
packed=$(dpkg-deb --fsys-tarfile "dist/$deb" | tar -t | grep -v '/$' | sed 's/^\.//' | sort | tr '\n' ' ')
[ "$packed" = "$(echo $files) " ] || fail "$deb holds $packed"
# cmake --install puts the same files under any prefix.
DESTDIR="$scratch/install" cmake --install build-release/linux --prefix /opt/zorbant >/dev/null
installed=$(cd "$scratch/install/opt/zorbant" && find . -type f | sed 's/^\./\/usr/' | sort | tr '\n' ' ')
[ "$installed" = "$packed" ] || fail "cmake --install puts $installed"

# apt waits while another install holds the lock; some systems leave man
# pages out of every package unless told.
apt_quiet() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600 \
    -o DPkg::Options::=--path-include=/usr/share/man/man1/zorbant.1.gz "$@" >/dev/null
}
if dpkg-query -W zorbant >/dev/null 2>&1; then apt_quiet purge zorbant; fi
apt_quiet install "./dist/$deb"
listed=$(dpkg -L zorbant)
for f in $files; do [ -f "$f" ] || fail "$f is not installed"; done

/usr/bin/zorbant </dev/null >"$scratch/usage.out" 2>&1 || true
grep -q "ZORBANT v$version    Musepack encoding with APE tags" "$scratch/usage.out" ||
  fail "/usr/bin/zorbant shows no banner of version $version: $(cat "$scratch/usage.out")"
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZORBANT_TESTS=ON >/dev/null
cmake --build build --target real_encoder_tests -j "$(jobs)" >/dev/null
ZORBANT_PROGRAM=/usr/bin/zorbant build/tests/e2e/real_encoder_tests >"$scratch/real.out" 2>&1 ||
  { cat "$scratch/real.out"; fail "the real-encoder tests fail with /usr/bin/zorbant"; }
grep -q "SKIPPED" "$scratch/real.out" && { cat "$scratch/real.out"; fail "real-encoder tests were skipped"; }
grep "PASSED" "$scratch/real.out"

MANWIDTH=80 man --warnings zorbant >"$scratch/man.out" 2>"$scratch/man.err" || fail "man zorbant fails"
grep -q "zorbant - run the Musepack encoder" "$scratch/man.out" || fail "man zorbant shows $(head "$scratch/man.out")"
[ ! -s "$scratch/man.err" ] || fail "man zorbant warns: $(cat "$scratch/man.err")"
echo "man zorbant: $(wc -l <"$scratch/man.out") lines"

apt_quiet purge zorbant
! dpkg-query -W zorbant >/dev/null 2>&1 || fail "zorbant is still known to dpkg after the purge"
for path in $listed; do
  [ "$path" = /. ] && continue
  # Folders that other packages own stay.
  if [ -e "$path" ] && ! dpkg -S "$path" >/dev/null 2>&1; then fail "$path is left after the purge"; fi
done
echo "installed, ran, purged: nothing left"
