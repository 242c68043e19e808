#!/usr/bin/env bash
# Every test: installs what they need (Debian, as root), builds, runs them:
# the Linux build here, then the Windows builds under Wine, then the release.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++ pkg-config googletest libgtest-dev libgmock-dev \
  libtag1-dev python3 python3-mutagen musepack-tools ffmpeg kid3-cli locales abcde flac

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZORBANT_TESTS=ON >/dev/null
cmake --build build -j "$(jobs)"
ctest --test-dir build --output-on-failure -j "$(jobs)"
bash tools/test-without-optional-tools.sh  # the build without scdoc, GoogleTest's package, pkg-config
bash tools/sanitize.sh      # the unit and end-to-end tests again, under ASan and UBSan
bash tools/fuzz.sh          # each fuzz target for a bounded time, about a minute in all
bash tools/test-windows.sh  # the Windows builds (64- and 32-bit), cross-compiled, their tests under Wine
bash tools/test-release.sh  # the release: same bytes twice, the zips, the Debian package installed and run
