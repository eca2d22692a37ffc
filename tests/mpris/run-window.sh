#!/usr/bin/env bash
# springboard-sim --media mpris in a window of the X server that tests/on-throwaway-display gives
# this script, on the private session bus of dbus-run-session, with two mpv
# players: keys typed into the window with xdotool reach the followed mpv,
# which --player pins, and Tab moves on to the other one. Each step is checked
# in mpv itself, over the bus.
# usage: run-window.sh SIMULATOR DEVICE_ROOT WORK_DIR
set -u
sim=$1 device=$2 work=$3
source "$(cd "$(dirname "$0")" && pwd)/../support/mpris-session.sh"
needs_mpv_mpris
needs ffmpeg busctl xdotool
[[ -n ${DISPLAY:-} ]] || { echo "run under tests/on-throwaway-display"; exit 1; }
mpris_start "$work" "$device"

mpv_run media/1-alpha.ogg media/2-beta.ogg media/3-gamma.ogg
first=$!
wait_for 10 has_name org.mpris.MediaPlayer2.mpv || { echo "the first mpv never came on the bus"; exit 1; }
mpv_run media/3-gamma.ogg media/1-alpha.ogg
second=$!
other=org.mpris.MediaPlayer2.mpv.instance$second
wait_for 10 has_name "$other" || { echo "the second mpv never came on the bus as $other"; exit 1; }

volume_is() { [[ $(property "$1" Volume) == "d $2" ]]; }
wait_for 10 title_is org.mpris.MediaPlayer2.mpv "Alpha Tone" && wait_for 10 title_is "$other" "Gamma Tone" ||
  { echo "the players never loaded their songs"; exit 1; }

"$sim" --media mpris --player org.mpris.MediaPlayer2.mpv --device-root "$device_copy" > simulator.out 2>&1 &
sim_pid=$!
window=$(timeout 20 xdotool search --sync --name Tunelet12 | head -1)
[[ -n $window ]] || { echo "the simulator's window never showed"; cat simulator.out; exit 1; }
# Without a window manager nothing gives the window the keyboard: take it.
xdotool windowfocus --sync "$window"
sleep 1

failed=0
step() { # description check...
  local what=$1; shift
  wait_for 5 "$@" || { echo "after $what: $*"; failed=1; }
}
keys() { xdotool key --delay 100 "$@"; }
keys space
step "Space" status_is org.mpris.MediaPlayer2.mpv Paused
status_is "$other" Playing || { echo "Space reached the player that is not pinned"; failed=1; }
keys n
step "N" title_is org.mpris.MediaPlayer2.mpv "Beta Tone"
keys p
step "P" title_is org.mpris.MediaPlayer2.mpv "Alpha Tone"
keys Down
step "Down" volume_is org.mpris.MediaPlayer2.mpv 0.9375
volume_is "$other" 1 || { echo "the volume key reached the player that is not pinned"; failed=1; }
# Tab pins the next player in order; from the last one it follows the latest to play.
keys Tab space
step "Tab, Space" status_is "$other" Paused
keys Tab
step "Tab from the last" grep -q "^following .* (the latest to play)" simulator.out
grep -q "^following $other (pinned)" simulator.out || { echo "Tab did not say it follows $other"; failed=1; }
keys q
gone() { ! kill -0 "$sim_pid" 2>/dev/null; }
wait_for 10 gone || { echo "Q did not quit the simulator"; failed=1; }
(( failed )) && cat simulator.out
exit $failed
