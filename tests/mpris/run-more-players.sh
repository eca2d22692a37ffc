#!/usr/bin/env bash
# springboard-sim --media mpris against more real players, on the private session bus that
# dbus-run-session gives this script (tests/mpris/any-user-bus.conf lets other users on it).
# The simulator runs PLAYER.scenario; at each STEP.json it dumps, this script does the next
# thing to the players, and the scenario awaits what the phone shows for it.
#   audacious  mpv plays, Audacious (-H) is paused at 0:06; mpv quits and Audacious takes over
#              with its own times and the cover beside its file; a seek while paused shows;
#              Audacious quits with little said
#   vlc        cvlc (as an unprivileged user when run as root: VLC refuses root) plays a
#              short song, then an MP3 whose length it first guesses and later corrects without
#              a signal; a pause shows the corrected length
# usage: run-more-players.sh PLAYER SIMULATOR DEVICE_ROOT WORK_DIR
set -u
player=$1 sim=$2 device=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/mpris-session.sh"
needs ffmpeg busctl playerctl
case $player in
audacious)
  needs_mpv_mpris
  needs audacious
  sdlout=$(ls /usr/lib/*/audacious/Output/sdlout.so 2>/dev/null | head -1)
  [[ -n $sdlout ]] || { echo "audacious-plugins (sdlout) is not installed"; exit 77; } ;;
vlc)
  needs cvlc setpriv ;;
*) echo "unknown player $player"; exit 2 ;;
esac
mpris_start "$work" "$device"
rm -f ./*.json
export TUNELET_DEVICE_ROOT=$device_copy
# The songs in a folder every user may read: the checkout may be closed to others.
songs=$(mktemp -d "${TMPDIR:-/tmp}/tunelet-songs.XXXXXX") || exit 1
chmod 755 "$songs"
cp -r media/. "$songs/"
chmod -R a+rX "$songs"
cleanup() { mpris_end; rm -rf "$songs"; }
trap cleanup EXIT

# step NAME: waits (bounded) for the scenario's NAME.json, failing when the simulator ended.
step() { wait_while_running "$sim_pid" 20 test -e "$1.json" || { echo "the simulator never got to $1"; finish 1; }; }
sim_gone() { ! kill -0 "$sim_pid" 2>/dev/null; }
finish() {
  [[ $1 == 0 ]] && { wait_for 15 sim_gone || echo "the simulator is still running 15 s after the last step"; }
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  local status=$?
  [[ $1 == 0 && $status != 0 ]] && { echo "the scenario failed ($status)"; tail -20 simulator.out; }
  [[ $1 == 0 && $status == 0 ]] && exit 0
  exit 1
}
start_sim() {
  "$sim" --headless --media mpris --device-root "$device_copy" --scenario "$here/$player.scenario" \
    > simulator.out 2>&1 &
  sim_pid=$!
}

case $player in
audacious)
  mkdir -p audacious/config/audacious
  # Audacious takes the output plugin the registry enables; SDL's dummy driver keeps time.
  printf 'format 11\noutput %s\nstamp %s\nversion 48\nflags 0\nname SDL Output\ndomain audacious-plugins\npriority 9\nabout 1\nconfig 0\nenabled 1\n' \
    "$sdlout" "$(stat -c %Y "$sdlout")" > audacious/config/audacious/plugin-registry
  HOME=$work/audacious XDG_CONFIG_HOME=$work/audacious/config SDL_AUDIODRIVER=dummy \
    audacious -H "$songs/2-beta.ogg" > audacious/out 2>&1 &
  audacious_pid=$!
  wait_for 10 has_name org.mpris.MediaPlayer2.audacious || { echo "audacious never came on the bus"; exit 1; }
  # It seeks only once the song really plays, and lands a seek a moment after answering it.
  at() { awk -v p="$(playerctl -p audacious position 2>/dev/null)" -v want="$1" 'BEGIN { exit !(p >= want) }'; }
  wait_for 5 at 0.2 || { echo "audacious never played"; exit 1; }
  playerctl -p audacious pause && playerctl -p audacious position 6 || exit 1
  wait_for 5 at 6 || { echo "audacious never got to 0:06"; exit 1; }
  mpv_run "$songs/1-alpha.ogg"
  mpv_pid=$!
  wait_for 10 has_name org.mpris.MediaPlayer2.mpv || { echo "mpv never came on the bus"; exit 1; }
  start_sim
  step mpv-followed
  kill "$mpv_pid"
  step taken-over
  playerctl -p audacious position 12 || finish 1
  step seeked
  kill "$audacious_pid"
  wait "$audacious_pid" 2>/dev/null ;;
vlc)
  ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=300:duration=20" -f lavfi -i "anoisesrc=d=20:a=0.3" \
    -filter_complex "[0][1]amix=inputs=2,volume=2" -c:a libmp3lame -q:a 0 -write_xing 0 \
    -metadata title="Guessed Length" -metadata artist="Variable Rate" "$songs/guessed.mp3" || exit 1
  ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=500:duration=1" -metadata title="Short" \
    "$songs/short.ogg" || exit 1
  chmod a+r "$songs"/*
  as_player=()
  if [[ $(id -u) == 0 ]]; then
    mkdir "$songs/home" && chown nobody "$songs/home"
    as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  else
    mkdir "$songs/home"
  fi
  start_sim
  step ready
  HOME=$songs/home "${as_player[@]}" cvlc --no-video --aout=dummy --intf=dummy --control=dbus \
    "$songs/short.ogg" "$songs/guessed.mp3" > vlc.out 2>&1 &
  step guessed
  # Once VLC itself answers the true length (it says nothing of it), it is paused.
  corrected() { awk -v l="$(playerctl -p vlc metadata mpris:length 2>/dev/null)" 'BEGIN { exit !(l > 19000000) }'; }
  wait_for 10 corrected || { echo "VLC never corrected its length"; finish 1; }
  playerctl -p vlc pause || finish 1
  step corrected
  playerctl -p vlc stop ;;
esac
finish 0
