#!/usr/bin/env bash
# Builds every fuzz target (fuzz/<name>_fuzz.cpp) with clang-16, libFuzzer and the address and
# undefined-behaviour sanitizers in build/fuzz, then runs them all at once from their seed
# corpora (fuzz/corpus/<name>/), with fuzz/<name>.dict as the dictionary where there is one.
#
#   scripts/fuzz.sh [seconds]   explores for a time (60 s by default), keeping what it finds new
#                               in build/fuzz/corpus/<name>/ for the next exploration
#   scripts/fuzz.sh --step      the tests' step: each target runs over its seeds, then the number
#                               of inputs fuzz/step-runs gives it from a fixed random seed
#                               (SX_FUZZ_SEED, 1 by default) and a fresh working corpus, so that
#                               one tree gives one answer every time
#
# Fails on any finding; the input that found it is kept in build/fuzz/findings/<name>/. Once
# mended, a finding goes into the seeds.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
step=false
case "${1:-}" in
  --step) step=true ;;
  "") ;;
  *) seconds=$1 ;;
esac
seed=${SX_FUZZ_SEED:-1}
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
dir=build/fuzz

export CCACHE_DIR=${CCACHE_DIR:-/var/cache/sonorix/ccache}
mkdir -p "$CCACHE_DIR"
export CCACHE_BASEDIR=$PWD
# Debug objects too are shared between clones in other folders (their debug paths then name
# the folder that built them first).
export CCACHE_NOHASHDIR=1
CC=clang-16 CXX=clang++-16 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSX_FUZZ=ON \
  -DSX_TESTS=OFF -DSX_BENCH=OFF >/dev/null
cmake --build "$dir" --target sx_fuzz --parallel "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The step lays out memory alike on every run (no address randomisation): a target's coverage,
# and so what the fuzzer tries next, then depends on its inputs alone.
fixedAddresses=()
if $step && setarch "$(uname -m)" -R true 2>/dev/null; then
  fixedAddresses=(setarch "$(uname -m)" -R)
fi
names=()
pids=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  names+=("$name")
  seeds=fuzz/corpus/${name%_fuzz}
  work=$dir/corpus/$name
  findings=$dir/findings/$name
  limit=(-max_total_time="$seconds")
  if $step; then
    runs=$(awk -v name="${name%_fuzz}" '$1 == name { print $2 }' fuzz/step-runs)
    [ -n "$runs" ] || { echo "fuzz/step-runs gives no runs for ${name%_fuzz}"; exit 1; }
    # What the step runs depends on the tree alone: no inputs of earlier runs, and no rereading
    # of its corpus on a clock.
    work=$dir/step-corpus/$name
    rm -rf "$work"
    limit=(-runs="$runs" -seed="$seed" -reload=0)
  fi
  mkdir -p "$work" "$findings"
  # A reader of a language has the words of that language as a dictionary (fuzz/<name>.dict).
  dict=()
  [ -f "fuzz/${name%_fuzz}.dict" ] && dict=(-dict="fuzz/${name%_fuzz}.dict")
  # New inputs go to the working corpus; the seeds in the repository stay as they are.
  "${fixedAddresses[@]}" "$dir/fuzz/$name" "${limit[@]}" -timeout=20 -rss_limit_mb=2048 -max_len=65536 "${dict[@]}" \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"$dir/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  if wait "${pids[$i]}"; then
    how="in ${seconds} s"
    $step && how="from seed $seed"
    echo "fuzz ${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/${names[$i]}.log" | grep -o '[0-9]*$') runs $how, no finding"
  else
    failed=1
    echo "fuzz ${names[$i]}: FINDING (log $dir/${names[$i]}.log, input in $dir/findings/${names[$i]}/)"
    tail -n 40 "$dir/${names[$i]}.log"
  fi
done
exit $failed
