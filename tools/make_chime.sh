#!/bin/sh
# Makes one reminder chime with sox: usage make_chime.sh SOX NAME OUT.
# Each chime is a few soft bell or brass notes mixed together, 1 to 3 seconds long, written as
# 16-bit PCM at 44100 Hz in a CAF file, the form the notification service plays.
set -eu
SOX=$1
NAME=$2
OUT=$3
TMP="$OUT.tmp.$$"
trap 'rm -f "$TMP".*' EXIT

# bell START FREQ LENGTH [LEVEL]: a struck note with a quick attack, an octave partial and a long
# natural decay.
bell() {
  echo "|$SOX -n -r 44100 -c 1 -p synth $3 sine $2 synth $3 sine mix $(awk "BEGIN{print $2 * 2.01}")" \
    "fade q 0.004 $3 $(awk "BEGIN{print $3 - 0.01}") vol ${4:-1} pad $1"
}
# horn START FREQ LENGTH [LEVEL]: a mellow brass note, a sawtooth softened by a low-pass filter.
horn() {
  echo "|$SOX -n -r 44100 -c 1 -p synth $3 sawtooth $2 vol 0.5 synth $3 sine mix $2" \
    "lowpass -2 1400 lowpass -2 2400 fade h 0.04 $3 $(awk "BEGIN{print $3 * 0.6}") vol ${4:-1} pad $1"
}
# glide START FROM TO LENGTH: a whistle that slides from one pitch to another.
glide() {
  echo "|$SOX -n -r 44100 -c 1 -p synth $4 sine $2-$3 fade h 0.05 $4 0.2 vol 0.8 pad $1"
}

case "$NAME" in
  # Birthday: a bright rising arpeggio that ends on a held chord.
  1dbday.caf) set -- "$(bell 0 523.25 0.9)" "$(bell 0.16 659.25 0.9)" "$(bell 0.32 783.99 0.9)" \
                     "$(bell 0.48 1046.5 1.4)" "$(bell 0.48 659.25 1.4 0.6)" ;;
  # Boing: a springy note that bends up and settles.
  1sound6.caf) set -- "|$SOX -n -r 44100 -c 1 -p synth 1.2 sine 180-420 synth 1.2 sine amod 7 \
fade q 0.01 1.2 0.7" "$(bell 0.1 420 1.1 0.5)" ;;
  # Ring: two soft bell tones, twice, like a gentle door chime.
  1collect.caf) set -- "$(bell 0 1318.5 0.6)" "$(bell 0.2 1046.5 0.6)" "$(bell 0.5 1318.5 0.6)" \
                       "$(bell 0.7 1046.5 1.2)" ;;
  # Trumpet: a short fanfare of three rising notes and a held fourth.
  1victory1.caf) set -- "$(horn 0 392 0.22)" "$(horn 0.2 523.25 0.22)" "$(horn 0.4 659.25 0.22)" \
                        "$(horn 0.6 783.99 1.1)" "$(horn 0.6 523.25 1.1 0.5)" ;;
  # Woo Hoo: a rising whistle that lands on a sparkle of bells.
  1Victory2.caf) set -- "$(glide 0 500 1300 0.55)" "$(glide 0.6 700 1500 0.45)" \
                        "$(bell 1.05 1567.98 1.0)" "$(bell 1.15 2093 0.9 0.7)" \
                        "$(bell 1.25 2637 0.8 0.5)" ;;
  *) echo "make_chime.sh: unknown chime $NAME" >&2; exit 1 ;;
esac

"$SOX" -m "$@" -r 44100 -c 1 "$TMP.wav" reverb 20 50 60
"$SOX" "$TMP.wav" -t caf -b 16 -e signed-integer -r 44100 "$TMP.caf" norm -4 fade 0 -0 0.05
mv "$TMP.caf" "$OUT"
