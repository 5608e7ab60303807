#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-16 and runs each for a bounded time on a copy of
# its seed corpus. A crash leaves its input in build/fuzz/; add it to fuzz/regressions/<name>/
# once fixed, where a test replays it in every build.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${SX_FUZZ_SECONDS:-60}
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/sonorix/ccache}
export CCACHE_BASEDIR=$PWD
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DSX_FUZZ=ON -DSX_TESTS=OFF -DSX_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
cmake --build build/fuzz --parallel "${SX_FUZZ_JOBS:-4}" --target patch_fuzz

run() { # target, name of its corpus, regressions and dictionary
  local target=$1 name=$2 work status=0
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/"
  echo "== fuzz $target for ${seconds}s"
  "build/fuzz/fuzz/$target" "$work" -dict="fuzz/$name.dict" -max_total_time="$seconds" -timeout=5 \
    -rss_limit_mb=2048 -artifact_prefix=build/fuzz/ -print_final_stats=1 > build/fuzz/$target.log 2>&1 || status=$?
  tail -n 12 "build/fuzz/$target.log"
  rm -rf "$work"
  return "$status"
}
run patch_fuzz patch
