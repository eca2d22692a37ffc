#!/usr/bin/env bash
# tunelet-desktop with two real mpv on a virtual X server (Xvfb, openbox) and a
# private session bus: the right button with nothing playing does what a long
# press does (it starts the desktop's default audio player, a desktop entry
# that leaves a mark), the plain wheel changes the followed mpv's volume over
# the bus (Ctrl + wheel does not), the middle button and Tab go to the next
# player, whose name shows on the player for a moment (read off a screenshot),
# a press on mpv, which cannot raise its window, says so once in the log, and
# --player follows the player it names.
# usage: run-players.sh PROGRAM WORK_DIR
set -u
(( $# == 2 )) || { echo "usage: run-players.sh PROGRAM WORK_DIR"; exit 2; }
program=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
tools=(mpv ffmpeg busctl Xvfb openbox xdotool xprop xwininfo import convert)
source "$here/begin-test.sh"
source "$here/../../support/mpris-session.sh"
mpv_session
# The desktop's default audio player: a desktop entry that counts its starts.
mkdir -p data/applications config
printf '[Desktop Entry]\nType=Application\nName=Test Tones\nMimeType=audio/mpeg;\nExec=sh -c "echo started >> %s/started"\n' \
  "$work" > data/applications/org.example.TestTones.desktop
printf '[Default Applications]\naudio/mpeg=org.example.TestTones.desktop\n' > config/mimeapps.list

start_x 1024x768x24
start_openbox
"${user[@]}" "$program" >desktop.out 2>&1 &
desk_pid=$!
await_player $desk_pid
settle
read -r x y w h < <(geometry)
cx=$(( x + w / 2 )) cy=$(( y + h / 2 ))
starts() { [[ -e started ]] && (( $(wc -l < started) == $1 )); }

# Nothing plays: a right click, quick as clicks are, does what a long press does.
xdotool mousemove $cx $cy click 3
wait_for 20 starts 1 || fail "a right click with nothing playing did not start the default audio player"
sleep 1
xdotool mousemove $cx $cy mousedown 1 sleep 0.8 mouseup 1
wait_for 20 starts 2 || fail "a long press with nothing playing did not start the default audio player"
grep -q "no player to send command" "$log" && fail "a press with nothing playing was taken for a tap: $(grep command "$log")"

first=$mpv_name
mpv_run --loop-playlist=inf media/1-alpha.ogg >/dev/null 2>&1
pids+=($!)
wait_for 20 title_is $first "Alpha Tone" || fail "the first mpv did not play"
mpv_run --loop-playlist=inf media/2-beta.ogg >/dev/null 2>&1
pids+=($!)
second=org.mpris.MediaPlayer2.mpv.instance$!
wait_for 20 title_is $second "Beta Tone" || fail "the second mpv did not play"
volume() { property "$1" Volume | awk '{print $2}'; }
volume_is() { awk -v v="$(volume "$1")" -v want="$2" 'BEGIN{exit !(v != "" && v - want < 0.001 && want - v < 0.001)}'; }
# The name a screenshot shows along the player's top: the note is dark on the red cover (and
# on the volume overlay's grey).
top() { # the mean red and green there, 0 to 255
  import -window root screen.png
  convert screen.png -crop 40x12+$(( cx - 20 ))+$(( y + 14 )) -format "%[fx:int(255*mean.r)] %[fx:int(255*mean.g)]" info:
}
dark_top() { read -r r g < <(top); (( r < 150 && g < 150 )); }
red_top() { read -r r g < <(top); (( r > 200 && g < 80 )); }
wait_for 20 red_top || fail "the player does not show the songs' red cover"

# The latest to play is followed: the wheel turns its volume, a step of 1/16 per notch.
xdotool mousemove $cx $cy click 5 click 5 sleep 0.3 click 4
wait_for 20 volume_is $second 0.9375 || fail "the wheel over the player set the second mpv to $(volume $second), not 0.9375"
volume_is $first 1 || fail "the wheel changed the first mpv too: $(volume $first)"
wait_for 20 red_top || fail "the player's top is not the cover again after the volume overlay"

# The middle button: the next player in turn, its name shown on the player for a moment.
xdotool mousemove $cx $cy click 2
wait_for 5 dark_top || fail "no name shown on the player after the middle click"
cp screen.png middle-click.png
xdotool mousemove $cx $cy click 5
wait_for 20 volume_is $first 0.9375 || fail "after the middle click the wheel set the first mpv to $(volume $first)"
# Tab, while the player has the keyboard: the next one again.
wait_for 20 red_top
xdotool windowactivate --sync "$window" 2>/dev/null; xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Tab
wait_for 5 dark_top || fail "no name shown on the player after Tab"
xdotool mousemove $cx $cy click 5
wait_for 20 volume_is $second 0.875 || fail "after Tab the wheel set the second mpv to $(volume $second)"

# A firm press and a long press on mpv, which cannot raise its window: one line says so.
xdotool mousemove $cx $cy click 3 sleep 1 mousedown 1 sleep 0.8 mouseup 1
sleep 1
said=$(grep -c "cannot bring its window to the front" "$log")
(( said == 1 )) || fail "two presses on mpv said $said times that it cannot raise its window"

# Ctrl + wheel is the size, not the volume.
xdotool mousemove $cx $cy keydown ctrl click 4 keyup ctrl
sleep 1
volume_is $second 0.875 || fail "Ctrl + wheel changed the volume: $(volume $second)"

# --player: a start of its own follows the named player, not the latest to play.
kill "$desk_pid"
wait "$desk_pid"
"${user[@]}" "$program" --player "$first" >>desktop.out 2>&1 &
desk_pid=$!
await_player $desk_pid
settle || fail "the player's window did not come to rest with --player"
read -r x y w h < <(geometry)
xdotool mousemove $(( x + w / 2 )) $(( y + h / 2 )) click 5
wait_for 20 volume_is $first 0.875 || fail "with --player $first the wheel set it to $(volume $first)"
volume_is $second 0.875 || fail "with --player $first the wheel changed the other mpv: $(volume $second)"

(( failed )) && { echo "--- desktop.out"; cat desktop.out; }
exit $failed
