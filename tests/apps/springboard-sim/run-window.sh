#!/usr/bin/env bash
# springboard-sim's window as a person uses it, in the X server that
# tests/on-throwaway-display gives this script and on the person's own device (no device root named):
# S saves into the pictures folder that the person's user-dirs file names, never overwrites a
# picture and prints the path it wrote; Q quits at once: with nothing left to save it waits for
# no settings lock another process holds, and it loses nothing;
# SIGTERM in the middle of a drag quits at once too, without waiting for the button to come up,
# and the drag's place is saved; the wheel pinches up in steps and an Alt-drag closing the fingers
# shrinks the player, saved at Q though another process holds the settings
# lock until a second later; the terminal shows the key legend, the screenshots and nothing of the
# system log's own lines.
# usage: run-window.sh SIMULATOR WORK_DIR
set -u
sim=$1 work=$2
skip=77
source "$(cd "$(dirname "$0")" && pwd)/../../support/wait-for.sh"
for tool in xdotool; do
  command -v $tool >/dev/null || { echo "$tool is not installed"; exit $skip; }
done
[[ -n ${DISPLAY:-} ]] || { echo "run under tests/on-throwaway-display"; exit 1; }
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
shots=$HOME/Pictures
rm -rf "$work" && mkdir -p "$shots" "$XDG_CONFIG_HOME" || exit 1
# As xdg-user-dirs-update writes it.
printf '%s\n' '# written by xdg-user-dirs-update' 'XDG_DESKTOP_DIR="$HOME/Desktop"' \
  'XDG_PICTURES_DIR="$HOME/Pictures"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
unset TUNELET_DEVICE_ROOT
prefs=$XDG_STATE_HOME/tunelet12/device/var/mobile/Library/Preferences/com.vantor.tunelet12.plist
# Already there from an earlier run: never to be written over.
echo "earlier picture" > "$shots/springboard-sim-001.png"
pid=
holder=
trap '[[ -n $pid ]] && kill -9 $pid 2>/dev/null; [[ -n $holder ]] && kill $holder 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"; exit 1; }

start() {
  "$sim" --play >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  for _ in $(seq 100); do
    # This run's window: the last run's may not be gone from the server yet.
    wid=$(xdotool search --all --pid "$pid" --name '^Tunelet12$' 2>/dev/null | head -1)
    [[ -n $wid ]] && break
    sleep 0.1
  done
  [[ -n $wid ]] || fail "no window"
  sleep 1
  # Window pixels per screen point.
  width=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  zoom=$(echo "$width / 375" | bc -l)
}
at() { printf '%.0f %.0f' "$(echo "$1 * $zoom" | bc -l)" "$(echo "$2 * $zoom" | bc -l)"; }
# Waits until the simulator has ended (the bound only keeps a hang from lasting), its status in
# $status.
ended_by() { # WHAT
  wait_while_running "$pid" 60 false
  kill -0 "$pid" 2>/dev/null && fail "$1 did not end the simulator"
  wait "$pid"
  status=$?
  pid=
}

start
xdotool key --window "$wid" s
sleep 0.5
xdotool key --window "$wid" s
sleep 0.5
# Another process holds the settings lock through the quit and after it: a quit that waited for
# the lock with nothing to save would say what it lost once its wait ran out.
mkdir -p "$(dirname "$prefs")"
( exec 9>"$prefs.lock"; flock 9; exec sleep 600 ) &
holder=$!
wait_for 10 eval '! flock -n "$prefs.lock" true' || fail "the settings lock could not be taken for the test"
xdotool key --window "$wid" q 2>/dev/null
ended_by Q
kill $holder
holder=
# It quit on the press: the key's release, sent to its window, found none, and the key would stay
# down (repeating into the next start) on a server that does not reset between clients.
xdotool keyup q
[[ $status == 0 ]] || fail "Q ended with status $status"
grep -q "lost at exit" "$work/err.txt" && fail "Q with nothing to save waited for the settings lock and lost"
[[ $(cat "$shots/springboard-sim-001.png") == "earlier picture" ]] || fail "an earlier picture was overwritten"
for n in 002 003; do
  file=$shots/springboard-sim-$n.png
  grep -qx "screenshot: $file" "$work/out.txt" || fail "no path printed for $file"
  [[ $(head -c 4 "$file" | tail -c 3) == PNG ]] || fail "$file is no PNG"
done
grep -q '^  S  *screenshot' "$work/out.txt" || fail "no key legend"
grep -qx '1234\|1\|2\|3\|4' "$work/err.txt" "$work/out.txt" && fail "the system's own log lines reached the terminal"

# The first run put the player on the first page; drag it down and, still
# holding it, end the program.
grep -q tuneletCenterRef "$prefs" && fail "the player has a place before any drag"
start
read -r x y <<<"$(at 188 334)"
xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
# Slowly (about 50 points a second), so that it is no swipe down.
for step in $(seq 1 60); do
  read -r x y <<<"$(at 188 $((334 + step * 2)))"
  xdotool mousemove --window "$wid" "$x" "$y"
  sleep 0.04
done
sleep 0.3
# The button stays down until the simulator has ended: it does not wait for the drag to end.
kill -TERM $pid
ended_by SIGTERM
xdotool mouseup 1
[[ $status == 0 ]] || fail "SIGTERM ended with status $status"
grep -q tuneletCenterRef "$prefs" || fail "the drag's place was not saved"

# The player's scale as saved, or 1 before any pinch.
scale() {
  local v
  v=$(grep -A1 '<key>tuneletScale</key>' "$prefs" | sed -n 's/.*<real>\(.*\)<\/real>.*/\1/p')
  echo "${v:-1}"
}
start
# Where the drag left the player: 120 points lower.
read -r x y <<<"$(at 188 454)"
xdotool mousemove --window "$wid" "$x" "$y"
grows_from() { (( $(echo "$(scale) > $1" | bc -l) )); }
grown=1
for _ in 1 2; do
  before=$grown
  xdotool click --window "$wid" 4
  # Saved when the wheel's fingers lift, a moment after the notch.
  wait_for 5 grows_from "$before" || fail "a wheel step up left the scale at $(scale) (was $before)"
  grown=$(scale)
done
# Alt held, the pointer moves left: the fingers, mirrored about the press, close;
# another process holds the settings lock meanwhile, and lets go 1 s after Q.
( exec 9>"$prefs.lock"; flock 9; exec sleep 600 ) &
holder=$!
sleep 0.3
xdotool keydown alt mousedown 1
for step in $(seq 1 20); do
  read -r x y <<<"$(at $((188 - step * 2)) 454)"
  xdotool mousemove --window "$wid" "$x" "$y"
  sleep 0.03
done
xdotool mouseup 1 keyup alt
sleep 0.5
xdotool key --window "$wid" q 2>/dev/null
sleep 1
kill $holder
holder=
ended_by "Q with the settings locked"
[[ $status == 0 ]] || fail "Q with the settings locked ended with status $status"
shrunk=$(scale)
(( $(echo "$shrunk < $grown" | bc -l) )) ||
  fail "closing an Alt pinch left the scale at $shrunk (was $grown): its save under another's lock was lost at exit"
echo "quit and screenshots as they should be"
