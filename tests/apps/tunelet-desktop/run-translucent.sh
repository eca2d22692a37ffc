#!/usr/bin/env bash
# tunelet-desktop under a compositing manager (xcompmgr on Xvfb, the private
# session bus dbus-run-session gives this script): at background opacity 40 the
# desktop behind the player (a green window) shows through its background, as
# a screenshot of the root window shows, while the artwork stays opaque.
# usage: run-translucent.sh PROGRAM SETTINGS_SIM WORK_DIR
set -u
(( $# == 3 )) || { echo "usage: run-translucent.sh PROGRAM SETTINGS_SIM WORK_DIR"; exit 2; }
program=$1 settings=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
tools=(Xvfb xcompmgr xdotool xwininfo xmessage import convert)
source "$here/begin-test.sh"

start_x 640x480x24
xmessage -bg '#00c000' -fg '#00c000' -geometry 640x480+0+0 -title under " " >/dev/null 2>&1 &
pids+=($!)
xcompmgr >xcompmgr.log 2>&1 &
pids+=($!)
# It takes the compositing manager's selection with the window it names after itself.
cm_running() { xwininfo -root -children | grep -q '"xcompmgr"'; }
wait_for 30 cm_running || fail "xcompmgr did not start: $(cat xcompmgr.log)"
"$settings" --desktop set options backgroundOpacity 40 >settings.out 2>&1 || fail "settings-sim: $(cat settings.out)"
"$program" >desktop.out 2>&1 &
desk_pid=$!
await_player $desk_pid
grep -q "alpha channel" "$log" ||
  fail "the player did not take an alpha channel under the compositing manager"
read -r x y _ _ < <(geometry)
# A flick up opens the details: the artwork moves to a corner, the background shows below it.
xdotool mousemove $(( x + 88 )) $(( y + 110 )) mousedown 1 mousemove $(( x + 88 )) $(( y + 90 )) \
  mousemove $(( x + 88 )) $(( y + 60 )) mousemove $(( x + 88 )) $(( y + 30 )) mouseup 1
pixel() { convert screen.png -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
# Once the details are open: the background at 40 % over the green (green well above red and
# blue, yet darker than the green), and the artwork in its corner opaque (no green in it).
background=() artwork=()
opened() {
  import -window root screen.png
  read -r -a background < <(pixel $(( x + 20 )) $(( y + 100 )))
  read -r -a artwork < <(pixel $(( x + 30 )) $(( y + 30 )))
  (( background[1] > background[0] + 50 && background[1] > background[2] + 50 && background[1] < 180 &&
     artwork[1] < artwork[0] + 20 ))
}
wait_for 20 opened ||
  fail "through the background: ${background[*]} (wanted green at 40 %), in the artwork: ${artwork[*]} (wanted no green)"
(( failed )) && { echo "--- desktop.out"; cat desktop.out; }
exit $failed
