#!/usr/bin/env bash
# springboard-sim --media mpris against a real player on the private session
# bus that dbus-run-session gives this script: the simulator runs the player's
# scenario (PLAYER.scenario); when it writes ready.json, the player's own state
# is read over the bus (paused by the tap, on the song with its cover inside,
# its volume set by a button), its volume is set from here, then the player
# quits and the scenario sees it go.
#   mpv     plays the three tones and the tagged song of make-media.sh, with
#           playerctld mirroring it (a proxy the simulator must leave alone)
#   mopidy  plays the tagged song, opened over MPRIS
# usage: run-simulator.sh PLAYER SIMULATOR DEVICE_ROOT WORK_DIR
set -u
player=$1 sim=$2 device=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/mpris-session.sh"
case $player in
mpv)
  needs_mpv_mpris
  needs playerctld
  name=org.mpris.MediaPlayer2.mpv stepped='d 0.9375' ;;
mopidy)
  needs mopidy
  test -e /usr/lib/python3/dist-packages/mopidy_mpris || { echo "mopidy-mpris is not installed"; exit 77; }
  # Mopidy keeps its volume in whole percents.
  name=org.mpris.MediaPlayer2.mopidy stepped='d 0.93' ;;
*) echo "unknown player $player"; exit 2 ;;
esac
needs ffmpeg busctl
mpris_start "$work" "$device"
rm -f ready.json
export TUNELET_DEVICE_ROOT=$device_copy

case $player in
mpv)
  # playerctld mirrors the last active player under a name of its own: it must be left alone.
  playerctld &
  mpv_run media/1-alpha.ogg media/2-beta.ogg media/3-gamma.ogg media/tagged/delta.mp3
  player_pid=$! ;;
mopidy)
  mkdir -p mopidy
  cat > mopidy/mopidy.conf <<EOF
[core]
cache_dir = $work/mopidy/cache
config_dir = $work/mopidy/config
data_dir = $work/mopidy/data
[logging]
verbosity = -1
[audio]
output = fakesink sync=true
[file]
media_dirs = $work/media
[mpris]
bus_type = session
[http]
enabled = false
[m3u]
enabled = false
[stream]
enabled = false
EOF
  mopidy --config mopidy/mopidy.conf > mopidy/mopidy.log 2>&1 &
  player_pid=$!
  wait_for 20 has_name "$name" || { echo "mopidy never came on the bus"; cat mopidy/mopidy.log; exit 1; }
  busctl --user call "$name" /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player OpenUri s \
    "file://$work/media/tagged/delta.mp3" || exit 1 ;;
esac
"$sim" --headless --media mpris --device-root "$device_copy" --scenario "$here/$player.scenario" > simulator.out &
sim_pid=$!

failed=0
if wait_while_running "$sim_pid" 30 test -e ready.json; then
  status=$(property "$name" PlaybackStatus)
  [[ $status == 's "Paused"' ]] || { echo "$player's PlaybackStatus after the tap: $status"; failed=1; }
  property "$name" Metadata | grep -q '"xesam:title" s "Delta Tone"' ||
    { echo "$player is not on the tagged song: $(property "$name" Metadata)"; failed=1; }
  volume=$(property "$name" Volume)
  [[ $volume == "$stepped" ]] || { echo "$player's Volume after a volume button press: $volume"; failed=1; }
  busctl --user set-property "$name" /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player Volume d 0.25 ||
    failed=1
  sleep 1
else
  echo "the simulator never got to ready.json"
  failed=1
fi
kill "$player_pid"
wait "$player_pid" 2>/dev/null
sim_gone() { ! kill -0 "$sim_pid" 2>/dev/null; }
wait_for 15 sim_gone || echo "the simulator is still running 15 s after $player quit"
wait "$sim_pid"
status=$?
[[ $status == 0 ]] || { echo "the scenario failed ($status)"; failed=1; }
exit $failed
