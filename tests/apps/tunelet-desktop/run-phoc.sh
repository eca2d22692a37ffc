#!/usr/bin/env bash
# tunelet-desktop natively on phoc, the compositor of a Linux phone's shell: headless, without
# XWayland, on a phone's screen (720 x 1440 pixels at scale 2), and the private session bus that
# dbus-run-session gives this script, following a real mpv with its MPRIS plugin. Input comes
# from a virtual pointer plugged into phoc's seat; what is checked is what the compositor shows
# (grim's screenshots) and what mpv reports: the player as a layer surface at its default place,
# 175 points drawn in 350 pixels of its own, a click pausing mpv, a drag moving it, and the place
# kept across a restart.
# usage: run-phoc.sh PROGRAM VIRTUAL_POINTER WORK_DIR
set -u
(( $# == 3 )) || { echo "usage: run-phoc.sh PROGRAM VIRTUAL_POINTER WORK_DIR"; exit 2; }
program=$1 pointer=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
tools=(phoc grim mpv ffmpeg busctl convert compare)
source "$here/begin-test.sh"
source "$here/../../support/mpris-session.sh"
mpv_session
unset DISPLAY WAYLAND_DISPLAY
# The screen in points (pixels halved).
width=360 height=720

# phoc refuses to run as root as sway does: then it runs as nobody, in a runtime folder of its
# own.
compositor_runtime phoc
cat >"$runtime/phoc.ini" <<EOF
[core]
xwayland=false

[output:HEADLESS-1]
mode = 720x1440
scale = 2
EOF
chmod 644 "$runtime/phoc.ini"
phoc_pid=
cleanup() {
  [[ -n $desk_pid ]] && kill "$desk_pid" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [[ -n ${VP_PID:-} ]] && kill "$VP_PID" 2>/dev/null
  [[ -n $phoc_pid ]] && kill "$phoc_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$runtime"
}
"${as_compositor[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 phoc -C "$runtime/phoc.ini" >phoc.log 2>&1 &
phoc_pid=$!
socket() { [[ -S $runtime/wayland-0 ]]; }
wait_while_running $phoc_pid 20 socket || { echo "phoc did not start"; cat phoc.log; exit 1; }
export WAYLAND_DISPLAY=$runtime/wayland-0
pointer_start "$pointer"

# The player's box: x y width height in the screen's pixels, from a screenshot (phoc's black
# all around it). phoc draws the cursor into it: it rests in the screen's last corner, and the
# last 32 points of each side are left out.
rest() { pointer to $width $height $width $height; }
player() {
  sleep 0.2
  grim player.png 2>/dev/null || return 1
  convert player.png -crop $(( 2 * width - 64 ))x$(( 2 * height - 64 ))+0+0 +repage -fuzz 4% -trim \
    -format '%[fx:page.x] %[fx:page.y] %w %h' info: 2>/dev/null
}
start_desktop() {
  "${user[@]}" "$program" >>desktop.out 2>&1 &
  desk_pid=$!
  shown() { read -r _ _ pw _ < <(player); (( ${pw:-0} > 300 && ${pw:-0} < 400 )); }
  wait_while_running $desk_pid 60 shown || { fail "the player never showed"; cat desktop.out "$log"; exit 1; }
  settle player || fail "the player never came to rest"
}
stop_desktop() { kill "$desk_pid"; wait "$desk_pid" 2>/dev/null; desk_pid=; }

rest
mpv_run --loop-playlist media/1-alpha.ogg media/2-beta.ogg
pids+=($!)
wait_for 20 mpv_title_is "Alpha Tone" || fail "mpv did not start playing"

start_desktop
grep -q "XWayland" desktop.out && fail "it went through XWayland: $(cat desktop.out)"

# 175 points in 350 pixels, centred as the default place puts it.
read -r x y w h < <(player)
[[ "$w $h" == "350 350" ]] || fail "the player is $w x $h pixels, not 350 x 350"
expected_x=$(( 2 * $(awk -v W=$width 'BEGIN{c=int(W-175)*0.5+88; print int(c-87.5+0.999999)}') ))
expected_y=$(( 2 * $(awk -v H=$height 'BEGIN{c=int(H-175)*0.5+88; print int(c-87.5+0.999999)}') ))
[[ "$x $y" == "$expected_x $expected_y" ]] || fail "the player is at $x,$y, not at $expected_x,$expected_y"
cx=$(( x + w / 2 )) cy=$(( y + h / 2 ))
shows_red() { player >/dev/null; near player.png $(( cx - 80 )) $(( cy - 80 )) 255 0 0; }
wait_for 20 shows_red || fail "the player's artwork is not mpv's red cover: $(pixel player.png $(( cx - 80 )) $(( cy - 80 )))"
# Drawn at the screen's pixels: a picture of half the pixels scaled up loses little when halved
# and doubled again; the player's own edges lose more (0.074 on sway's display of scale 2).
convert player.png -crop ${w}x$h+$x+$y +repage phoc.png
convert phoc.png -scale 50% -scale 200% halved.png
loss=$(compare -metric RMSE phoc.png halved.png null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
awk -v l="${loss:-0}" 'BEGIN{exit !(l > 0.05)}' || fail "the player is not drawn at the screen's pixels (loss $loss)"

# A click pauses and plays (the pointer goes in points).
pointer to $(( cx / 2 )) $(( cy / 2 )) $width $height
pointer press $left && pointer release $left
wait_for 20 mpv_status_is Paused || fail "a click did not pause mpv: $(mpv_property PlaybackStatus)"
pointer press $left && pointer release $left
wait_for 20 mpv_status_is Playing || fail "a second click did not play mpv: $(mpv_property PlaybackStatus)"
sleep 0.5

# A slow drag by 45, 155 points moves it (the pointer back where the click was).
pointer to $(( cx / 2 )) $(( cy / 2 )) $width $height
pointer_drag 45 155
dragged() { read -r dx dy _ _ < <(player); (( dx - x > 70 && dx - x <= 90 && dy - y > 280 && dy - y <= 310 )); }
rest
wait_for 20 dragged && settle player || fail "the drag by 45,155 points put the player at $(player) from $x,$y"
read -r dx dy _ _ < <(player)

# Kept across a restart (within a point).
stop_desktop
start_desktop
read -r rx ry _ _ < <(player)
(( rx - dx <= 2 && dx - rx <= 2 && ry - dy <= 2 && dy - ry <= 2 )) ||
  fail "after a restart the player is at $rx,$ry, not where it was left ($dx,$dy)"
stop_desktop

echo "phoc shows the player; screenshot in $work/phoc.png"
exit $failed
