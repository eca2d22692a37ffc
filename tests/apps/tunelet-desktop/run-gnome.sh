#!/usr/bin/env bash
# tunelet-desktop on GNOME Shell, which has no layer shell: headless, with one virtual monitor,
# and the X11 window through the XWayland it starts. GNOME Shell gets a session bus and a system
# bus of its own, private to this run; the player gets what a program of the session does (the
# Wayland display, the X11 one and the session bus) and follows a real mpv with its MPRIS plugin
# there. Input goes through mutter's remote desktop interface and screenshots through the
# shell's own (both by shell-remote), so the pointer is mutter's and GNOME routes it to the
# window under it. What is checked: the X11 window chosen, at its default place below the top
# bar, above a window mapped after it, its corners showing that window and a click beside them
# reaching it, a click pausing mpv, a drag moving it, the place kept across a restart, and the
# player missing from the overview.
# GNOME Shell 43 takes about 1 s from its start until it says it has started (printed below),
# 2.5 to 3 s with four of these runs on two cores; the whole run about 12 s, and 18 s so.
# usage: run-gnome.sh PROGRAM SHELL_REMOTE WORK_DIR
set -u
(( $# == 3 )) || { echo "usage: run-gnome.sh PROGRAM SHELL_REMOTE WORK_DIR"; exit 2; }
program=$1 remote=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
tools=(gnome-shell Xwayland dbus-daemon mpv ffmpeg busctl xdotool xprop xwininfo xmessage convert compare)
source "$here/begin-test.sh"
source "$here/../../support/mpris-session.sh"
mpv_session
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
width=1280 height=800

# GNOME Shell runs as nobody under root (as a session's user does, not as root), in a runtime
# folder of its own outside the work folder (which other users may not be able to enter); the
# programs here reach its sockets by their full paths.
runtime=$(mktemp -d /tmp/tunelet-gnome.XXXXXX) || exit 1
as_shell=()
if (( EUID == 0 )); then
  as_shell=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# Its settings from a key file: no animations (the overview opens at once), no hot corner (the
# pointer is put at the screen's corner before each move), no banners over the windows, and a
# plain background of a colour the screenshots look for.
mkdir -p "$runtime/home/.config/glib-2.0/settings"
cat >"$runtime/home/.config/glib-2.0/settings/keyfile" <<EOF
[org/gnome/desktop/interface]
enable-animations=false
enable-hot-corners=false
[org/gnome/desktop/notifications]
show-banners=false
[org/gnome/desktop/background]
picture-uri=''
picture-uri-dark=''
primary-color='#202020'
color-shading-type='solid'
EOF
for bus in system session; do
  cat >"$runtime/$bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$bus</type>
  <listen>unix:path=$runtime/$bus-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
done
(( EUID == 0 )) && chown -R 65534:65534 "$runtime"
cleanup() {
  [[ -n $desk_pid ]] && kill "$desk_pid" 2>/dev/null
  [[ -n ${REMOTE_PID:-} ]] && kill "$REMOTE_PID" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$runtime"
}
for bus in system session; do
  "${as_shell[@]}" dbus-daemon --nofork --config-file="$runtime/$bus.conf" >"$bus-bus.log" 2>&1 &
  pids+=($!)
done
wait_for 10 test -S "$runtime/system-bus" -a -S "$runtime/session-bus" || { echo "no buses for GNOME"; exit 1; }
shell_bus=unix:path=$runtime/session-bus

started=$(date +%s%N)
"${as_shell[@]}" env -i PATH="$PATH" HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" GSETTINGS_BACKEND=keyfile \
  DBUS_SESSION_BUS_ADDRESS="$shell_bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$runtime/system-bus" \
  gnome-shell --headless --virtual-monitor ${width}x${height} --wayland >shell.log 2>&1 &
shell_pid=$!
pids+=($shell_pid)
shell_up() { grep -q "GNOME Shell started" shell.log; }
wait_while_running $shell_pid 60 shell_up || { echo "GNOME Shell did not start"; cat shell.log; exit 1; }
echo "GNOME Shell took $(( ($(date +%s%N) - started) / 1000000 )) ms to start"
# What a program of the session gets: its Wayland socket, its XWayland display and the cookie
# for it, and its session bus (mpv's and the player's too).
number=$(sed -n 's/.*Using public X11 display :\([0-9]*\).*/\1/p' shell.log | head -1)
socket=$(sed -n "s/.*Using Wayland display name '\(.*\)'.*/\1/p" shell.log | head -1)
export DISPLAY=:$number XAUTHORITY WAYLAND_DISPLAY=$runtime/$socket DBUS_SESSION_BUS_ADDRESS=$shell_bus
XAUTHORITY=$(compgen -G "$runtime/.mutter-Xwaylandauth.*" | head -1)
[[ -n $socket && -S $WAYLAND_DISPLAY ]] || { echo "GNOME Shell gave no Wayland socket"; cat shell.log; exit 1; }
[[ -n $number && -n $XAUTHORITY ]] && xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 ||
  { echo "GNOME Shell gave no XWayland display"; cat shell.log; exit 1; }

coproc REMOTE { "$remote" 2>remote.err; }
read -r -t 10 -u "${REMOTE[0]}" ready && [[ $ready == ready ]] || { echo "no remote session: $(cat remote.err)"; exit 1; }
# remote LINE: shell-remote does it, and the shell has taken it.
remote() { echo "$*" >&"${REMOTE[1]}"; local reply; read -r -t 10 -u "${REMOTE[0]}" reply && [[ $reply == ok ]]; }
left=272 super=125
# at X Y: the pointer goes there, from the screen's corner, and XWayland has seen it come (a
# press at once after the motion may reach the window under the pointer before it).
pointer_at() { [[ $(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1,2) == "x:$1 y:$2" ]]; }
at() {
  remote move -10000 -10000 && remote move "$1" "$2" && wait_for 10 pointer_at "$1" "$2" ||
    fail "the pointer is at $(xdotool getmouselocation 2>/dev/null), not at $1,$2"
}
shot() { rm -f "$runtime/shot.png"; remote shot "$runtime/shot.png" && cp "$runtime/shot.png" "$1"; }
overview() { busctl --user get-property org.gnome.Shell /org/gnome/Shell org.gnome.Shell OverviewActive 2>/dev/null; }
overview_is() { [[ $(overview) == "b $1" ]]; }
# The shell starts in its overview (whose state it does not tell yet): the desktop instead.
busctl --user set-property org.gnome.Shell /org/gnome/Shell org.gnome.Shell OverviewActive b false

start_desktop() {
  "${user[@]}" "$program" >>desktop.out 2>&1 &
  desk_pid=$!
  await_player $desk_pid
  settle || fail "the player's window never came to rest"
}
stop_desktop() { kill "$desk_pid"; wait "$desk_pid" 2>/dev/null; desk_pid=; }

mpv_run --loop-playlist media/1-alpha.ogg media/2-beta.ogg
pids+=($!)
wait_for 20 mpv_title_is "Alpha Tone" || fail "mpv did not start playing"

start_desktop
# 175 points (pixels), centred in the area GNOME's top bar leaves free, as the player's default
# place puts it.
read -r x y w h < <(geometry)
[[ "$w $h" == "175 175" ]] || fail "the player's window is $w x $h, not 175 x 175"
read -r ux uy uw uh _ < <(xprop -root _NET_WORKAREA | sed "s/.*= //" | tr -d ,)
(( uy > 0 )) || fail "GNOME's top bar left no room: $(xprop -root _NET_WORKAREA)"
expected_x=$(awk -v X=$ux -v W=$uw 'BEGIN{c=int(W-175)*0.5+88; print X+int(c-87.5+0.999999)}')
expected_y=$(awk -v Y=$uy -v H=$uh 'BEGIN{c=int(H-175)*0.5+88; print Y+int(c-87.5+0.999999)}')
[[ "$x $y" == "$expected_x $expected_y" ]] || fail "the player is at $x,$y, not at $expected_x,$expected_y"
cx=$(( x + w / 2 )) cy=$(( y + h / 2 ))

# Another X11 window mapped after the player, across the middle of the screen: GNOME stacks a
# new window on top of the others of its layer, and the player stays above it.
xmessage -bg '#1040ff' -fg '#1040ff' -geometry 900x560+190+120 -title under " " >/dev/null 2>&1 &
pids+=($!)
under_shown() { xdotool search --onlyvisible --name '^under$' >/dev/null 2>&1; }
wait_for 20 under_shown || fail "the other window never showed"
# Once GNOME draws both: the player's red cover (mpv's song) over the other window's blue, which
# shows beside it and through its corner.
both_shown() {
  shot screen.png && near screen.png $(( x - 10 )) $(( y + 50 )) 16 64 255 &&
    near screen.png $(( cx - 40 )) $(( cy - 40 )) 255 0 0
}
wait_for 20 both_shown || fail "the player is not on top showing mpv's red cover over the other window:" \
  "$(pixel screen.png $(( cx - 40 )) $(( cy - 40 ))) on $(pixel screen.png $(( x - 10 )) $(( y + 50 )))"
near screen.png $x $y 16 64 255 || fail "the player's corner is not cut: $(pixel screen.png $x $y)"
state=$(xprop -id "$window" _NET_WM_STATE)
for atom in _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
  grep -q $atom <<<"$state" || fail "GNOME has not the window $atom: $state"
done

# Beside its rounded corner a click is the other window's: mpv plays on.
at $(( x + 2 )) $(( y + 2 ))
remote press $left && remote release $left
sleep 1
mpv_status_is Playing || fail "a click beside the player's rounded corner reached the player"

# A click pauses and plays.
at $cx $cy
remote press $left && remote release $left
wait_for 20 mpv_status_is Paused || fail "a click did not pause mpv: $(mpv_property PlaybackStatus)"
remote press $left && remote release $left
wait_for 20 mpv_status_is Playing || fail "a second click did not play mpv: $(mpv_property PlaybackStatus)"
sleep 0.5

# A slow drag moves it, a little aslant and with a rest first so that no swipe takes it.
remote press $left
remote move 5 5
sleep 0.6
for step in 1 2 3 4 5 6 7 8 9 10; do remote move 29 19; sleep 0.05; done
sleep 0.3
remote release $left
dragged() { read -r dx dy _ _ < <(geometry); (( dx - x > 250 && dx - x <= 300 && dy - y > 160 && dy - y <= 200 )); }
wait_for 20 dragged && settle || fail "the drag by 300,200 put the player at $(geometry) from $x,$y"
read -r dx dy _ _ < <(geometry)
# Where the X server has it is where GNOME shows it.
moved_red() { shot moved.png && near moved.png $(( dx + w / 2 - 40 )) $(( dy + h / 2 - 40 )) 255 0 0; }
wait_for 20 moved_red || fail "the screen does not show the player where X has it ($dx,$dy)"

# Kept across a restart.
stop_desktop
start_desktop
read -r rx ry rw rh < <(geometry)
[[ "$rx $ry $rw $rh" == "$dx $dy 175 175" ]] ||
  fail "after a restart the player is $rw x $rh at $rx,$ry, not 175 x 175 where it was left ($dx,$dy)"

# Out of the overview: once it is laid out (two screenshots alike), the other window is shown
# there and the player nowhere (no red).
remote key $super
wait_for 10 overview_is true || fail "the Super key did not open the overview: $(overview)"
count() { # FILE COLOUR: the pixels near COLOUR
  convert "$1" -fuzz 10% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h)]' info:
}
laid_out() {
  shot overview.png && sleep 0.3 && shot again.png &&
    [[ $(compare -metric AE overview.png again.png null: 2>&1) == 0 ]]
}
wait_for 20 laid_out || fail "the overview did not come to rest"
(( $(count overview.png '#1040ff') > 10000 )) || fail "the overview does not show the other window"
(( $(count overview.png red) == 0 )) || fail "the player is in the overview: $(count overview.png red) red pixels"
stop_desktop

echo "GNOME Shell shows the player through XWayland; screenshots in $work (screen.png, moved.png, overview.png)"
exit $failed
