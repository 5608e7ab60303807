#!/usr/bin/env bash
# Builds the project three times (release, address + undefined-behaviour sanitizers, and
# release with clang), runs every test of the GCC builds through CTest, and runs each test
# program of all three builds once as a whole, in a random order; then runs every fuzz target
# over its seeds and a fixed number of inputs from a fixed random seed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export CCACHE_DIR=${CCACHE_DIR:-/var/cache/sonorix/ccache}
mkdir -p "$CCACHE_DIR"
export CCACHE_BASEDIR=$PWD
# Debug objects too are shared between clones in other folders (their debug paths then name
# the folder that built them first).
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
jobs=$(nproc)

configure() { # folder, extra cmake arguments
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}
# The builds run side by side; the load limit keeps them to the machine's cores together.
build() { # folder
  cmake --build "$1" --parallel "$jobs" -- -l "$jobs"
}

configure build/asan -DCMAKE_BUILD_TYPE=Debug -DSX_SANITIZE=ON -DSX_BENCH=OFF
# The release builds, GCC's and clang's, fail on any warning: the build stays clean.
configure build/release -DCMAKE_BUILD_TYPE=Release -DSX_WERROR=ON

# --- clang build: release, tests only (the GCC builds already run the sanitizers and benchmarks).
configure build/clang -DCMAKE_BUILD_TYPE=Release -DSX_BENCH=OFF -DSX_WERROR=ON \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16
# --- end of the clang build

pids=()
build build/asan > build/asan.log 2>&1 & pids+=($!)
build build/release > build/release.log 2>&1 & pids+=($!)
build build/clang > build/clang.log 2>&1 & pids+=($!)
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
  fi
done
for dir in build/asan build/release build/clang; do
  echo "== build $dir"
  tail -n 1 "$dir.log"
  if grep -q -E '^FAILED|error:' "$dir.log"; then
    cat "$dir.log"
  fi
done
[ "$failed" -eq 0 ] || { echo "== a build failed"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== tests with sanitizers"
ctest --test-dir build/asan --output-on-failure --parallel "$jobs" --timeout 300
echo "== tests"
ctest --test-dir build/release --output-on-failure --parallel "$jobs" --timeout 300

# --- whole test programs: every test of a program in one process, in a random order, so that
# faults that depend on order or on memory an earlier test left show. The seed is fixed (set
# SX_TEST_SEED to try another) and printed, so a failing order can be replayed.
seed=${SX_TEST_SEED:-1919}
whole() { # build folder, test program; runs as CTest does: from the build folder
  local dir=$1 program=$2 root=$PWD log
  log=$(mktemp)
  if (cd "$dir" && SX_SOURCE_DIR=$root TESSALY_RENDER=$PWD/Apps/TessalyRender/tessaly-render \
        timeout 900 "tests/$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) \
        > "$log" 2>&1; then
    echo "passed: $dir/tests/$program (seed $seed)"
  else
    echo "FAILED: $dir/tests/$program (seed $seed)"
    cat "$log"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
export -f whole
export seed
echo "== whole test programs, random order, seed $seed"
for dir in build/asan build/release build/clang; do
  for program in "$dir"/tests/*_tests; do
    [ -x "$program" ] && echo "$dir $(basename "$program")"
  done
done | xargs -P "$jobs" -L 1 bash -c 'whole "$0" "$1"'
# --- end of the whole test programs

# --- fuzzing: every reader of outside input (fuzz/*_fuzz.cpp), all at once, over its seeds and
# then the inputs fuzz/step-runs gives it from a fixed random seed (about a minute); a finding
# fails the run. Exploring for a time is scripts/fuzz.sh [seconds], by hand.
echo "== fuzz"
bash scripts/fuzz.sh --step
# --- end of fuzzing
