#!/usr/bin/env bash
# Regenerates the built-in example's media under example/assets/: the drawn "archival" pictures, the
# typed documents, the two oral-history recordings and the film excerpt, plus the Courier engraving
# reached only through the builtin-talvo reference. Everything is fictional and made on this machine
# from the drawings and texts in scripts/example-media/.
#
# The files are committed, so building the program needs none of these tools. To regenerate them:
#   apt-get install python3 librsvg2-bin imagemagick ghostscript fonts-urw-base35 espeak-ng sox lame ffmpeg
#   scripts/make-example-media.sh
# Noise and layout are seeded, so a rerun gives the same pictures and sounds (encoders may still
# differ between tool versions).
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
here="$root/scripts/example-media"
assets="$root/example/assets"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# ImageMagick 6 from Debian; prefer its own path in case another `convert` shadows it.
IM=/usr/bin/convert
[[ -x $IM ]] || IM=convert
for tool in python3 rsvg-convert "$IM" identify ps2pdf espeak-ng sox lame ffmpeg; do
  command -v "$tool" >/dev/null || { echo "make-example-media: missing tool: $tool" >&2; exit 1; }
done

mkdir -p "$assets/images" "$assets/documents" "$assets/audio" "$assets/video"

# --- pictures ---------------------------------------------------------------------------------------
python3 "$here/scenes.py" "$work/svg"
for svg in "$work"/svg/*.svg; do
  rsvg-convert "$svg" -o "${svg%.svg}.png"
done
s="$work/svg"

# An albumen print on a card mount: grey, soft, grainy, darker at the edges, toned brown.
# age_photo IN OUT SEED CAPTION (an empty caption leaves the mount plain)
age_photo() {
  local in=$1 out=$2 seed=$3 caption=$4 w h
  w=$(identify -format %w "$in")
  h=$(identify -format %h "$in")
  local args=(-bordercolor '#1e1810' -border 3 -bordercolor '#ece3cc' -border 46x40)
  if [[ -n $caption ]]; then
    args+=(-background '#ece3cc' -gravity south -splice 0x40 -font Z003-MediumItalic -pointsize 30
           -fill '#4a3c2a' -annotate +0+22 "$caption")
  fi
  "$IM" "$in" -alpha off -modulate 100,0 -blur 0x0.7 \
    -seed "$seed" -attenuate 0.5 +noise Gaussian -modulate 100,0 \
    \( -size "${w}x${h}" radial-gradient:white-'#505050' -level 0%,70% \) -compose Multiply -composite \
    -sepia-tone 80% -modulate 104,62,100 +level 7%,97% -compose over \
    "${args[@]}" -strip -interlace none -quality 84 -sampling-factor 4:2:0 "$out"
}

age_photo "$s/point-light-1892.png" "$assets/images/point-light-1892.jpg" 3 "The Point Light, summer 1892"
age_photo "$s/marigold-on-skerran-reef.png" "$assets/images/marigold-on-skerran-reef.jpg" 5 \
  "Marigold on Skerran Reef, 15 Nov. 1893"
age_photo "$s/hand-lantern-exhibit.png" "$assets/images/hand-lantern-exhibit.jpg" 9 ""

# The cabinet card is its own mount: tone and grain only, a light vignette.
w=$(identify -format %w "$s/talvo-renn-portrait.png"); h=$(identify -format %h "$s/talvo-renn-portrait.png")
"$IM" "$s/talvo-renn-portrait.png" -alpha off -blur 0x0.6 -seed 11 -attenuate 0.35 +noise Gaussian \
  -modulate 100,0 \( -size "${w}x${h}" radial-gradient:white-'#9a9a9a' -level 0%,80% \) \
  -compose Multiply -composite -sepia-tone 78% -modulate 104,60,100 +level 6%,98% \
  -strip -interlace none -quality 85 -sampling-factor 4:2:0 "$assets/images/talvo-renn-portrait.jpg"

# The chart keeps its inks; only the paper ages.
"$IM" "$s/orlanmere-harbour-chart.png" -alpha off -blur 0x0.5 -seed 13 -attenuate 0.25 +noise Gaussian \
  \( -size 1400x1000 radial-gradient:white-'#b8ab90' -level 0%,90% \) -compose Multiply -composite \
  -modulate 100,85,100 -strip -interlace none -quality 84 -sampling-factor 4:2:0 \
  "$assets/images/orlanmere-harbour-chart.jpg"

# The Courier's page: newsprint grey, ink slightly spread.
"$IM" "$s/death-of-talvo.png" -alpha off -blur 0x0.6 -seed 17 -attenuate 0.3 +noise Gaussian \
  -modulate 100,25,100 +level 4%,96% -strip -interlace none -quality 82 -sampling-factor 4:2:0 \
  "$assets/death-of-talvo.jpg"

# The light's character: flash, one second dark, flash, thirteen seconds dark (delays in 1/100 s).
"$IM" -delay 50 "$s/flash-1.png" -delay 100 "$s/flash-2.png" -delay 50 "$s/flash-3.png" \
  -delay 1300 "$s/flash-4.png" -loop 0 -alpha off +dither -colors 48 -layers Optimize \
  "$assets/images/point-light-flash.gif"

# --- documents -----------------------------------------------------------------------------------------
python3 "$here/documents.py" "$work/docs"
for ps in "$work"/docs/*.ps; do
  name="$(basename "${ps%.ps}")"
  SOURCE_DATE_EPOCH=0 ps2pdf -dPDFSETTINGS=/prepress "$ps" "$assets/documents/$name.pdf"
done

# --- recordings ------------------------------------------------------------------------------------------
a="$work/audio"
mkdir -p "$a"
speak() {  # speak VOICE SPEED PITCH OUT TEXT
  espeak-ng -v "$1" -s "$2" -p "$3" -w "$a/raw.wav" "$5"
  sox -R "$a/raw.wav" -r 22050 -c 1 "$4"
}
silence() { sox -R -n -r 22050 -c 1 "$2" trim 0 "$1"; }

# A 1958 reel-to-reel interview: thin, a little hiss, one voice introducing another.
tape() {  # tape OUT TITLE ...segments
  local out=$1 title=$2
  shift 2
  sox -R "$@" "$a/joined.wav"
  local len
  len=$(soxi -D "$a/joined.wav")
  sox -R -n -r 22050 -c 1 "$a/hiss.wav" synth "$len" pinknoise vol 0.018
  sox -R -m "$a/joined.wav" "$a/hiss.wav" "$a/mixed.wav"
  sox -R "$a/mixed.wav" "$a/tape.wav" gain -8 highpass 170 lowpass 3800 compand 0.02,0.2 -60,-60,-30,-16,0,-10 \
    gain -n -2 pad 0.6 0.8 fade t 0.2 0 0.4
  lame --quiet -m m -b 56 --resample 22.05 --tt "$title" --ta "Orlanmere Historical Society (fictional)" \
    --tl "Orlanmere oral history tapes, 1958 (fictional)" --ty 1958 \
    "$a/tape.wav" "$out"
}

silence 0.9 "$a/gap.wav"
speak en-gb-x-rp+m1 150 42 "$a/ardine-intro.wav" \
  "Orlanmere Historical Society. Tape three. July, nineteen fifty-eight. Mrs Nell Ardine, of Ferry Cottage."
speak en-gb+grandma 128 36 "$a/ardine.wav" \
  "I was thirteen that winter. My father had the ferry, and from our window you could see right up the cliff \
path to the Point. The night of the great gale, I couldn't sleep for the wind. Some while before midnight I saw \
a lantern going up the path towards the light. And then another, close behind it, the two of them bobbing along \
together. I thought it was Mister Renn, and somebody with him. Then the light went out, and it never came on \
again. In the morning they found Mister Renn on the stair. Nobody ever asked me about the lanterns. And I never \
said. Not until now."
tape "$assets/audio/nell-ardine-1958.mp3" "Nell Ardine remembers the night of the gale" \
  "$a/ardine-intro.wav" "$a/gap.wav" "$a/ardine.wav"

speak en-gb-x-rp+m1 150 42 "$a/renn-intro.wav" \
  "Tape four. Mister Pim Renn, son of the keeper of the Point Light."
speak en-gb-scotland+grandpa 138 28 "$a/renn.wav" \
  "My father never let that lamp go dark. Not once, in twelve years. That October the oil came short. Half of \
what was ordered. And he wrote it down, because he wrote everything down. By November he was trimming the lamp \
low every night, to make it last. On the night of the gale he sent me down to the harbour office for oil. Mister \
Calloway said there'd be none till the Thursday boat. I ran home and told him. He said, never mind, Pim. Go to \
bed. That's the last thing he ever said to me."
tape "$assets/audio/pim-renn-1958.mp3" "Pim Renn remembers the short oil" \
  "$a/renn-intro.wav" "$a/gap.wav" "$a/renn.wav"

# --- the film excerpt -----------------------------------------------------------------------------------
v="$work/video"
mkdir -p "$v"
speak en-gb-x-rp+m3 150 40 "$v/narration.wav" \
  "In March, nineteen fifty-seven, volunteers clearing the attic of the old harbour office found the \
lamp-room ledger of the Point Light. Its leaf for the fourteenth of November was missing. It lay folded among \
the harbour master's accounts."
title=3.5                         # seconds of title card, the last one cross-fading into the attic
narr=$(soxi -D "$v/narration.wav")
total=$(python3 -c "print(round(max(14.0, 2.8 + $narr + 1.6), 2))")
attic=$(python3 -c "print(round($total - $title + 1, 2))")
frames=$(python3 -c "print(int(round($attic * 25)))")
# Soundtrack: projector hiss and hum under the narration, which starts as the title fades.
sox -R "$v/narration.wav" "$v/narr.wav" gain -3 pad 2.8 0 highpass 120 lowpass 6000
sox -R -n -r 22050 -c 1 "$v/bed.wav" synth "$total" brownnoise vol 0.05 synth "$total" sine mix 50 vol 0.03
sox -R -m "$v/narr.wav" "$v/bed.wav" "$v/sound.wav" gain -n -3 fade t 0.3 "$total" 0.8
# The attic, cut to 4:3 and enlarged so the slow push-in towards the ledger stays smooth.
"$IM" "$s/attic.png" -alpha off -gravity center -crop 1706x1280+0+0 +repage -resize 3200x2400! "$v/attic.png"
"$IM" "$s/title.png" -alpha off -resize 640x480! "$v/title.png"
ffmpeg -nostdin -loglevel error -y \
  -loop 1 -framerate 25 -t "$title" -i "$v/title.png" \
  -i "$v/attic.png" \
  -i "$v/sound.wav" \
  -filter_complex "\
[0:v]setsar=1,format=yuv420p[t];\
[1:v]zoompan=z='1+1.2*on/$frames':x='1454*on/$frames':y='1256*on/$frames':d=$frames:s=640x480:fps=25,\
setsar=1,format=yuv420p[p];\
[t][p]xfade=transition=fade:duration=1:offset=$(python3 -c "print($title - 1)")[j];\
[j]hue=s=0,noise=alls=10:allf=t,vignette=angle=PI/4.5,eq=brightness=0.015*sin(2*PI*t*6):eval=frame,\
fade=t=in:st=0:d=0.6,fade=t=out:st=$(python3 -c "print($total - 0.9)"):d=0.9,format=yuv420p[v]" \
  -map '[v]' -map 2:a -t "$total" \
  -c:v libx264 -profile:v main -level 3.1 -preset slow -crf 28 -pix_fmt yuv420p -r 25 -g 50 \
  -c:a aac -b:a 80k -ar 44100 -ac 1 \
  -movflags +faststart -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
  "$assets/video/light-on-the-point-1962.mp4"

echo "make-example-media: wrote $(find "$assets" -type f | wc -l) files, $(du -sh "$assets" | cut -f1) in $assets"
