#!/usr/bin/env bash
# springboard-sim --media mpris against mpv, with playerctld mirroring it, on
# the private session bus that dbus-run-session gives this script: the
# simulator runs simulator.scenario; when it writes ready.json, mpv's own state
# is read over the bus (paused, on the fourth file, its volume), its volume is
# set from here, then mpv quits and the scenario sees the player go.
# usage: run-simulator.sh SIMULATOR DEVICE_ROOT WORK_DIR
set -u
sim=$1 device=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
skip=77
command -v mpv >/dev/null && test -e /usr/lib/mpv-mpris/mpris.so && command -v ffmpeg >/dev/null &&
  command -v busctl >/dev/null && command -v playerctld >/dev/null ||
  { echo "mpv, mpv-mpris, ffmpeg, busctl or playerctl is not installed"; exit $skip; }
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "no session bus: run under dbus-run-session"; exit 1; }

mkdir -p "$work"
cd "$work" || exit 1
rm -f ready.json
"$here/make-media.sh" "$work/media" || exit 1
copy=$(mktemp -d "${TMPDIR:-/tmp}/tunelet-mpris-device.XXXXXX")
mpv_pid= sim_pid= proxy_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null
  [[ -n $mpv_pid ]] && kill "$mpv_pid" 2>/dev/null
  [[ -n $proxy_pid ]] && kill "$proxy_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$copy"
}
trap cleanup EXIT
"$here/../fresh-device-tree" "$device" "$copy"
export TUNELET_DEVICE_ROOT=$copy

# playerctld mirrors the last active player under a name of its own: it must be left alone.
playerctld &
proxy_pid=$!
mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --idle=yes --no-video --vo=null --ao=null \
  --ao-null-buffer=0.02 --no-terminal media/1-alpha.ogg media/2-beta.ogg media/3-gamma.ogg \
  media/tagged/delta.mp3 &
mpv_pid=$!
"$sim" --headless --media mpris --device-root "$copy" --scenario "$here/simulator.scenario" > simulator.out &
sim_pid=$!

# Polls `check` every 0.1 s for up to `seconds`, and gives up at once if the simulator ended.
wait_for() { # seconds check...
  local tries=$(( $1 * 10 )); shift
  for (( ; tries > 0; --tries )); do
    "$@" && return 0
    kill -0 "$sim_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
mpv_property() {
  busctl --user get-property org.mpris.MediaPlayer2.mpv /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Player "$1" 2>/dev/null
}
failed=0
if wait_for 20 test -e ready.json; then
  status=$(mpv_property PlaybackStatus)
  [[ $status == 's "Paused"' ]] || { echo "mpv's PlaybackStatus after the tap: $status"; failed=1; }
  mpv_property Metadata | grep -q '"xesam:title" s "Delta Tone"' ||
    { echo "mpv is not on the fourth file after three left swipes: $(mpv_property Metadata)"; failed=1; }
  volume=$(mpv_property Volume)
  [[ $volume == 'd 0.9375' ]] || { echo "mpv's Volume after a volume button press: $volume"; failed=1; }
  busctl --user set-property org.mpris.MediaPlayer2.mpv /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Player Volume d 0.25 || failed=1
  sleep 1
else
  echo "the simulator never got to ready.json"
  failed=1
fi
kill "$mpv_pid"
wait "$mpv_pid" 2>/dev/null
mpv_pid=
sim_gone() { ! kill -0 "$sim_pid" 2>/dev/null; }
wait_for 15 sim_gone || echo "the simulator is still running 15 s after mpv quit"
wait "$sim_pid"
status=$?
sim_pid=
[[ $status == 0 ]] || { echo "the scenario failed ($status)"; failed=1; }
exit $failed
