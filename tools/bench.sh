#!/usr/bin/env bash
# The benchmarks (not tests): installs what they need (Debian, as root),
# builds them in build-bench/ and runs them: the tag library, then the whole
# program against the encoder alone and against the C floor as its work
# grows.  Arguments go to Google Benchmark (e.g. --benchmark_filter=Read).
# Scratch files, up to a 1 GiB sparse one and three of 500 MiB, go to TMPDIR:
# put it on the file system to measure.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++ libbenchmark-dev

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZORBANT_TESTS=OFF -DZORBANT_BENCH=ON >/dev/null
cmake --build build-bench -j "$(jobs)" --target bench_tag bench_peak_memory program_overhead cover_runs program_scaling >/dev/null
build-bench/bench/bench_tag "$@"
build-bench/bench/bench_peak_memory
build-bench/bench/frontend/program_overhead
build-bench/bench/frontend/cover_runs
build-bench/bench/frontend/program_scaling
