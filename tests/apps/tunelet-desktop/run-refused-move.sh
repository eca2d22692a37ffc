#!/usr/bin/env bash
# tunelet-desktop's X11 window under a window manager that does not move X11
# windows where they ask: sway, headless, through its XWayland (with the
# private session bus dbus-run-session gives this script). A drag through
# XTest moves the player, the window stays where sway keeps it, and the place
# kept is the one the window reached, not the one the drag asked: the player
# stands over its window, and a restart shows it there.
# usage: run-refused-move.sh PROGRAM WORK_DIR
set -u
(( $# == 2 )) || { echo "usage: run-refused-move.sh PROGRAM WORK_DIR"; exit 2; }
program=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
tools=(sway swaymsg Xwayland xhost xdotool xwininfo)
source "$here/begin-test.sh"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER GDK_SCALE
width=1280 height=800
settings=$XDG_CONFIG_HOME/tunelet12/var/mobile/Library/Preferences/com.vantor.tunelet12.plist

# sway refuses to run as root: then it runs as nobody, in a runtime folder of its own outside
# the work folder (which other users may not be able to enter).
compositor_runtime sway
cat >"$runtime/config" <<EOF
xwayland enable
output HEADLESS-1 resolution ${width}x${height} position 0 0 bg #1040ff solid_color
EOF
# XWayland lets in only sway's user: this one is let in by a client sway starts.
cat >"$runtime/let-in" <<EOF
#!/bin/sh
env | sed -n 's/^DISPLAY=//p' >"$runtime/display.new" && xhost +si:localuser:$(id -un) >"$runtime/xhost.log" 2>&1 &&
  mv "$runtime/display.new" "$runtime/display"
EOF
chmod 755 "$runtime/let-in"
sway_pid=
cleanup() {
  [[ -n $desk_pid ]] && kill "$desk_pid" 2>/dev/null
  [[ -n $sway_pid ]] && kill "$sway_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$runtime"
}
# XWayland takes a free display number among the first few dozen, which servers of other tests
# may all hold for a moment: sway is started again then, a few times, and the test is skipped
# when none was free at any.
start_sway() {
  rm -f "$runtime/display" "$runtime"/sway-ipc.*.sock
  "${as_compositor[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$runtime/config" >sway.log 2>&1 &
  sway_pid=$!
  ipc() { compgen -G "$runtime/sway-ipc.*.sock" >/dev/null; }
  let_in() { [[ -s $runtime/display ]]; }
  no_xwayland() { grep -q "Failed to start Xwayland" sway.log; }
  either() { let_in || no_xwayland; }
  if wait_while_running $sway_pid 20 ipc && ! no_xwayland; then
    SWAYSOCK=$(compgen -G "$runtime/sway-ipc.*.sock" | head -1) swaymsg -q exec "$runtime/let-in"
    wait_while_running $sway_pid 30 either && let_in && return 0
  fi
  kill $sway_pid 2>/dev/null
  wait $sway_pid 2>/dev/null
  sway_pid=
  no_xwayland && return 1
  echo "sway with XWayland did not start"; cat sway.log "$runtime"/xhost.log 2>/dev/null; exit 1
}
for attempt in 1 2 3 4 5; do
  start_sway && break
  (( attempt == 5 )) && { echo "no free X display number for XWayland"; cat sway.log; exit $skip; }
  sleep 1
done
export SWAYSOCK
SWAYSOCK=$(compgen -G "$runtime/sway-ipc.*.sock" | head -1)
export DISPLAY
DISPLAY=$(cat "$runtime/display")

start() {
  "$program" >>desktop.out 2>&1 &
  desk_pid=$!
  await_player $desk_pid
  settle || fail "the player never came to rest"
}
start
read -r x y w h < <(geometry)
drag_by 150 100
# The drag asked for a place sway does not give: the player goes back over its window.
kept() { grep -q "keeps the player's window at $x, $y" "$log"; }
wait_for 20 kept || fail "nothing said of the refused move: $(cat "$log")"
settle || fail "the player never came to rest after the drag"
[[ $(geometry) == "$x $y $w $h" ]] || fail "sway moved the window after all: $(geometry), was $x $y $w $h"
# The place kept: the reference that lays the 175-point player out at the window's place.
reference=$(grep -A1 tuneletCenterRef "$settings" | sed -n 's/.*<string>{\(.*\)}<\/string>.*/\1/p' | tr -d ' ')
awk -F, -v x=$x -v y=$y -v w=$width -v h=$height 'BEGIN { getline; px = $1 * (w - 175) + 0.5; py = $2 * (h - 175) + 0.5;
  exit !((px - x) ^ 2 < 1 && (py - y) ^ 2 < 1) }' <<<"$reference" ||
  fail "the place kept, $reference, is not the window's place $x $y"
"$program" --quit >quit.out 2>&1 || fail "--quit: $(cat quit.out)"
wait "$desk_pid"
desk_pid=
start
[[ $(geometry) == "$x $y $w $h" ]] || fail "after a restart the window is at $(geometry), not $x $y $w $h"
sleep 2
(( $(grep -c "keeps the player's window" "$log") == 1 )) || fail "the restart's window was not where it asked: $(cat "$log")"
exit $failed
