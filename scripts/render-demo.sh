#!/usr/bin/env bash
# The main job on a fresh Debian machine: installs the packages, builds the release tree (the
# asset bundle included) and renders the piano's demo piece, or the MIDI file and options
# given, to a WAV file in the current folder.
#   bash scripts/render-demo.sh                      -> ./tessaly-demo.wav
#   bash scripts/render-demo.sh song.mid -p 1        -> ./song.wav with the second preset
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/sonorix/ccache}
mkdir -p "$CCACHE_DIR" 2>/dev/null || export CCACHE_DIR=$HOME/.cache/sonorix-ccache
export CCACHE_BASEDIR=$PWD
cmake -S . -B build/render -G Ninja -DCMAKE_BUILD_TYPE=Release -DSX_TESTS=OFF -DSX_BENCH=OFF >/dev/null
cmake --build build/render --parallel "$(nproc)" --target tessaly-render
renderer=$PWD/build/render/Apps/TessalyRender/tessaly-render

cd "$here"
exec "$renderer" "$@"
