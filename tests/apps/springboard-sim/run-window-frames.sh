#!/usr/bin/env bash
# springboard-sim in a window of the X server that tests/on-throwaway-display gives this script
# (sized so the window's zoom is 2, one window pixel per frame pixel), driven
# through the tour's steps with xdotool: the player shown, opened, the next
# song ("Harlem Shake", which shakes it), a drag, the grabber, the player over
# the Music app and its hosted view. After each step the window's pixels, read
# back through X, must equal the frame the simulator draws whole for its own
# screenshot (the S key), up to rounding.
# usage: run-window-frames.sh SIMULATOR DEVICE_ROOT WORK_DIR
set -u
sim=$1 device=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
skip=77
for tool in xdotool import compare; do
  command -v $tool >/dev/null || { echo "$tool is not installed"; exit $skip; }
done
[[ -n ${DISPLAY:-} ]] || { echo "run under tests/on-throwaway-display"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
copy=$(mktemp -d "${TMPDIR:-/tmp}/tunelet-window-frames.XXXXXX")
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$copy"
}
trap cleanup EXIT
"$here/../../fresh-device-tree" "$device" "$copy"
unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR

SDL_VIDEODRIVER=x11 "$sim" --window --play --device-root "$copy" --output "$work" >simulator.out 2>&1 &
sim_pid=$!
window=$(timeout 20 xdotool search --sync --name Tunelet12 | head -1)
[[ -n $window ]] || { echo "the simulator's window never showed"; cat simulator.out; exit 1; }
# Without a window manager nothing gives the window the keyboard: take it.
xdotool windowfocus --sync "$window"
size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[[ $size == 750x1334 ]] || { echo "the window is $size, not 750x1334 (zoom 2)"; exit 1; }
sleep 1

# Window pixels of the phone's points.
px() { echo $(($1 * 2)) $(($2 * 2)); }
# Pixels in which some channel differs by more than 2 of 255. A subtree drawn
# directly and the same subtree shown from its kept picture may differ by that
# much rounding; a stale or missing part of the picture differs by far more.
differing() {
  convert "$1" "$2" -compose difference -composite -separate -evaluate-sequence max \
    -threshold 1% -format '%[fx:round(mean*w*h)]' info:
}
shots=0
failed=0
# The music is paused for the look, so that the time texts stand still, and the
# look is not taken in the last seconds of a minute, when the status bar's
# clock may turn. The window must be still (two readings 0.3 s apart agree)
# before the screenshot is taken; the screenshot draws everything afresh and
# shows it, so each step is looked at once.
# The window's own messages (the screenshot's name, the first hint) are no
# part of the phone and are left out of its screenshots: the window is read
# once the last one is gone.
messages_gone=$(($(date +%s) + 5))
check() { # step name
  local name=$1 frame off
  xdotool key space
  sleep 1.5
  while (($(date +%s) < messages_gone)) || ((10#$(date +%S) >= 55)); do sleep 0.5; done
  import -window "$window" "$name-window.png"
  sleep 0.3
  import -window "$window" "$name-window-again.png"
  xdotool key s
  ((++shots))
  for _ in $(seq 50); do
    frame=$(sed -n "s/^screenshot: //p" simulator.out | sed -n "${shots}p")
    [[ -n $frame ]] && break
    sleep 0.1
  done
  messages_gone=$(($(date +%s) + 5))
  xdotool key space
  [[ -s $frame ]] || { echo "$name: no screenshot"; failed=1; return; }
  if [[ $(differing "$name-window.png" "$name-window-again.png") != 0 ]]; then
    echo "$name: the window did not stand still"
    failed=1
    return
  fi
  off=$(differing "$name-window-again.png" "$frame")
  if [[ $off != 0 ]]; then
    echo "$name: $off window pixels differ from the whole frame ($work/$name-window-again.png, $work/$frame)"
    failed=1
  else
    echo "$name: the window shows the whole frame"
  fi
}
swipe() { # x y dx dy, in points, within a tenth of a second
  xdotool mousemove --window "$window" $(px $1 $2) mousedown 1
  for i in 1 2 3 4 5; do
    xdotool mousemove --window "$window" $(px $(($1 + $3 * i / 5)) $(($2 + $4 * i / 5)))
    sleep 0.02
  done
  xdotool mouseup 1
}
drag() { # x y dx dy seconds-per-tenth: fifty steps
  xdotool mousemove --window "$window" $(px $1 $2) mousedown 1
  for i in $(seq 50); do
    xdotool mousemove --window "$window" $(px $(($1 + $3 * i / 50)) $(($2 + $4 * i / 50)))
    sleep "$5"
  done
  xdotool mouseup 1
}
tap() { xdotool mousemove --window "$window" $(px $1 $2) click 1; }
settle() { sleep 2; }

check boot
xdotool key F1
settle
check show-player
swipe 188 334 0 -100
settle
check open-player
swipe 188 334 -100 0
sleep 3
check next-song
drag 188 334 -60 120 0.05
settle
check drag
xdotool mousemove --window "$window" $(px 128 454) click --repeat 2 --delay 80 1
settle
check grabber
tap 57 610
sleep 0.5
xdotool key F1
settle
check system-wide-over-app
xdotool mousemove --window "$window" $(px 129 455) mousedown 1
sleep 1
xdotool mouseup 1
settle
check hosted-app-view

xdotool key q
(( failed )) && tail -20 simulator.out
exit $failed
