#!/usr/bin/env bash
# tunelet-desktop's life on a desktop: Xvfb with openbox and the private session
# bus dbus-run-session gives this script. One player per display (a second
# start hands over and leaves the first alive with its one window; --quit),
# the ways to quit (Q, Escape, the window manager's close, --quit: each ends it
# with status 0 and its place written), every workspace, the first frame at the
# saved place and square, and a settings folder with odd files in it.
# usage: run-lifecycle.sh PROGRAM WORK_DIR
set -u
(( $# == 2 )) || { echo "usage: run-lifecycle.sh PROGRAM WORK_DIR"; exit 2; }
program=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
tools=(Xvfb openbox xdotool xprop xwininfo wmctrl busctl)
source "$here/begin-test.sh"
settings=$XDG_CONFIG_HOME/tunelet12/var/mobile/Library/Preferences

width=1024 height=768
start_x ${width}x${height}x24
players() { xdotool search --name '^Tunelet12$' 2>/dev/null; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
# Starts it and records the geometry of its window from the first time it is viewable on,
# for 1.5 s, into frames.txt.
start_desktop() {
  "$program" "$@" >>desktop.out 2>&1 &
  desk_pid=$!
  local until
  await_player $desk_pid
  : >frames.txt
  until=$(( $(date +%s%N) + 1500000000 ))
  while (( $(date +%s%N) < until )); do geometry >>frames.txt; done
}
# Ends it by COMMAND and checks that it ended with status 0.
ended_by() { # WHAT COMMAND...
  local what=$1; shift
  "$@"
  wait_while_running "$desk_pid" 10 false
  local ended=$?
  wait "$desk_pid"
  local status=$?
  desk_pid=
  (( ended == 1 && status == 0 )) || fail "$what: status $status (or still running after 10 s)"
}
# The next start shows the player at X Y from its first frame on: within 2 pixels, as the
# place is kept as a whole-point reference and the finger lifting adds what the drag lagged.
starts_at() { # WHAT X Y
  start_desktop
  sort -u frames.txt >frames.distinct
  local fx fy
  read -r fx fy _ _ <frames.distinct
  [[ $(wc -l <frames.distinct) == 1 ]] && (( (fx - $2) ** 2 <= 4 && (fy - $3) ** 2 <= 4 )) ||
    fail "after $1 the next start did not show the player at $2 $3 from its first frame: $(cat frames.distinct)"
}

# A settings folder with odd files: a FIFO where the settings are, a folder where the system
# log goes, a dangling link where the display is remembered (read as nothing remembered), each
# said in one line. It starts all the same.
mkdir -p "$settings" "$XDG_CONFIG_HOME/tunelet12/var/log/system.log"
mkfifo "$settings/com.vantor.tunelet12.plist"
ln -s nowhere "$settings/com.vantor.tunelet12.desktop.plist"
# Without a window manager first: the window carries its every-workspace state as it maps
# (a window manager may keep only what it supports: openbox has no sticky), and Q quits it.
start_desktop
for file in com.vantor.tunelet12.plist com.vantor.tunelet12.desktop.plist system.log; do
  (( $(grep -c "/$file\b" desktop.out) == 1 )) || fail "not one line said of the odd $file: $(cat desktop.out)"
done
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_STICKY ||
  fail "the window is not sticky: $(xprop -id "$window" _NET_WM_STATE)"
xprop -id "$window" _NET_WM_DESKTOP | grep -q "= 4294967295" ||
  fail "the window is not on every workspace: $(xprop -id "$window" _NET_WM_DESKTOP)"
ended_by "the key q without a window manager" xdotool windowfocus --sync "$window" key q
start_openbox

start_desktop
# The first frame stands where it stays, and every frame is square.
sort -u frames.txt >frames.distinct
(( $(wc -l <frames.distinct) == 1 )) || fail "the window moved or changed size after it first showed: $(cat frames.distinct)"
while read -r x y w h; do (( w == h )) || fail "a frame of $w x $h is not square"; done <frames.distinct

# A second start, with and without a wish, leaves the first running with its one window.
first=$desk_pid
"$program" >second.out 2>&1
status=$?
(( status == 0 )) && [[ $(wc -l <second.out) == 1 ]] && grep -q "already running" second.out ||
  fail "a second start: status $status, said: $(cat second.out)"
"$program" --player nothing-plays-here >third.out 2>&1 || fail "a second start with --player: $(cat third.out)"
grep -q "nothing-plays-here" third.out || fail "the second start did not say whom it asked to follow: $(cat third.out)"
kill -0 $first 2>/dev/null || fail "the first player died of a second start"
(( $(players | wc -l) == 1 )) || fail "$(players | wc -l) player windows after a second start"
# Calls a few at a time: a burst of them leaves it as it was; a name past 255 bytes is refused.
served=com.vantor.tunelet12.Desktop.x_3a${DISPLAY#:} # the bus name of the display's player
present() { busctl --user call $served /com/vantor/tunelet12/Desktop \
  com.vantor.tunelet12.Desktop Present s "$1"; }
seq 40 | xargs -P 40 -I{} busctl --user call $served \
  /com/vantor/tunelet12/Desktop com.vantor.tunelet12.Desktop Present s "" >/dev/null 2>&1
present "$(printf 'x%.0s' {1..256})" >long.out 2>&1 && fail "a player name of 256 bytes was taken"
grep -q "too long" long.out || fail "a player name of 256 bytes: $(cat long.out)"
kill -0 $first 2>/dev/null && viewable "$window" || fail "a burst of calls ended the player"
(( $(players | wc -l) == 1 )) || fail "$(players | wc -l) player windows after a burst of calls"

# On every workspace with openbox, and still shown after a switch.
xprop -id "$window" _NET_WM_DESKTOP | grep -q "= 4294967295" ||
  fail "the window is not on every workspace: $(xprop -id "$window" _NET_WM_DESKTOP)"
wmctrl -s 1
on_second() { [[ $(xprop -root _NET_CURRENT_DESKTOP) == *"= 1" ]]; }
wait_for 5 on_second || fail "openbox did not switch to the second workspace"
sleep 0.3
viewable "$window" || fail "after a workspace switch the player is gone"
wmctrl -s 0

# Quit by key: Q, then Escape, while the window has the keyboard.
for key in q Escape; do
  [[ -z $desk_pid ]] && start_desktop
  drag_by 120 80
  settle
  read -r lx ly _ _ < <(geometry)
  ended_by "the key $key" xdotool windowfocus --sync "$window" key $key
  starts_at "$key" $lx $ly
done
# The window manager's close (WM_DELETE_WINDOW, as openbox sends it for wmctrl -c).
ended_by "the window manager's close" wmctrl -i -c "$window"
# --quit from another start, in the middle of a drag: it ends as its own quit does, the
# drag's place written.
start_desktop
read -r x y w h < <(geometry)
cx=$(( x + w / 2 )) cy=$(( y + h / 2 ))
xdotool mousemove $cx $cy mousedown 1 sleep 0.1 mousemove $(( cx - 10 )) $(( cy - 10 )) sleep 0.6
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $(( cx - 10 - step * 20 )) $(( cy - 10 - step * 10 )); sleep 0.05; done
held() { read -r hx hy _ _ < <(geometry); (( x - hx > 150 && y - hy > 60 )); }
wait_for 10 held && settle || fail "the drag held did not move the player: $(geometry) from $x $y"
read -r hx hy _ _ < <(geometry)
quit() { "$program" --quit >quit.out 2>&1 || fail "--quit exited $?: $(cat quit.out)"; }
ended_by "--quit" quit
xdotool mouseup 1
starts_at "--quit during a drag" $hx $hy
stop() { kill "$desk_pid"; }
ended_by "SIGTERM" stop
"$program" --quit >quit.out 2>&1
status=$?
(( status == 1 )) && grep -q "no player runs" quit.out || fail "--quit with none running: status $status, $(cat quit.out)"

(( failed )) && { echo "--- desktop.out"; cat desktop.out; }
exit $failed
