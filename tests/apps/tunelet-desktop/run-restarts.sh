#!/usr/bin/env bash
# tunelet-desktop keeps one size across restarts on any screen: for each case
# of the table, a fresh Xvfb of that size with openbox (and the private
# session bus dbus-run-session gives this script), the player started, dragged
# by an odd amount, quit, and started again. Every frame of each start is the
# same square, of the size the scale gives the 175-point player, and the
# restart shows it where the drag left it (and, once, where another program
# moved its window through the window manager). One case names the Wayland driver
# for SDL in the environment, as a Wayland session does: it still takes X11.
# usage: run-restarts.sh PROGRAM WORK_DIR
set -u
(( $# == 2 )) || { echo "usage: run-restarts.sh PROGRAM WORK_DIR"; exit 2; }
program=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
tools=(Xvfb openbox xdotool xwininfo xrdb)
source "$here/begin-test.sh"
unset GDK_SCALE SDL_VIDEODRIVER WAYLAND_DISPLAY

# Records the geometry of `window` for a second into frames-NAME.txt; prints the one frame
# it had, or fails the case when it moved or changed size meanwhile or was not square.
frames() { # NAME
  local until=$(( $(date +%s%N) + 1000000000 )) x y w h
  : >"frames-$1.txt"
  while (( $(date +%s%N) < until )); do geometry >>"frames-$1.txt"; done
  sort -u "frames-$1.txt" >"frames-$1.distinct"
  (( $(wc -l <"frames-$1.distinct") == 1 )) || { fail "$1: the window changed: $(cat "frames-$1.distinct")"; return; }
  read -r x y w h <"frames-$1.distinct"
  (( w == h )) || fail "$1: a frame of $w x $h is not square"
  echo "$x $y $w $h"
}
quit_player() {
  "$program" --quit >>quit.out 2>&1 || fail "--quit: $(cat quit.out)"
  wait "$desk_pid"
  desk_pid=
}

# name           screen          X resources     pixels  environment
cases=(
  "even          1024x768x24     -               175     -"
  "odd           1023x767x24     -               175     -"
  "odd-2x        1025x769x24     Xft.dpi:192     350     -"
  "wayland-named 1280x801x24     Xft.dpi:192     350     SDL_VIDEODRIVER=wayland"
)
for row in "${cases[@]}"; do
  read -r name screen resources pixels environment <<<"$row"
  export XDG_CONFIG_HOME=$work/$name/config
  log=$XDG_CONFIG_HOME/tunelet12/var/log/system.log
  start_x "$screen"
  [[ $resources == - ]] || echo "${resources/:/: }" | xrdb -merge
  start_openbox
  environment=(${environment/#-/})
  env "${environment[@]}" "$program" >>"desktop-$name.out" 2>&1 &
  desk_pid=$!
  await_player $desk_pid "desktop-$name.out"
  read -r _ _ w _ < <(frames "$name-first")
  [[ $w == "$pixels" ]] || fail "$name: the first start's window is $w pixels wide, not $pixels"
  drag_by 117 83
  settle || fail "$name: the player never came to rest after the drag"
  read -r dx dy _ _ < <(geometry)
  quit_player
  env "${environment[@]}" "$program" >>"desktop-$name.out" 2>&1 &
  desk_pid=$!
  await_player $desk_pid "desktop-$name.out"
  read -r x y w _ < <(frames "$name-again")
  [[ $w == "$pixels" ]] || fail "$name: after a restart the window is $w pixels wide, not $pixels"
  # The place is kept as a whole-point reference: within a point of where the drag left it.
  point=$(( pixels / 175 ))
  (( (x - dx) ** 2 <= point ** 2 && (y - dy) ** 2 <= point ** 2 )) ||
    fail "$name: the restart showed the player at $x $y, the drag left it at $dx $dy"
  if [[ $name == even ]]; then
    # Moved by another program through the window manager: the player follows its window, and
    # that place is the one kept.
    xdotool windowmove "$window" 101 89
    followed() { grep -q "keeps the player's window at 101, 89" "$log"; }
    wait_for 20 followed || fail "the player did not follow its window moved by another program: $(cat "$log")"
    quit_player
    "$program" >>"desktop-$name.out" 2>&1 &
    desk_pid=$!
    await_player $desk_pid "desktop-$name.out"
    read -r x y _ _ < <(frames "$name-moved")
    [[ "$x $y" == "101 89" ]] || fail "after a move by another program the restart showed the player at $x $y"
  fi
  quit_player
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  pids=()
done
exit $failed
