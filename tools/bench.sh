#!/usr/bin/env bash
# The benchmarks (not tests): builds them in build-bench/ and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZORBANT_TESTS=OFF -DZORBANT_BENCH=ON >/dev/null
cmake --build build-bench -j "$(jobs)" --target program_overhead >/dev/null
build-bench/bench/frontend/program_overhead "$@"
