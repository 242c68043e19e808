#!/usr/bin/env bash
# The unit and end-to-end tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/).  Any report fails the test.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++ googletest libgtest-dev libgmock-dev

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORBANT_SANITIZE=ON \
  -DZORBANT_INTEROP=OFF -DZORBANT_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(jobs)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The kill test proves nothing more under the sanitizers, only slower.
ctest --test-dir build-asan --output-on-failure -j "$(jobs)" -E '^CrashSafety\.'
