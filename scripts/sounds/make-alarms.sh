#!/usr/bin/env bash
# Makes the five alarm clips in assets/sounds/ from nothing but sox synth and
# lame, so anyone can remake them: `make sounds` (which installs both). The
# committed MP3s are what the build packs; the build never runs this.
#
# Each clip is its own figure, from calm to urgent:
#   intensity-4             three struck bells, the last a fifth higher
#   tsunami-advisory        two slow rising swells with a soft tremolo
#   tsunami-warning         three rising buzzing sweeps over a low pulse
#   major-tsunami-warning   a whooping siren over a low pulse, four cycles
#   earthquake-early-warning  three fast two-note trills over a low buzz, then a climb
# All are brought to the same RMS level (printed at the end); none clips.
# Same tools, same bytes: sox runs repeatable and undithered, lame is
# deterministic.
set -euo pipefail
cd "$(dirname "$0")/../.."

OUT=assets/sounds
RATE=44100
TARGET_RMS_DB=-16 # every clip's RMS level, dBFS
PEAK_DB=-1        # no peak may come above this

for tool in sox lame bc; do
  command -v "$tool" >/dev/null || { echo "make-alarms: $tool is missing (make sounds installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Intermediate files are 32-bit float: no rounding until the final level is set.
new() { mktemp "$work/XXXXXX.wav"; }
synth() { sox -R -D -n -r "$RATE" -c 1 -e floating-point -b 32 "$@"; }

# note DURATION WAVE FREQ[:FREQ2] VOLUME -> file: a flat note, 5 ms attack, 20 ms release.
note() {
  local f; f=$(new)
  synth "$f" synth "$1" "$2" "$3" vol "$4" fade q 0.005 "$1" 0.02
  echo "$f"
}

# bell DURATION FREQ -> file: struck: inharmonic partials dying away.
bell() {
  local f partials=() ratio
  for ratio in 1 2.76 5.40; do
    f=$(new)
    synth "$f" synth "$1" sine "$(bc <<<"$2 * $ratio")"
    partials+=("$f")
  done
  f=$(new)
  sox -R -D -m -v 0.62 "${partials[0]}" -v 0.26 "${partials[1]}" -v 0.12 "${partials[2]}" "$f" \
    fade h 0.003 "$1" "$(bc <<<"$1 - 0.003")"
  echo "$f"
}

# at SECONDS FILE -> file: FILE starting later.
at() {
  local f; f=$(new)
  sox -R -D "$2" "$f" pad "$1"
  echo "$f"
}

# mix FILE... -> file: the layers summed (each scaled by 1/n, so nothing clips).
mix() {
  local f; f=$(new)
  if (($# == 1)); then cp "$1" "$f"; else sox -R -D -m "$@" "$f"; fi
  echo "$f"
}

# then FILE... -> file: one after another.
then_() {
  local f; f=$(new)
  sox -R -D "$@" "$f"
  echo "$f"
}

# silence SECONDS -> file
silence() {
  local f; f=$(new)
  synth "$f" trim 0 "$1"
  echo "$f"
}

# level NAME FILE: one figure of sox's stats ("RMS lev dB", "Pk lev dB").
level() { sox "$2" -n stats 2>&1 | awk -v name="$1" 'index($0, name) == 1 {print $NF}'; }

# finish FILE NAME: brought to the RMS target, 16-bit, MP3. A clip whose peak
# would then pass the ceiling stops the script rather than being squashed.
finish() {
  local gain peak wav="$work/$2.wav"
  gain=$(bc -l <<<"$TARGET_RMS_DB - ($(level "RMS lev dB" "$1"))")
  peak=$(bc -l <<<"$(level "Pk lev dB" "$1") + $gain")
  if (($(bc -l <<<"$peak > $PEAK_DB"))); then
    echo "make-alarms: $2 would peak at $peak dBFS" >&2
    exit 1
  fi
  sox -R -D "$1" -b 16 -e signed-integer "$wav" gain "$gain"
  lame --quiet --noreplaygain -m m -b 96 -q 2 "$wav" "$OUT/$2.mp3"
}

# --- intensity-4: ding, ding, DONG --------------------------------------------
intensity4=$(mix \
  "$(bell 1.0 880)" \
  "$(at 0.16 "$(bell 1.0 880)")" \
  "$(at 0.42 "$(bell 1.1 1319)")")

# --- tsunami-advisory: two rising swells ----------------------------------------
swell() {
  local f; f=$(new)
  synth "$f" synth 0.85 triangle 523:784 synth 0.85 sine mix 1046:1568 vol 0.5 tremolo 6 35 fade h 0.12 0.85 0.25
  echo "$f"
}
advisory=$(then_ "$(swell)" "$(silence 0.2)" "$(swell)")

# --- tsunami-warning: three buzzing sweeps over a low pulse ---------------------
sweep() {
  local f; f=$(new)
  synth "$f" synth 0.6 sawtooth 440:990 vol 0.6 lowpass 3200 tremolo 14 45 fade q 0.01 0.6 0.08
  echo "$f"
}
pulse() { note "$1" square "$2" 0.22; }
warning_beat() { mix "$(sweep)" "$(pulse 0.6 147)"; }
warning=$(then_ "$(warning_beat)" "$(silence 0.15)" "$(warning_beat)" "$(silence 0.15)" "$(warning_beat)")

# --- major-tsunami-warning: whooping siren over a low pulse ---------------------
whoop() {
  local up down
  up=$(new); synth "$up" synth 0.5 sawtooth 500:1300 synth 0.5 square mix 250:650 vol 0.55 lowpass 4000 fade q 0.01 0.5 0
  down=$(new); synth "$down" synth 0.28 sawtooth 1300:600 synth 0.28 square mix 650:300 vol 0.55 lowpass 4000 fade q 0 0.28 0.05
  mix "$(then_ "$up" "$down")" "$(pulse 0.5 110)"
}
held=$(new)
synth "$held" synth 0.35 sawtooth 1300 vol 0.5 lowpass 4000 fade q 0.005 0.35 0.06
major=$(then_ "$(whoop)" "$(whoop)" "$(whoop)" "$(whoop)" "$held")

# --- earthquake-early-warning: three fast trills, then a climb ------------------
trill() {
  local slices=() i
  for i in 0 1 2 3 4 5 6 7; do
    if ((i % 2)); then slices+=("$(note 0.0625 square 1047 0.4)"); else slices+=("$(note 0.0625 square 1397 0.4)"); fi
  done
  local f; f=$(new)
  sox -R -D "${slices[@]}" "$f" lowpass 5000
  mix "$f" "$(note 0.5 sawtooth 175 0.3)"
}
climb=$(new)
synth "$climb" synth 0.6 triangle 900:1800 vol 0.5 fade q 0.005 0.6 0.03
eew=$(then_ "$(trill)" "$(silence 0.15)" "$(trill)" "$(silence 0.15)" "$(trill)" "$(silence 0.15)" "$climb")

mkdir -p "$OUT"
finish "$intensity4" intensity-4
finish "$advisory" tsunami-advisory
finish "$warning" tsunami-warning
finish "$major" major-tsunami-warning
finish "$eew" earthquake-early-warning

# What came out, measured on the decoded MP3s: the RMS levels should agree.
printf '%-26s %7s %9s %9s %9s\n' clip seconds "RMS dBFS" "RMS max" "peak"
for name in earthquake-early-warning intensity-4 tsunami-advisory tsunami-warning major-tsunami-warning; do
  decoded="$work/decoded-$name.wav"
  lame --quiet --decode "$OUT/$name.mp3" "$decoded"
  printf '%-26s %7.2f %9s %9s %9s\n' "$name" "$(soxi -D "$decoded")" \
    "$(level "RMS lev dB" "$decoded")" "$(level "RMS Pk dB" "$decoded")" "$(level "Pk lev dB" "$decoded")"
done
