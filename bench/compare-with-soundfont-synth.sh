#!/usr/bin/env bash
# Whole-process CPU time of tessaly-render against FluidSynth with FluidR3_GM rendering the same
# MIDI files (the piano's demo piece, a dense passage and a pedalled piece of three minutes) at
# the same rate. Run by hand on a quiet machine, from the source folder after a release build;
# not part of CI. The figure to quote is the worst ratio, printed last.
#
#   bench/compare-with-soundfont-synth.sh [BUILD_DIR] [DENSE_SECONDS]
#
# FluidSynth is only the measuring peer: it is installed here when missing, never by the build.
set -euo pipefail

build=${1:-build/release}
dense_seconds=${2:-60}
rate=44100
render="$build/Apps/TessalyRender/tessaly-render"
write_midi="$build/bench/tessaly-bench-midi"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2

for program in "$render" "$write_midi"; do
    if [[ ! -x $program ]]; then
        echo "missing $program: build the release tree first" >&2
        exit 1
    fi
done
if ! command -v fluidsynth >/dev/null || [[ ! -f $soundfont ]]; then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y fluidsynth fluid-soundfont-gm
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$write_midi" "$work" "$dense_seconds"

# User plus system seconds of one run, its own output discarded.
cpu_seconds() {
    local TIMEFORMAT='%3U %3S'
    local times
    times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    awk '{ printf "%.3f", $1 + $2 }' <<<"$times"
}

printf '%-10s %14s %14s %8s\n' file tessaly-render fluidsynth ratio
worst=0
for name in demo dense pedalled; do
    midi="$work/$name.mid"
    ours=$(cpu_seconds "$render" -r "$rate" -o "$work/$name-tessaly.wav" "$midi")
    peer=$(cpu_seconds fluidsynth -ni -q -r "$rate" -F "$work/$name-fluidsynth.wav" "$soundfont" "$midi")
    ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf '%-10s %13ss %13ss %8s\n' "$name" "$ours" "$peer" "$ratio"
    worst=$(awk -v a="$ratio" -v b="$worst" 'BEGIN { print (a > b ? a : b) }')
done
echo "ratio: tessaly-render's CPU time over FluidSynth's (at most 0.33 is the goal)"
echo "worst ratio: $worst"
