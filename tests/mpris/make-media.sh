#!/usr/bin/env bash
# Makes the real-player tests' songs in DIR: three tagged 20-second tones and a
# red sidecar cover.jpg; and in DIR/tagged songs with their covers inside, as
# ffmpeg tags them, in each format the MPRIS client reads embedded pictures of
# (each cover a colour of its own, the mp3 also with a red picture before its
# front cover), one song without a picture, and the covers themselves.
set -euo pipefail
dir=$1
mkdir -p "$dir/tagged"
tone() { echo "-f lavfi -i sine=frequency=$1:duration=$2"; }
song() { # file title artist frequency
  ffmpeg -loglevel error -y $(tone "$4" 20) -c:a libvorbis -metadata title="$2" -metadata artist="$3" "$dir/$1"
}
song 1-alpha.ogg "Alpha Tone" "Test Artist" 440
song 2-beta.ogg "Beta Tone" "Second Artist" 550
song 3-gamma.ogg "Gamma Tone" "Third Artist" 660
ffmpeg -loglevel error -y -f lavfi -i "color=c=red:s=64x64" -frames:v 1 "$dir/cover.jpg"

cd "$dir/tagged"
for cover in red:ff0000 green:00c000 blue:0000ff yellow:ffff00 magenta:ff00ff; do
  ffmpeg -loglevel error -y -f lavfi -i "color=c=0x${cover#*:}:s=32x32" -frames:v 1 "${cover%%:*}.png"
done
ffmpeg -loglevel error -y -f lavfi -i "color=c=0x00ffff:s=32x32" -frames:v 1 cyan.jpg
# ID3v2 APIC: an "other" picture first, then the front cover.
ffmpeg -loglevel error -y $(tone 770 20) -i red.png -i green.png -map 0 -map 1 -map 2 -c:a libmp3lame -c:v copy \
  -id3v2_version 3 -metadata:s:v:0 comment="Other" -metadata:s:v:1 comment="Cover (front)" \
  -metadata title="Delta Tone" -metadata artist="Tagged Artist" delta.mp3
# FLAC picture block; MP4 covr.
ffmpeg -loglevel error -y $(tone 440 1) -i blue.png -map 0 -map 1 -c:a flac -c:v copy -disposition:v attached_pic \
  song.flac
ffmpeg -loglevel error -y $(tone 440 1) -i cyan.jpg -map 0 -map 1 -c:a aac -c:v copy -disposition:v attached_pic \
  song.m4a
# Ogg streams carry their pictures as a base64 FLAC picture block in METADATA_BLOCK_PICTURE.
be32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)); }
picture_block() { # file: a front cover (type 3), PNG, 32 x 32
  local size
  size=$(stat -c %s "$1")
  { printf "$(be32 3)$(be32 9)image/png$(be32 0)$(be32 32)$(be32 32)$(be32 24)$(be32 0)$(be32 "$size")"; cat "$1"; } |
    base64 -w0
}
ffmpeg -loglevel error -y $(tone 440 1) -c:a libvorbis -metadata METADATA_BLOCK_PICTURE="$(picture_block yellow.png)" \
  song.ogg
ffmpeg -loglevel error -y $(tone 440 1) -c:a libopus -metadata METADATA_BLOCK_PICTURE="$(picture_block magenta.png)" \
  song.opus
ffmpeg -loglevel error -y $(tone 440 1) -c:a libvorbis -metadata title="No Picture" plain.ogg
