#!/usr/bin/env bash
# Whole-process CPU time of DSP modules against the Csound opcodes of the same design and
# parameters, each over the same noise at 44.1 kHz. For every module and every round the
# four processes alternate: our empty run, our module, Csound's empty run, Csound's opcode.
# Each side's median empty run is subtracted from its median module run; what is left, over
# the frames, is the module's nanoseconds a sample. Run by hand on a quiet machine, from the
# source folder after a release build; not part of CI.
#
#   bench/compare-with-csound.sh [BUILD_DIR] [ROUNDS] [SECONDS] [MODULE ...]
#
# Csound is only the measuring peer: it is installed here when missing, never by the build.
set -euo pipefail

build=${1:-build/release}
rounds=${2:-7}
seconds=${3:-60}
shift $(($# < 3 ? $# : 3))
rate=44100
run="$build/bench/sx-dsp-module-run"

if [[ ! -x $run ]]; then
    echo "missing $run: build the release tree first (target sx-dsp-module-run)" >&2
    exit 1
fi
if ! command -v csound >/dev/null; then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y csound
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
noise="$work/noise.wav"
"$run" write-noise "$noise" "$seconds"

# Module, then the Csound line reading `ain` and writing `aout` with the same parameters.
# Tables: 1 sine and 3 cosine (8192 points), 2 a rise along half a cosine (1024), 4 the
# first 2^18 samples of the noise, 5 its first 4096 (the convolution's response).
pairs=$(
    cat <<'EOF'
revsc|aL, aR reverbsc ain, ain, 0.97, 10000 : aout = aL + aR
comb|aout comb ain, 3.5, 0.1
allpass|aout alpass ain, 3.5, 0.1
tone|aout tone ain, 1000
atone|aout atone ain, 1000
dcblock|aout dcblock ain, 0.99
butlp|aout butterlp ain, 1000
buthp|aout butterhp ain, 1000
butbp|aout butterbp ain, 1000, 100
butbr|aout butterbr ain, 1000, 100
reson|aout reson ain, 1000, 100
moogladder|aout moogladder ain, 1000, 0.4
lpf18|aout lpf18 ain, 1000, 0.5, 0.5
tbvcf|aout tbvcf ain, 1000, 0.5, 2, 0.5
mode|aout mode ain, 500, 50
streson|aout streson ain, 440, 0.9
pareq|aout pareq ain, 1000, 2, 0.707, 0
eqfil|aout eqfil ain, 1000, 100, 2
fofilt|aout fofilter ain, 1000, 0.007, 0.04
hilbert|ar, ai hilbert ain : aout = ar + ai
dist|aout distort1 ain, 2, 0.5, 0, 0
delay|aout delay ain, 0.5
vdelay|adel init 100 : aout vdelay3 ain, adel, 1000
osc|aout oscili 0.5, 440, 1
posc3|aout poscil3 0.5, 440, 1
fosc|aout foscili 0.5, 440, 1, 2, 1, 1
gbuzz|aout gbuzz 0.5, 440, 10, 1, 0.9, 3
phasor|aout phasor 440
pdhalf|aout pdhalf ain, 0.5, 1, 1
line|aout line 0, 60, 1
expon|aout expon 1, 60, 0.001
bar|aout barmodel 1, 1, 3, 0.001, 0.23, 3, 0.2, 500, 0.05
drip|aout dripwater 0.3, 0.09, 10, 0.2, 0, 450, 600, 750
pluck|aout pluck 0.5, 220, 220, 0, 1
ptrack|kf, ka ptrack ain, 512, 20 : aout = ain + ka + kf
mincer|atime line 0, 60, 60 : aout mincer atime, 1, 1, 4, 1, 2048, 4
conv|aout ftconv ain, 5, 1024
fof|aout fof 0.5, 200, 600, 0, 40, 0.003, 0.02, 0.007, 100, 1, 2, 60
fog|aspd init 0 : aout fog 0.5, 80, 1, aspd, 0, 50, 0.01, 0.1, 0.07, 100, 4, 2, 60
EOF
)

# Writes a Csound file whose instrument runs `line` (": " separates statements).
write_csd() {
    local file=$1 line=$2
    {
        printf '%s\n' '<CsoundSynthesizer>' '<CsOptions>' '-n -d -m0' '</CsOptions>' '<CsInstruments>'
        echo "sr = $rate"
        echo 'ksmps = 64'
        echo 'nchnls = 1'
        echo '0dbfs = 1'
        echo 'instr 1'
        echo "ain diskin2 \"$noise\", 1"
        sed 's/ : /\n/g' <<<"$line"
        echo 'out aout'
        echo 'endin'
        printf '%s\n' '</CsInstruments>' '<CsScore>'
        echo 'f1 0 8192 10 1'
        echo 'f2 0 1024 19 0.5 0.5 270 0.5'
        echo 'f3 0 8192 11 1'
        echo "f4 0 262144 -1 \"$noise\" 0 0 0"
        echo "f5 0 4096 -1 \"$noise\" 0 0 0"
        echo "i1 0 $seconds"
        printf '%s\n' '</CsScore>' '</CsoundSynthesizer>'
    } >"$file"
}

# User plus system seconds of one run, its own output discarded; a failed run stops the script.
cpu_seconds() {
    local TIMEFORMAT='%3U %3S'
    local times
    if ! times=$({ time "$@" >/dev/null 2>"$work/errors"; } 2>&1); then
        echo "failed: $*" >&2
        tail -5 "$work/errors" >&2
        exit 1
    fi
    awk '{ printf "%.3f", $1 + $2 }' <<<"$times"
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Nanoseconds a sample of the module runs ($1) less the empty runs ($2), from their medians.
ns() { awk -v a="$(median <<<"$1")" -v b="$(median <<<"$2")" -v n="$frames" 'BEGIN { printf "%.1f", (a - b) * 1e9 / n }'; }

write_csd "$work/none.csd" 'aout = ain'
frames=$((seconds * rate))
printf '%-11s %-58s %9s %9s %7s\n' module "Csound" "ours ns" "csound ns" ratio
while IFS='|' read -r module line; do
    if (($# > 0)) && [[ " $* " != *" $module "* ]]; then
        continue
    fi
    write_csd "$work/$module.csd" "$line"
    ours_empty='' ours='' peer_empty='' peer=''
    for ((round = 0; round < rounds; ++round)); do
        ours_empty+=" $(cpu_seconds "$run" none "$noise")"
        ours+=" $(cpu_seconds "$run" "$module" "$noise")"
        peer_empty+=" $(cpu_seconds csound "$work/none.csd")"
        peer+=" $(cpu_seconds csound "$work/$module.csd")"
    done
    ours_ns=$(ns "$ours" "$ours_empty")
    peer_ns=$(ns "$peer" "$peer_empty")
    # A side at or below its empty run costs less than the machine's noise resolves: no ratio.
    ratio=$(awk -v a="$ours_ns" -v b="$peer_ns" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "n/a" }')
    opcode=$(sed 's/ : /; /g' <<<"$line")
    printf '%-11s %-58.58s %9s %9s %7s\n' "$module" "$opcode" "$ours_ns" "$peer_ns" "$ratio"
done <<<"$pairs"
echo "ns: CPU nanoseconds a sample less the empty run, medians of $rounds alternating rounds; ratio: ours over Csound's (at most 1.00 is the goal; n/a: a side within the noise)"
