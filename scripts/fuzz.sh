#!/usr/bin/env bash
# Builds every fuzz target (fuzz/<name>_fuzz.cpp) with clang-16, libFuzzer and the address and
# undefined-behaviour sanitizers in build/fuzz, then runs them all at once for a bounded time
# (seconds, default 60) from their seed corpora (fuzz/corpus/<name>/), with fuzz/<name>.dict as
# the dictionary where there is one. Fails on any finding;
# the input that found it is kept in build/fuzz/findings/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
dir=build/fuzz

export CCACHE_DIR=${CCACHE_DIR:-/var/cache/sonorix/ccache}
mkdir -p "$CCACHE_DIR"
export CCACHE_BASEDIR=$PWD
CC=clang-16 CXX=clang++-16 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSX_FUZZ=ON \
  -DSX_TESTS=OFF -DSX_BENCH=OFF >/dev/null
cmake --build "$dir" --target sx_fuzz --parallel "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
names=()
pids=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  names+=("$name")
  seeds=fuzz/corpus/${name%_fuzz}
  work=$dir/corpus/$name
  findings=$dir/findings/$name
  mkdir -p "$work" "$findings"
  # A reader of a language has the words of that language as a dictionary (fuzz/<name>.dict).
  dict=()
  [ -f "fuzz/${name%_fuzz}.dict" ] && dict=(-dict="fuzz/${name%_fuzz}.dict")
  # New inputs go to the working corpus; the seeds in the repository stay as they are.
  "$dir/fuzz/$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 "${dict[@]}" \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"$dir/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/${names[$i]}.log" | grep -o '[0-9]*$') runs in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz ${names[$i]}: FINDING (log $dir/${names[$i]}.log, input in $dir/findings/${names[$i]}/)"
    tail -n 40 "$dir/${names[$i]}.log"
  fi
done
exit $failed
