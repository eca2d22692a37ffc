#!/usr/bin/env bash
# Both programs following a real mpv that plays a song whose ID3v2 tag nests
# chapters and tables of contents 20,000 deep (make_nested_song), on the
# private session bus of dbus-run-session and the X server tests/on-throwaway-display
# gives this script: springboard-sim runs nested-tags.scenario (the cover after
# the nesting is shown) and ends by itself; tunelet-desktop shows the same
# cover, still runs a second later, and ends cleanly on SIGTERM.
# usage: run-nested-tags.sh SIMULATOR DESKTOP MAKE_NESTED_SONG DEVICE_ROOT WORK_DIR
set -u
sim=$1 desktop=$2 maker=$3 device=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/mpris-session.sh"
needs_mpv_mpris
needs ffmpeg busctl import
[[ -n ${DISPLAY:-} ]] || { echo "run under tests/on-throwaway-display"; exit 1; }
mpris_start "$work" "$device"
# In a folder of its own: no cover file beside it.
mkdir -p media/nested
"$maker" media/nested/nested.mp3 media/tagged/green.png media/tagged/delta.mp3 20000 || exit 1
mpv_run --loop-file=inf media/nested/nested.mp3
failed=0

"$sim" --headless --media mpris --device-root "$device_copy" --scenario "$here/nested-tags.scenario" \
  > simulator.out 2>&1
status=$?
(( status == 0 )) || { echo "springboard-sim ended with status $status"; tail -20 simulator.out; failed=1; }

# tunelet-desktop in folders of its own, its player in the middle of the screen, takes the
# green of the cover.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
"$desktop" > desktop.out 2>&1 &
desktop_pid=$!
middle_is_green() { # the cover's 0x00c000, give or take the blend over the black screen
  local r g b
  read -r r g b < <(import -window root -crop 1x1+640+470 -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')
  (( ${r:-255} < 20 && ${g:-0} > 170 && ${b:-255} < 20 ))
}
wait_for 20 middle_is_green ||
  { echo "tunelet-desktop never showed the nested song's cover (screen.png)"; import -window root screen.png; failed=1; }
sleep 1
if kill -0 "$desktop_pid" 2>/dev/null; then
  kill -TERM "$desktop_pid"
  wait "$desktop_pid"
  status=$?
  (( status == 0 )) || { echo "tunelet-desktop ended with status $status on SIGTERM"; failed=1; }
else
  wait "$desktop_pid"
  echo "tunelet-desktop died with status $?"; tail -20 desktop.out; failed=1
fi
exit $failed
