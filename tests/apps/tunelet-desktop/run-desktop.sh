#!/usr/bin/env bash
# tunelet-desktop on a virtual X server (Xvfb on a free display, with openbox
# as the window manager) and the private session bus that dbus-run-session
# gives this script, following a real mpv with its MPRIS plugin. Input is
# synthesised with XTest (xdotool); what is checked is what the X server, mpv
# and the programs report: the window's place, size and state, the press
# starting the default app's desktop entry, a live settings change, mpv's
# status, song and volume, the place remembered after a restart (also when
# SIGTERM ends it in the middle of a drag, and the first drag after that under
# the pointer resting where the window came back), the press raising a player
# that can raise, and a screenshot of the whole screen.
# usage: run-desktop.sh PROGRAM SETTINGS_SIM FAKE_MPRIS_PLAYER WORK_DIR
set -u
(( $# == 4 )) || { echo "usage: run-desktop.sh PROGRAM SETTINGS_SIM FAKE_MPRIS_PLAYER WORK_DIR"; exit 2; }
program=$1 settings=$2 fake=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
tools=(mpv ffmpeg busctl Xvfb openbox xdotool xprop xwininfo xmessage import convert)
source "$here/begin-test.sh"
source "$here/../../support/mpris-session.sh"
mpv_session
XDG_DATA_HOME=$work/data
# A program of the desktop for the press to start: it leaves a mark.
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=Test Tones\nCategories=AudioVideo;Audio;Player;\nExec=sh -c "echo started > %s/started"\n' \
  "$work" > "$XDG_DATA_HOME/applications/org.example.TestTones.desktop"
width=1280 height=800
start_x ${width}x${height}x24
start_openbox
# The other window the player floats over: a blue one across the middle of the screen.
xmessage -bg '#1040ff' -fg '#1040ff' -geometry 800x500+240+150 -title under " " >/dev/null 2>&1 &
pids+=($!)

start_desktop() {
  "${user[@]}" "$program" >>desktop.out 2>&1 &
  desk_pid=$!
  await_player $desk_pid
  # The player flies into the system-wide window in 0.6 s.
  settle || fail "the player's window never came to rest"
}
stop_desktop() {
  kill "$desk_pid"; wait "$desk_pid" 2>/dev/null; desk_pid=
}
centre() { read -r x y w h < <(geometry); echo $(( x + w / 2 )) $(( y + h / 2 )); }
# Size conditions for wait_for.
width_in() { read -r _ _ ww wh < <(geometry); (( ww >= $1 && ww <= $2 && wh >= $1 && wh <= $2 )); }

start_desktop

# Nothing plays: a firm press (the right button held) starts the settings' default app, a
# desktop entry, chosen with settings-sim while the player runs; the player stays shown.
"${user[@]}" "$settings" --desktop set options defaultApp org.example.TestTones >settings.out 2>&1 ||
  fail "settings-sim could not choose the desktop entry: $(cat settings.out)"
# The player rebuilds itself and flies back into its window (the program's log says when).
reshown() { (( $(grep -c "shown again after a settings change" "$log") >= $1 )); }
wait_for 20 reshown 1 && await_player $desk_pid && settle || fail "the player left the screen after a settings change"
read -r cx cy < <(centre)
xdotool mousemove $cx $cy mousedown 3 sleep 0.8 mouseup 3
wait_for 20 test -e started || fail "the press did not start the default app's desktop entry"
# A live change of the look: the grabber size, seen at once on a double click.
"${user[@]}" "$settings" --desktop set options grabberSize 40 >>settings.out 2>&1 || fail "settings-sim: $(cat settings.out)"
wait_for 20 reshown 2 && await_player $desk_pid && settle || fail "the player left the screen after the second settings change"
read -r cx cy < <(centre)
xdotool mousemove $cx $cy click --repeat 2 --delay 80 1
wait_for 20 width_in 69 71 || fail "after grabberSize 40 the grabber window is $(geometry), not 70 wide"
settle
read -r cx cy < <(centre)
xdotool mousemove $cx $cy click --repeat 2 --delay 80 1
wait_for 20 width_in 175 175 || fail "a double click did not bring the player back: $(geometry)"
settle

mpv_run media/1-alpha.ogg media/2-beta.ogg media/3-gamma.ogg
pids+=($!)
wait_for 20 mpv_title_is "Alpha Tone" || fail "mpv did not start playing"

# The window is the player: 175 points (pixels), centred as the player's default place puts
# it, above other windows and out of the taskbar and switcher.
read -r x y w h < <(geometry)
[[ "$w $h" == "175 175" ]] || fail "window size $w x $h, not the player's 175 x 175"
expected_x=$(awk -v W=$width 'BEGIN{c=int(W-175)*0.5+88; print int(c-87.5+0.999999)}')
expected_y=$(awk -v H=$height 'BEGIN{c=int(H-175)*0.5+88; print int(c-87.5+0.999999)}')
[[ "$x $y" == "$expected_x $expected_y" ]] || fail "window at $x,$y, not the player's $expected_x,$expected_y"
state=$(xprop -id "$window" _NET_WM_STATE _NET_WM_WINDOW_TYPE)
for atom in _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER _NET_WM_WINDOW_TYPE_UTILITY; do
  grep -q $atom <<<"$state" || fail "the window lacks $atom: $state"
done
xprop -id "$window" _MOTIF_WM_HINTS | grep -q "0x2, 0x0, 0x0" || fail "the window has decorations"

# The screenshot: the artwork's red over the blue window, the blue showing through the
# window's rounded corner and all around.
shot() { import -window root screen.png; }
pixel() { convert screen.png -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
# Near a colour: each channel within 12 (the artwork is a JPEG).
near() { # x y r g b
  local r g b; read -r r g b < <(pixel $1 $2)
  (( r - $3 <= 12 && $3 - r <= 12 && g - $4 <= 12 && $4 - g <= 12 && b - $5 <= 12 && $5 - b <= 12 ))
}
read -r cx cy < <(centre)
# Once the player shows mpv's song (its red cover).
shows_red() { shot; near $(( cx - 40 )) $(( cy - 40 )) 255 0 0; }
wait_for 20 shows_red ||
  fail "the player's artwork is not red on the screen: $(pixel $(( cx - 40 )) $(( cy - 40 )))"
near $x $y 16 64 255 || fail "the window's corner is not see-through: $(pixel $x $y)"
near $(( x - 10 )) $(( y + 50 )) 16 64 255 || fail "the other window is not beside the player: $(pixel $(( x - 10 )) $(( y + 50 )))"

# A click plays or pauses.
xdotool mousemove $cx $cy click 1
wait_for 20 mpv_status_is Paused || fail "a click did not pause mpv: $(mpv_property PlaybackStatus)"
xdotool mousemove $cx $cy click 1
wait_for 20 mpv_status_is Playing || fail "a second click did not play mpv: $(mpv_property PlaybackStatus)"

# A quick flick to the left skips to the next song.
sleep 0.5
xdotool mousemove $cx $cy mousedown 1 mousemove $(( cx - 20 )) $cy mousemove $(( cx - 50 )) $cy \
  mousemove $(( cx - 80 )) $cy mouseup 1
wait_for 20 mpv_title_is "Beta Tone" || fail "a flick did not skip mpv: $(mpv_property Metadata)"

# The volume slider is mpv's volume: the first move of a touch on it sets the level under
# the finger (a point 63 into the 147-point slider, whose knob is 31 wide: about 0.41).
read -r x y w h < <(geometry)
mpv_volume() { mpv_property Volume | awk '{print $2}'; }
xdotool mousemove $(( x + 14 + 60 )) $(( y + 146 )) mousedown 1 sleep 0.05 mousemove $(( x + 14 + 63 )) $(( y + 146 )) \
  sleep 0.05 mouseup 1
turned_down() { awk -v v="$(mpv_volume)" 'BEGIN{exit !(v != "" && v > 0.35 && v < 0.47)}'; }
wait_for 20 turned_down || fail "the volume slider did not set mpv to 0.41: $(mpv_volume)"
read -r cx cy < <(centre)

# A slow drag moves the window with the player, within the screen.
xdotool mousemove $cx $cy mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $(( cx + step * 30 )) $(( cy + step * 20 )); sleep 0.05
done
sleep 0.3
xdotool mouseup 1
# The pan begins once the swipes have failed, a few points behind the pointer.
dragged() { read -r dx dy dw dh < <(geometry); (( dx - x > 250 && dx - x <= 300 && dy - y > 160 && dy - y <= 200 )); }
wait_for 20 dragged && settle || fail "the drag by 300,200 put the window at $(geometry) from $x,$y"
read -r dx dy dw dh < <(geometry)
# Past the right edge: first a little aslant (no swipe), then far out; the player stops flush.
xdotool mousemove $(( dx + 80 )) $(( dy + 80 )) mousedown 1 sleep 0.1 mousemove $(( dx + 90 )) $(( dy + 90 )) \
  sleep 0.6 mousemove $(( width + 400 )) $(( dy + 90 )) sleep 0.3 mousemove $(( width + 500 )) $(( dy + 90 )) \
  sleep 0.3 mouseup 1
flush() { read -r ex ey ew eh < <(geometry); (( ex + ew == width )); }
wait_for 20 flush && settle || fail "a drag past the right edge left the window at $(geometry), not flush with the edge"
read -r ex ey ew eh < <(geometry)

# Remembered after a restart.
stop_desktop
start_desktop
read -r rx ry rw rh < <(geometry)
[[ "$rx $ry" == "$ex $ey" ]] || fail "after a restart the window is at $rx,$ry, not where it was left ($ex,$ey)"

# Ctrl + wheel scales the player and the window, within the player's bounds.
read -r cx cy < <(centre)
xdotool mousemove $cx $cy keydown ctrl click --repeat 3 --delay 50 4 keyup ctrl
wait_for 20 width_in 180 220 || fail "Ctrl + wheel up did not grow the window: $(geometry)"
# A pinch ends 0.3 s after its last notch; a later notch is a new pinch.
settle
xdotool mousemove $cx $cy keydown ctrl click --repeat 30 --delay 20 4 keyup ctrl
# 218.75 and 131.25 points, rounded out to whole pixels from wherever the player stands.
wait_for 20 width_in 218 220 && settle && width_in 218 220 || fail "Ctrl + wheel did not stop at 1.25 times: $(geometry)"
xdotool mousemove $cx $cy keydown ctrl click --repeat 40 --delay 20 5 keyup ctrl
wait_for 20 width_in 131 133 && settle && width_in 131 133 || fail "Ctrl + wheel down did not stop at 0.75 times: $(geometry)"
read -r sx sy sw sh < <(geometry)
(( sx >= 0 && sy >= 0 && sx + sw <= width && sy + sh <= height )) || fail "the scaled window left the screen"

# A double click makes the grabber window, and another the player again.
read -r cx cy < <(centre)
xdotool mousemove $cx $cy click --repeat 2 --delay 80 1
wait_for 20 width_in 70 72 && settle || fail "a double click did not make the 40 % grabber window: $(geometry)"
read -r cx cy < <(centre)
xdotool mousemove $cx $cy click --repeat 2 --delay 80 1
wait_for 20 width_in 131 133 && settle || fail "a second double click did not bring the player back: $(geometry)"

# A panel along the top (the other window reserves 300 pixels there): the usable area
# shrinks and the player is laid out inside it, at the same relative place.
read -r bx by bw bh < <(geometry)
under=$(xdotool search --name '^under$' | head -1)
xprop -id "$under" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "0,0,300,0,0,0,0,0,0,$(( width - 1 )),0,0"
below_panel() { read -r px py pw ph < <(geometry); (( py >= 300 && py + ph <= height && py != by )); }
wait_for 20 below_panel || fail "with a 300-pixel panel on top the player is at $(geometry)"
xprop -id "$under" -remove _NET_WM_STRUT_PARTIAL
back() { [[ "$(geometry)" == "$bx $by $bw $bh" ]]; }
wait_for 20 back || fail "without the panel the player is at $(geometry), not back at $bx $by $bw $bh"

# A player that can raise its window is raised by the press: the test's own small player,
# which counts the Raise calls it gets, is followed once it starts playing.
"$fake" fake normal Playing >fake.out 2>&1 &
pids+=($!)
fake_raised() {
  [[ $(busctl --user get-property org.mpris.MediaPlayer2.fake /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2 \
    Raised 2>/dev/null) == "u $1" ]]
}
wait_for 20 fake_raised 0 || fail "the fake player did not start"
# Followed once it shows its song: mpv's red cover gives way to the default artwork.
settle
read -r cx cy < <(centre)
not_red() { shot; ! near $(( cx - 40 )) $(( cy - 40 )) 255 0 0; }
wait_for 20 not_red || fail "the player did not follow the fake player"

xdotool mousemove $cx $cy mousedown 3 sleep 0.8 mouseup 3
wait_for 20 fake_raised 1 || fail "the press did not raise the playing player"

# SIGTERM in the middle of a drag ends the program at once, with the place the drag had reached
# kept: the finger lifts there and the place is written before the program ends. The drag goes
# towards the middle of the screen, first a little aslant and a rest so that no swipe takes it.
read -r rx ry _ _ < <(geometry)
read -r cx cy < <(centre)
ux=$(( cx > width / 2 ? -1 : 1 )) uy=$(( cy > height / 2 ? -1 : 1 ))
xdotool mousemove $cx $cy mousedown 1 sleep 0.1 mousemove $(( cx + 10 * ux )) $(( cy + 10 * uy )) sleep 0.6
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $(( cx + (10 + step * 29) * ux )) $(( cy + (10 + step * 19) * uy )); sleep 0.05
done
held() { read -r hx hy _ _ < <(geometry); (( (hx - rx) * ux > 250 && (hy - ry) * uy > 160 )); }
wait_for 20 held && settle || fail "the drag held by $(( 300 * ux )),$(( 200 * uy )) put the window at $(geometry) from $rx,$ry"
read -r hx hy _ _ < <(geometry)
kill -TERM "$desk_pid"
wait_while_running "$desk_pid" 5 false
ended=$?
wait "$desk_pid"
status=$?
desk_pid=
xdotool mouseup 1
(( ended == 1 && status == 0 )) || fail "SIGTERM during a drag ended the program with status $status (or not within 5 s)"
start_desktop
# The place is kept as the player's whole-point reference, so within a pixel of the
# half-point place a drag can leave it at.
read -r tx ty _ _ < <(geometry)
(( tx - hx <= 1 && hx - tx <= 1 && ty - hy <= 1 && hy - ty <= 1 )) ||
  fail "after SIGTERM during a drag and a restart the window is at $tx,$ty, not where the drag had it ($hx,$hy)"

# The window came back under the pointer, which has not moved since: the first press is the
# one that focuses the window, and the drag it starts still moves the player, back and forth
# by 300,200 (aslant and with a rest first so that no swipe takes it). Whether the focus
# would cost the drag its motion is a race with the window manager, so the other window
# takes the focus again and the pointer, resting on the player, presses twice more.
drag_from_rest() { # SIGN
  local X Y fx fy; eval "$(xdotool getmouselocation --shell)"
  read -r fx fy _ _ < <(geometry)
  xdotool mousedown 1 sleep 0.1 mousemove $(( X + $1 * 10 * ux )) $(( Y + $1 * 10 * uy )) sleep 0.6
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $(( X + $1 * (10 + step * 29) * ux )) $(( Y + $1 * (10 + step * 19) * uy )); sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  moved() { read -r mx my _ _ < <(geometry); (( (mx - fx) * ux * $1 > 250 && (my - fy) * uy * $1 > 160 )); }
  wait_for 20 moved $1 && settle || fail "a press focusing the player under a resting pointer and its drag left the window at $(geometry) from $fx,$fy"
}
drag_from_rest -1
for sign in 1 -1; do
  xdotool windowactivate --sync "$under" 2>/dev/null
  drag_from_rest $sign
done

stop_desktop
(( failed )) && { echo "--- desktop.out"; cat desktop.out; }
exit $failed
