#!/bin/sh
# Makes one relaxation track: usage make_track.sh SOX ESPEAK LAME SCRIPT.txt OUT.mp3.
# The script's words are spoken slowly by espeak-ng over a soft sox tone bed, and the mix is cut
# to half a second past the length on the script's "# length mm:ss" line, which is the length
# the track list shows, so the player's "mm:ss" of the file is that length. lame encodes it with
# its info frame, which carries the exact length: without it a decoder can only estimate the
# length from the file's size, and over eleven minutes the estimate is a second out. Script lines: "# ..." comments, "[pause S]" a silence of S seconds, "[repeat N]" ...
# "[end]" a block spoken N times, any other line words to say.
set -eu
SOX=$1
ESPEAK=$2
LAME=$3
SCRIPT=$4
OUT=$5
TMP="$OUT.tmp.$$"
trap 'rm -f "$TMP".*' EXIT

length=$(sed -n 's/^# length \([0-9][0-9]\):\([0-9][0-9]\)$/\1 \2/p' "$SCRIPT" | awk '{print $1 * 60 + $2}')
if [ -z "$length" ]; then
  echo "make_track.sh: $SCRIPT has no '# length mm:ss' line" >&2
  exit 1
fi

# Expand repeats, turn pauses into speech breaks and escape the rest for SSML.
awk '
  /^#/ || /^[ \t]*$/ { next }
  /^\[repeat [0-9]+\]$/ { n = $2 + 0; inBlock = 1; block = ""; next }
  /^\[end\]$/ { for (i = 0; i < n; i++) printf "%s", block; inBlock = 0; next }
  {
    line = $0
    if (line ~ /^\[pause [0-9.]+\]$/) {
      sub(/^\[pause /, "", line); sub(/\]$/, "", line)
      out = "<break time=\"" (line * 1000) "ms\"/>\n"
    } else {
      gsub(/&/, "\\&amp;", line); gsub(/</, "\\&lt;", line); gsub(/>/, "\\&gt;", line)
      out = line "\n"
    }
    if (inBlock) block = block out; else printf "%s", out
  }
' "$SCRIPT" > "$TMP.body"
{ echo "<speak>"; cat "$TMP.body"; echo "</speak>"; } > "$TMP.ssml"

# A calm, unhurried voice: slow rate, a lower pitch and a little space between words.
"$ESPEAK" -v en-gb+f3 -s 135 -p 38 -g 1 -a 110 -m -f "$TMP.ssml" -w "$TMP.voice.wav"

lead=3
tail=4
speech=$("$SOX" --i -D "$TMP.voice.wav")
# A script that runs long (another espeak-ng version may speak at a slightly different pace) is
# sped up just enough to fit, keeping its pitch, so the track always has its listed length.
tempo=$(awk "BEGIN{room = $length - $lead - $tail; print ($speech > room) ? $speech / room : 1}")
if [ "$tempo" != 1 ]; then
  echo "make_track.sh: $SCRIPT speaks for ${speech}s; speeding it up by $tempo to fit ${length}s" >&2
fi

# The voice: peaks at -3 dB, a touch of room so it sounds less close, then centred in stereo.
speedUp=""
[ "$tempo" = 1 ] || speedUp="tempo -s $tempo"
"$SOX" "$TMP.voice.wav" "$TMP.v.wav" gain -6 $speedUp highpass 90 reverb 30 50 40 gain -n -3 \
  pad $lead 0 rate 44100 channels 2
# The bed: a soft open chord, slightly detuned between the ears, swelling slowly like a breath,
# over a faint low wash of filtered noise. It is made as one 20-second loop (every tone and the
# swell complete whole cycles in it) and repeated, which keeps long tracks quick to build.
loop=20
"$SOX" -n -r 44100 -c 2 "$TMP.tones.wav" synth $loop sine 110 sine 110.3 \
  synth $loop sine mix 164.8 sine mix 165.2 synth $loop sine mix 220.4 sine mix 219.8 \
  synth $loop sine mix 277.2 sine mix 277.5 tremolo 0.1 35 lowpass 900 vol 0.06
"$SOX" -n -r 44100 -c 2 "$TMP.wash.wav" synth $loop brownnoise brownnoise lowpass 400 \
  tremolo 0.1 60 vol 0.03 fade h 1 $loop 1
"$SOX" -m "$TMP.tones.wav" "$TMP.wash.wav" "$TMP.bed.wav"
repeats=$(awk "BEGIN{print int($length / $loop)}")
cut=$(awk "BEGIN{print $length + 0.5}")
"$SOX" -m -v 0.9 "$TMP.v.wav" -v 1 "|$SOX $TMP.bed.wav -p repeat $((repeats + 1))" "$TMP.mix.wav" \
  trim 0 "$cut" fade q 2 "$cut" 5
"$LAME" --quiet -b 96 --resample 44.1 "$TMP.mix.wav" "$TMP.mp3"
mv "$TMP.mp3" "$OUT"
