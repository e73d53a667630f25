#!/usr/bin/env bash
# Synthesises the game's sound effects and its music loop with sox, into
# assets/Resources/Sound/. The files are committed; run this again after changing a recipe.
# Everything is short mono Vorbis at 22 050 Hz to keep the game small.
set -euo pipefail
cd "$(dirname "$0")/.."
out=assets/Resources/Sound
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
R=22050

fx() {  # name, then sox synth arguments and effects
  local name=$1; shift
  sox -q -n -r $R -c 1 -b 16 "$tmp/$name.wav" "$@"
  sox -q "$tmp/$name.wav" -C 3 "$out/$name.ogg"
}

# A soft click as a finger lands on a figure.
fx tap        synth 0.06 sine 1400 sine 900 fade q 0.002 0.06 0.05 gain -6
# A quick rising whoosh as a figure sets off.
fx walk       synth 0.22 pinknoise fade q 0.05 0.22 0.15 highpass 600 lowpass 3000 gain -10
# A dull knock when two figures meet.
fx bump       synth 0.16 sine 180-90 fade q 0.003 0.16 0.12 overdrive 10 gain -4
# A falling whistle as a figure drops off the board.
fx fall       synth 0.6 sine 900-200 fade q 0.01 0.6 0.3 gain -8
# A bright two-note hop when red climbs onto a figure.
fx mount      synth 0.09 square 523 synth 0.09 square 784 : synth 0.12 square 784 fade q 0 0.12 0.08 gain -16
# A springy twang when yellow turns.
fx turn       synth 0.25 triangle 600-900 tremolo 24 60 fade q 0.005 0.25 0.18 gain -8
# A glassy shimmer when blue thaws to white.
fx thaw       synth 0.45 sine 1800 sine 2400 tremolo 12 40 fade q 0.01 0.45 0.35 gain -12
# The hammer: a thump and a crack.
fx hammer     synth 0.25 brownnoise synth 0.25 sine mix 120-60 fade q 0.002 0.25 0.2 overdrive 15 gain -4
# The Rotate item: a swirl up and back.
fx rotate     synth 0.35 sine 500-1100 tremolo 8 30 fade q 0.02 0.35 0.2 gain -9
# Victory: a rising major arpeggio.
fx victory    synth 0.12 triangle 523 : synth 0.12 triangle 659 : synth 0.12 triangle 784 : synth 0.4 triangle 1047 fade q 0 0.4 0.3 gain -6
# Defeat: two falling notes.
fx defeat     synth 0.25 triangle 392 : synth 0.5 triangle 311 fade q 0 0.5 0.4 gain -6
# A button: a short pop.
fx button     synth 0.05 sine 700-500 fade q 0.002 0.05 0.04 gain -6
# A window opening: a soft rising sweep.
fx window     synth 0.18 sine 300-700 fade q 0.02 0.18 0.12 gain -10

# Music: an eight-bar loop of plucked notes over a soft pad, 100 beats a minute. Each bar is
# two beats long; the loop ends where it starts so it repeats without a seam.
notes=(C4 E4 G4 E4 A3 C4 E4 C4 F3 A3 C4 A3 G3 B3 D4 G4)
pads=(C3 A2 F2 G2)
parts=()
i=0
for n in "${notes[@]}"; do
  sox -q -n -r $R -c 1 -b 16 "$tmp/n$i.wav" synth 0.6 pluck "$n" fade q 0.005 0.6 0.45 gain -14
  parts+=("$tmp/n$i.wav")
  i=$((i + 1))
done
sox -q "${parts[@]}" "$tmp/melody.wav"
parts=()
i=0
for p in "${pads[@]}"; do
  sox -q -n -r $R -c 1 -b 16 "$tmp/p$i.wav" synth 2.4 sine "$p" sine "$p" tremolo 0.5 20 fade h 0.3 2.4 0.3 gain -20
  parts+=("$tmp/p$i.wav")
  i=$((i + 1))
done
sox -q "${parts[@]}" "$tmp/pad.wav"
sox -q -m "$tmp/melody.wav" "$tmp/pad.wav" "$tmp/music.wav" gain -n -6
sox -q "$tmp/music.wav" -C 2 "$out/music.ogg"
ls -l "$out"
