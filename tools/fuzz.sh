#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with ASan and UBSan) and runs each for
# a share of SECONDS (default 60 in all).  New inputs are kept in
# build-fuzz/corpus/, crashes in build-fuzz/artifacts/; the committed seeds in
# fuzz/corpus/ are only read.
#   bash tools/fuzz.sh            # about a minute
#   bash tools/fuzz.sh 3600       # an hour
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make clang libclang-rt-dev

seconds=${1:-60}
targets=(read_fuzzer roundtrip_fuzzer utf8_fuzzer)
each=$(( seconds / ${#targets[@]} ))
[ "$each" -ge 1 ] || each=1

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZORBANT_FUZZ=ON -DZORBANT_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(jobs)" --target "${targets[@]}"

seeds_of() { case "$1" in utf8_fuzzer) echo fuzz/corpus/utf8 ;; *) echo fuzz/corpus/tags ;; esac; }
dict_of() { case "$1" in utf8_fuzzer) ;; *) echo -dict=fuzz/apetag.dict ;; esac; }

mkdir -p build-fuzz/artifacts
status=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== $target: ${each}s"
  # Failures are reported, not retried: the artifact holds the input.
  # shellcheck disable=SC2046
  if ! build-fuzz/fuzz/$target "$corpus" "$(seeds_of "$target")" $(dict_of "$target") \
      -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix=build-fuzz/artifacts/"$target"- -print_final_stats=1 \
      2> build-fuzz/$target.log; then
    status=1
    tail -n 60 build-fuzz/$target.log
  fi
  grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb' \
    build-fuzz/$target.log || true
done
exit $status
