#!/usr/bin/env bash
# tunelet-desktop on screens of twice the density (Xvfb, the private session
# bus dbus-run-session gives this script): with Xft.dpi 192 in the X resources,
# and with a monitor whose millimetres make 200 dpi, the player keeps its 175
# points as a 350-pixel window, drawn at that density: its picture halved is
# the 1x picture, and its edges are far sharper than the 1x picture stretched.
# usage: run-scale.sh PROGRAM WORK_DIR
set -u
(( $# == 2 )) || { echo "usage: run-scale.sh PROGRAM WORK_DIR"; exit 2; }
program=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
tools=(Xvfb xrdb xdotool xwininfo import convert compare)
source "$here/begin-test.sh"
unset GDK_SCALE

# Runs the player on a fresh Xvfb of SCREEN with XVFB_ARGS and the X resources RESOURCES, and
# saves its window as NAME.png and its width and height in NAME.size.
shoot() { # NAME RESOURCES SCREEN XVFB_ARGS...
  local name=$1 resources=$2; shift 2
  start_x "$@"
  [[ -n $resources ]] && echo "$resources" | xrdb -merge
  xsetroot -solid '#3050a0' 2>/dev/null
  "$program" >desktop-$name.out 2>&1 &
  desk_pid=$!
  await_player $desk_pid desktop-$name.out
  # Once the picture is still (the artwork's first cross-fade is over): two shots alike.
  still() {
    import -window "$window" $name.png
    sleep 0.3
    import -window "$window" $name-again.png
    [[ $(compare -metric AE $name.png $name-again.png null: 2>&1) == 0 ]]
  }
  wait_for 20 still || fail "$name: the player's picture never came to rest"
  xwininfo -id "$window" | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}' >$name.size
  kill $desk_pid
  wait $desk_pid 2>/dev/null
  desk_pid=
  kill $xvfb
  wait $xvfb 2>/dev/null
}

shoot plain "" 1280x800x24 -dpi 96
shoot resources "Xft.dpi: 192" 1280x800x24 -dpi 96
shoot monitor "" 2560x1600x24 -dpi 200
[[ $(cat plain.size) == "175 175" ]] || fail "at 96 dpi the window is $(cat plain.size), not 175 x 175"
edges() { convert "$1" -colorspace gray -morphology Edge Diamond:1 -evaluate pow 2 -format '%[fx:mean]' info:; }
convert plain.png -filter point -resize 200% plain-stretched.png
for name in resources monitor; do
  [[ $(cat $name.size) == "350 350" ]] || { fail "$name at 2x: the window is $(cat $name.size), not 350 x 350"; continue; }
  # Halved, the same picture as at 1x (the player's size in points, its look), edges aside.
  convert $name.png -resize 50% -blur 0x1 $name-halved.png
  convert plain.png -blur 0x1 plain-blurred.png
  same=$(compare -metric RMSE $name-halved.png plain-blurred.png null: 2>&1 | sed 's/.*(\(.*\))/\1/')
  awk -v e="$same" 'BEGIN{exit !(e < 0.05)}' || fail "$name at 2x halved differs from 1x by $same"
  # Drawn at the density, not stretched: its edges are steps of a pixel, where the 1x
  # picture stretched (the sharper way, pixel by pixel) has ramps of two. The energy of an
  # edge filter tells: at least twice the stretched picture's.
  crisp=$(edges $name.png) stretched=$(edges plain-stretched.png)
  awk -v c="$crisp" -v s="$stretched" 'BEGIN{exit !(c > 2 * s)}' ||
    fail "$name at 2x is not drawn at the density: edge energy $crisp against $stretched stretched"
done
(( failed )) && { echo "--- output"; cat desktop-*.out; }
exit $failed
