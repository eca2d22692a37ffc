# Sourced by the end-to-end scripts that run real MPRIS players on the private
# session bus dbus-run-session gives them (and brings in wait-for.sh):
#   needs TOOL...            exits 77 (the test is skipped) unless each TOOL is installed
#   needs_mpv_mpris          the same for mpv and its MPRIS plugin
#   mpris_start WORK DEVICE  exits 1 without a session bus; makes WORK and goes there,
#                            makes the test songs in WORK/media (make-media.sh) and a
#                            fresh copy of the staged DEVICE tree at $device_copy; at exit
#                            the script's background processes end and the copy goes
#   mpv_run ARGS...          an mpv on the bus in the background, silent, no video ($! is its pid)
#   has_name NAME            NAME is on the bus
#   property NAME PROPERTY   PROPERTY of NAME's player interface, as busctl prints it
#   status_is NAME STATUS    NAME's PlaybackStatus is STATUS (Playing, Paused, Stopped)
#   title_is NAME TITLE      NAME's song is titled TITLE
#   mpv_property PROPERTY, mpv_status_is STATUS, mpv_title_is TITLE
#                            the same for the first mpv on the bus (org.mpris.MediaPlayer2.mpv)
mpris_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$mpris_support/wait-for.sh"
readonly mpv_mpris=/usr/lib/mpv-mpris/mpris.so

needs() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
  done
}

needs_mpv_mpris() {
  needs mpv
  test -e "$mpv_mpris" || { echo "mpv-mpris is not installed"; exit 77; }
}

mpris_end() {
  local running
  running=$(jobs -p)
  [[ -z $running ]] || kill $running 2>/dev/null
  wait 2>/dev/null
  rm -rf "$device_copy"
}

mpris_start() { # work device
  [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "no session bus: run under dbus-run-session"; exit 1; }
  mkdir -p "$1" && cd "$1" || exit 1
  "$mpris_support/../mpris/make-media.sh" "$1/media" || exit 1
  device_copy=$(mktemp -d "${TMPDIR:-/tmp}/tunelet-mpris.XXXXXX") || exit 1
  trap mpris_end EXIT
  "$mpris_support/../fresh-device-tree" "$2" "$device_copy" || exit 1
}

mpv_run() {
  mpv --no-config --script="$mpv_mpris" --idle=yes --no-video --vo=null --ao=null --ao-null-buffer=0.02 \
    --no-terminal "$@" &
}

has_name() { busctl --user list --no-legend 2>/dev/null | grep -q "^$1 "; }

property() { # name property
  busctl --user get-property "$1" /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player "$2" 2>/dev/null
}

status_is() { [[ $(property "$1" PlaybackStatus) == "s \"$2\"" ]]; }
title_is() { property "$1" Metadata | grep -q "\"xesam:title\" s \"$2\""; }

readonly mpv_name=org.mpris.MediaPlayer2.mpv
mpv_property() { property $mpv_name "$1"; }
mpv_status_is() { status_is $mpv_name "$1"; }
mpv_title_is() { title_is $mpv_name "$1"; }
