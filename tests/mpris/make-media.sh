#!/usr/bin/env bash
# Makes the real-player test's songs in DIR: three tagged 20-second tones and a red sidecar cover.jpg.
set -euo pipefail
dir=$1
mkdir -p "$dir"
song() { # file title artist frequency
  ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=$4:duration=20" -c:a libvorbis \
    -metadata title="$2" -metadata artist="$3" "$dir/$1"
}
song 1-alpha.ogg "Alpha Tone" "Test Artist" 440
song 2-beta.ogg "Beta Tone" "Second Artist" 550
song 3-gamma.ogg "Gamma Tone" "Third Artist" 660
ffmpeg -loglevel error -y -f lavfi -i "color=c=red:s=64x64" -frames:v 1 "$dir/cover.jpg"
