#!/usr/bin/env bash
# The benchmark against other taggers (not a test): installs what it needs
# (Debian, as root), builds it in build-peers/ and runs it: our tag tool,
# the program, a minimal C writer, TagLib, mutagen and kid3-cli, each run as
# a process of its own.  The argument is the number of measured rounds per
# case (31 unless given).  Scratch files, about 230 MiB, go to TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++ pkg-config libtag1-dev python3-mutagen kid3-cli musepack-tools

cmake -S . -B build-peers -DCMAKE_BUILD_TYPE=Release -DZORBANT_TESTS=OFF -DZORBANT_BENCH_PEERS=ON >/dev/null
cmake --build build-peers -j "$(jobs)" --target peer_bench >/dev/null
dpkg-query -W -f='${Package} ${Version}\n' libtag1-dev python3-mutagen kid3-cli musepack-tools
build-peers/bench/peers/peer_bench "$@"
