#!/usr/bin/env bash
# Builds the project twice (release, and address + undefined-behaviour sanitizers) and runs
# every test of both through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export CCACHE_DIR=${CCACHE_DIR:-/var/cache/sonorix/ccache}
mkdir -p "$CCACHE_DIR"
export CCACHE_BASEDIR=$PWD
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
jobs=$(nproc)

build() { # folder, extra cmake arguments
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
}

build build/asan -DCMAKE_BUILD_TYPE=Debug -DSX_SANITIZE=ON -DSX_BENCH=OFF
build build/release -DCMAKE_BUILD_TYPE=Release

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== tests with sanitizers"
ctest --test-dir build/asan --output-on-failure --parallel "$jobs" --timeout 300
echo "== tests"
ctest --test-dir build/release --output-on-failure --parallel "$jobs" --timeout 300

# Fuzzing: every reader of outside input (fuzz/*_fuzz.cpp) for a bounded time, all at once.
echo "== fuzz"
bash scripts/fuzz.sh "${SX_FUZZ_SECONDS:-60}"
