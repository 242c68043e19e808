#!/usr/bin/env bash
# The Linux build as on a machine that lacks every optional tool CMake looks
# for, all hidden from it at once: scdoc (no man page then), GoogleTest's
# CMake package (its sources in /usr/src/googletest then), pkg-config and
# with it TagLib (no real-encoder tests then; the interop tests need both and
# are off).  Configures into a scratch folder, builds what those tools
# change (the documents, the program, GoogleTest and GoogleMock, one test
# program) and checks what comes out; the tests themselves run in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++ googletest gzip

fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
b=$scratch/build

# find_program takes a -D value without a type as it is, NOTFOUND included.
cmake -S . -B "$b" -DCMAKE_BUILD_TYPE=Release -DZORBANT_TESTS=ON -DZORBANT_INTEROP=OFF \
  -DZORBANT_SCDOC=ZORBANT_SCDOC-NOTFOUND -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; fail "configuring without the optional tools fails"; }
for said in "scdoc not found" "TagLib not found"; do
  grep -q "$said" "$scratch/configure.log" || fail "configuring does not say \"$said\""
done
cmake --build "$b" -j "$(jobs)" --target zorbant_docs zorbant gmock app_tests >"$scratch/build.log" 2>&1 ||
  { grep -iE "error|no such|nonexistent" "$scratch/build.log" | head -20; fail "building without the optional tools fails"; }

[ -f "$b/lib/libgtest.a" ] || fail "GoogleTest was not built from its sources"
if cmake --build "$b" --target help | grep -q ' real_encoder_tests$'; then
  fail "there are real-encoder tests without TagLib"
fi
zcat "$b/docs/changelog.gz" | cmp - packaging/debian/changelog || fail "docs/changelog.gz is not the changelog"
DESTDIR="$scratch/install" cmake --install "$b" --prefix /usr >/dev/null
installed=$(cd "$scratch/install" && find . -type f | sort | tr '\n' ' ')
expected="./usr/bin/zorbant ./usr/share/doc/zorbant/changelog.gz ./usr/share/doc/zorbant/copyright \
./usr/share/lintian/overrides/zorbant "
[ "$installed" = "$expected" ] || fail "without scdoc cmake --install puts $installed"
# A test program built against GoogleTest's sources runs.
"$b/tests/unit/app_tests" --gtest_brief=1 >"$scratch/tests.log" 2>&1 ||
  { tail -30 "$scratch/tests.log"; fail "the tests built against GoogleTest's sources fail"; }
echo "built and installed without scdoc, GoogleTest's package, pkg-config and TagLib: ok"
