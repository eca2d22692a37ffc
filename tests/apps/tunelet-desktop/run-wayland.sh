#!/usr/bin/env bash
# tunelet-desktop natively on a Wayland compositor: sway, headless and without
# XWayland, with a panel (swaybar) along the top, and the private session bus
# that dbus-run-session gives this script, following a real mpv with its MPRIS
# plugin. Input comes from a virtual pointer plugged into sway's seat; what is
# checked is what the compositor shows (grim's screenshots) and what mpv
# reports: the player at its default place inside the area the panel leaves
# free, exactly its size with its corners see-through, a click pausing mpv, a
# drag moving it, the place kept across a restart, and on a second display of
# scale 2 the player drawn with twice the pixels.
# usage: run-wayland.sh PROGRAM VIRTUAL_POINTER WORK_DIR
set -u
(( $# == 3 )) || { echo "usage: run-wayland.sh PROGRAM VIRTUAL_POINTER WORK_DIR"; exit 2; }
program=$1 pointer=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
tools=(sway swaymsg grim mpv ffmpeg busctl convert)
source "$here/begin-test.sh"
source "$here/../../support/mpris-session.sh"
mpv_session
unset DISPLAY WAYLAND_DISPLAY
width=1280 height=800

# sway refuses to run as root: then it runs as nobody, in a runtime folder of its own outside
# the work folder (which other users may not be able to enter). The programs here reach its
# socket by its full path.
compositor_runtime sway
cat >"$runtime/config" <<EOF
xwayland disable
output HEADLESS-1 resolution ${width}x${height} position 0 0 bg #1040ff solid_color
# The cursor is drawn into the screenshots: it hides while the pointer rests.
seat * hide_cursor 100
bar {
  output HEADLESS-1
  position top
  # An even usable height: the default place is on whole points.
  height 30
  colors {
    background #000000
  }
}
EOF
sway_pid=
cleanup() {
  [[ -n $desk_pid ]] && kill "$desk_pid" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [[ -n ${VP_PID:-} ]] && kill "$VP_PID" 2>/dev/null
  [[ -n $sway_pid ]] && kill "$sway_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$runtime"
}

"${as_compositor[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$runtime/config" >sway.log 2>&1 &
sway_pid=$!
sockets() { compgen -G "$runtime/wayland-[0-9]" >/dev/null && compgen -G "$runtime/sway-ipc.*.sock" >/dev/null; }
wait_while_running $sway_pid 20 sockets || { echo "sway did not start"; cat sway.log; exit 1; }
export WAYLAND_DISPLAY SWAYSOCK
WAYLAND_DISPLAY=$(compgen -G "$runtime/wayland-[0-9]" | head -1)
SWAYSOCK=$(compgen -G "$runtime/sway-ipc.*.sock" | head -1)
# The area the panel leaves free: the workspace's rectangle.
usable() { swaymsg -t get_workspaces | tr -d ' \n' | grep -o '"rect":{[^}]*}' | head -1 | tr -dc '0-9,' | tr , ' '; }
panel_up() { read -r _ uy _ uh < <(usable); (( uy > 0 && uh < height )); }
wait_for 20 panel_up || fail "swaybar reserved no room at the top: $(usable)"
read -r ux uy uw uh < <(usable)

pointer_start "$pointer"
# at X Y: the seat's cursor warps there (layout points).
at() { swaymsg -q seat seat0 cursor set "$1" "$2"; }

# The player's box on output OUTPUT: x y width height in the output's pixels, from a screenshot
# (the blue background all around it).
box() { # OUTPUT [HEIGHT TOP]
  sleep 0.2
  grim -o "$1" "box-$1.png" 2>/dev/null || return 1
  convert "box-$1.png" -crop "x$(( ${2:-$height} - ${3:-0} ))+0+${3:-0}" +repage -fuzz 4% -trim \
    -format '%[fx:page.x] %[fx:page.y+'"${3:-0}"'] %w %h' info: 2>/dev/null
}
player() { box HEADLESS-1 $height $(( uy + 2 )); }
second() { box HEADLESS-2 800 0; }
where=player # the box of the display the player is on
start_desktop() { # ARGS...
  "${user[@]}" "$program" "$@" >>desktop.out 2>&1 &
  desk_pid=$!
  shown() { read -r _ _ pw _ < <($where); (( ${pw:-0} > 100 && ${pw:-0} < 400 )); }
  wait_while_running $desk_pid 60 shown || { fail "the player never showed"; cat desktop.out "$log"; exit 1; }
  settle $where || fail "the player never came to rest"
}
stop_desktop() { kill "$desk_pid"; wait "$desk_pid" 2>/dev/null; desk_pid=; }

mpv_run --loop-playlist media/1-alpha.ogg media/2-beta.ogg
pids+=($!)
wait_for 20 mpv_title_is "Alpha Tone" || fail "mpv did not start playing"

start_desktop
grep -q "XWayland" desktop.out && fail "it went through XWayland: $(cat desktop.out)"

# The player: 175 points, centred in the area below the panel as the default place puts it.
read -r x y w h < <(player)
[[ "$w $h" == "175 175" ]] || fail "the player is $w x $h, not 175 x 175"
expected_x=$(awk -v X=$ux -v W=$uw 'BEGIN{c=int(W-175)*0.5+88; print X+int(c-87.5+0.999999)}')
expected_y=$(awk -v Y=$uy -v H=$uh 'BEGIN{c=int(H-175)*0.5+88; print Y+int(c-87.5+0.999999)}')
[[ "$x $y" == "$expected_x $expected_y" ]] || fail "the player is at $x,$y, not at $expected_x,$expected_y"
cx=$(( x + w / 2 )) cy=$(( y + h / 2 ))
shows_red() { player >/dev/null; near box-HEADLESS-1.png $(( cx - 40 )) $(( cy - 40 )) 255 0 0; }
wait_for 20 shows_red || fail "the player's artwork is not mpv's red cover: $(pixel box-HEADLESS-1.png $(( cx - 40 )) $(( cy - 40 )))"
near box-HEADLESS-1.png $x $y 16 64 255 || fail "the player's corner is not see-through: $(pixel box-HEADLESS-1.png $x $y)"
cp box-HEADLESS-1.png screen.png

# A click pauses and plays.
at $cx $cy
pointer press $left && pointer release $left
wait_for 20 mpv_status_is Paused || fail "a click did not pause mpv: $(mpv_property PlaybackStatus)"
pointer press $left && pointer release $left
wait_for 20 mpv_status_is Playing || fail "a second click did not play mpv: $(mpv_property PlaybackStatus)"
sleep 0.5

# A slow drag moves it.
pointer_drag 295 195
dragged() { read -r dx dy _ _ < <(player); (( dx - x > 250 && dx - x <= 300 && dy - y > 160 && dy - y <= 200 )); }
wait_for 20 dragged && settle $where || fail "the drag by 300,200 put the player at $(player) from $x,$y"
read -r dx dy _ _ < <(player)

# Kept across a restart.
stop_desktop
start_desktop
read -r rx ry _ _ < <(player)
(( rx - dx <= 1 && dx - rx <= 1 && ry - dy <= 1 && dy - ry <= 1 )) ||
  fail "after a restart the player is at $rx,$ry, not where it was left ($dx,$dy)"

# A second display of scale 2 (640 x 400 points): the player is 175 points there too, drawn in
# 350 x 350 pixels of its own, not a 175-pixel picture scaled up.
stop_desktop
swaymsg -q create_output
# At the layout's origin: sway 1.7 leaves a moving layer surface's old places undrawn on an
# output elsewhere.
swaymsg -q output HEADLESS-1 position 640 0
swaymsg -q output HEADLESS-2 resolution 1280x800 scale 2 position 0 0 bg '#1040ff' solid_color
where=second
start_desktop --display HEADLESS-2
# Its place there is the same fraction of the screen, which may fall on half a point; a surface
# stands on whole points, so a row or column of the player's pixels may lie outside it.
on_second() { read -r _ _ sw sh < <(second); (( ${sw:-0} >= 349 && ${sw:-0} <= 350 && ${sh:-0} >= 349 && ${sh:-0} <= 350 )); }
wait_for 20 on_second || fail "on the display of scale 2 the player is $(second), not 350 x 350 pixels"
read -r sx sy sw sh < <(second)
# A picture drawn at half the pixels and scaled up loses little when halved and doubled again;
# the player's own 2x pixels (the edges of its shapes) lose more (measured: 0.074, against 0.022
# for the same picture halved and scaled up again bilinearly).
convert box-HEADLESS-2.png -crop ${sw}x${sh}+${sx}+${sy} +repage crisp.png
convert crisp.png -scale 50% -scale 200% halved.png
loss=$(compare -metric RMSE crisp.png halved.png null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
awk -v l="${loss:-0}" 'BEGIN{exit !(l > 0.05)}' || fail "the player on the scale-2 display is not crisp (loss $loss)"
cp crisp.png scale2.png
stop_desktop

echo "sway shows the player; screenshots in $work (screen.png, scale2.png)"
exit $failed
