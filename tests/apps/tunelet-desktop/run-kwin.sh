#!/usr/bin/env bash
# tunelet-desktop on KWin, headless (kwin_wayland --virtual) on a display of
# scale 1.5 with XWayland, a plain wallpaper (swaybg) and the private session
# bus that dbus-run-session gives this script, following a real mpv with its
# MPRIS plugin. Input comes from KWin's fake input; what is checked is what
# KWin shows (its own screenshots, org.kde.KWin.ScreenShot2) and what mpv
# reports. Natively, a layer surface: the player at its default place, a click
# pausing mpv and a finger's tap playing it again, and its pixels 1.5 times its
# points', not a picture of its points scaled up. Through XWayland, the X11
# window: its cut corners show the wallpaper from its first frame on.
# usage: run-kwin.sh PROGRAM VIRTUAL_POINTER WORK_DIR
set -u
(( $# == 3 )) || { echo "usage: run-kwin.sh PROGRAM VIRTUAL_POINTER WORK_DIR"; exit 2; }
program=$1 pointer=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
tools=(kwin_wayland Xwayland swaybg gdbus setpriv xhost xdotool mpv ffmpeg busctl convert compare)
source "$here/begin-test.sh"
source "$here/../../support/mpris-session.sh"
mpv_session
unset DISPLAY WAYLAND_DISPLAY
width=1280 height=800 scale=1.5

runtime= session=
cleanup() {
  [[ -n $desk_pid ]] && kill "$desk_pid" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [[ -n ${VP_PID:-} ]] && kill "$VP_PID" 2>/dev/null
  # KWin itself, and then its session bus ends with it; the session only where KWin never ran.
  if [[ -s $runtime/kwin.pid ]]; then
    kill "$(cat "$runtime/kwin.pid")" 2>/dev/null
  elif [[ -n $session ]]; then
    kill "$session" 2>/dev/null
  fi
  wait 2>/dev/null
  [[ -n $runtime ]] && rm -rf "$runtime"
}

# KWin runs in a runtime folder of its own, as nobody under root (compositor_runtime), from a
# copy there: the installed program has a file capability, with which an unprivileged start
# goes wrong, and KWin takes its own Qt platform only in a program named kwin_wayland. The
# fake input goes only to a program whose desktop entry asks for it, which KWin finds by the
# program's path: the pointer runs as KWin does, from a copy in that folder.
compositor_runtime kwin
cp "$(command -v kwin_wayland)" "$pointer" "$runtime/" || exit 1
mkdir -p "$runtime/.local/share/applications"
cat >"$runtime/.local/share/applications/tunelet-test-pointer.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test pointer
Exec=$runtime/$(basename "$pointer")
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
EOF
# Started by KWin once XWayland runs: it tells the X display and lets this script's user in
# (KWin's XWayland lets in KWin's user only).
cat >"$runtime/started.sh" <<EOF
#!/bin/sh
DISPLAY=\$DISPLAY xhost +si:localuser:$(id -un) >/dev/null && echo "\$DISPLAY" >"$runtime/display"
EOF
chmod 755 "$runtime/started.sh"
(( EUID == 0 )) && chown -R 65534:65534 "$runtime"
# KWIN_SCREENSHOT_NO_PERMISSION_CHECKS: its screenshots go to any client of its bus.
"${as_compositor[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 dbus-run-session -- sh -c \
  'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0/bus" && echo $$ >"$0/kwin.pid" &&
     exec "$0/kwin_wayland" --virtual --xwayland --no-lockscreen --no-global-shortcuts --no-kactivities \
       --width '$width' --height '$height' --scale '$scale' --socket wayland-0 "$0/started.sh"' \
  "$runtime" >kwin.log 2>&1 &
session=$!
started() { [[ -S $runtime/wayland-0 && -s $runtime/bus && -s $runtime/display ]]; }
wait_while_running $session 30 started || { echo "KWin did not start"; cat kwin.log; exit 1; }
kwin_bus=$(cat "$runtime/bus")
export WAYLAND_DISPLAY=$runtime/wayland-0
swaybg -c '#1040ff' >swaybg.log 2>&1 &
pids+=($!)

# shot FILE [NATIVE]: KWin's screenshot of its display, in its pixels (NATIVE true) or in
# points (false). KWin writes the raw pixels into the pipe it is given, then closes it.
shot() {
  local meta w h
  meta=$("${as_compositor[@]}" env DBUS_SESSION_BUS_ADDRESS="$kwin_bus" gdbus call --session \
    -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 -m org.kde.KWin.ScreenShot2.CaptureScreen Virtual-0 \
    "{'native-resolution': <${2:-true}>}" "handle 3" 3>&1 >shot.meta | cat >shot.raw; cat shot.meta)
  w=$(grep -o "'width': <uint32 [0-9]*" <<<"$meta" | grep -o '[0-9]*$')
  h=$(grep -o "'height': <uint32 [0-9]*" <<<"$meta" | grep -o '[0-9]*$')
  [[ -n $w && -n $h ]] && convert -size "${w}x$h" -depth 8 bgra:shot.raw -alpha off "$1" 2>/dev/null
}
# The player's box: x y width height, in the display's pixels or in points (the wallpaper all
# around it).
box() { # [NATIVE]
  shot box.png "${1:-true}" &&
    convert box.png -fuzz 4% -trim -format '%[fx:page.x] %[fx:page.y] %w %h' info: 2>/dev/null
}
points() { box false; }
start_desktop() { # ENVIRONMENT...: the player, waited for until it shows and stays put
  env "$@" "${user[@]}" "$program" >>desktop.out 2>&1 &
  desk_pid=$!
  shown() { read -r _ _ pw _ < <(points); (( ${pw:-0} > 100 && ${pw:-0} < 400 )); }
  wait_while_running $desk_pid 60 shown || { fail "the player never showed"; cat desktop.out; exit 1; }
  settle points || fail "the player never came to rest"
}
stop_desktop() { kill "$desk_pid"; wait "$desk_pid" 2>/dev/null; desk_pid=; }

mpv_run --loop-playlist media/1-alpha.ogg media/2-beta.ogg
pids+=($!)
wait_for 20 mpv_title_is "Alpha Tone" || fail "mpv did not start playing"

# Natively: 175 points, centred on the display as the default place puts it. WAYLAND_DEBUG has
# the program say what it and KWin say to each other (the buffers it commits, the input it gets).
start_desktop WAYLAND_DISPLAY="$WAYLAND_DISPLAY" WAYLAND_DEBUG=client
grep -q "XWayland" desktop.out && fail "it went through XWayland: $(cat desktop.out)"
read -r x y w h < <(points)
[[ "$x $y $w $h" == "553 313 175 175" ]] || fail "the player is at $x,$y, $w x $h, not at 553,313, 175 x 175"
cx=$(( x + w / 2 )) cy=$(( y + h / 2 ))
shows_red() { points >/dev/null; near box.png $(( cx - 40 )) $(( cy - 40 )) 255 0 0; }
wait_for 20 shows_red || fail "the player's artwork is not mpv's red cover: $(pixel box.png $(( cx - 40 )) $(( cy - 40 )))"
near box.png "$x" "$y" 16 64 255 || fail "the player's corner is not see-through: $(pixel box.png "$x" "$y")"

# A click pauses, a finger's tap plays.
coproc VP { WAYLAND_DISPLAY=$WAYLAND_DISPLAY "${as_compositor[@]}" "$runtime/$(basename "$pointer")" 2>vp.err; }
read -r -t 10 -u "${VP[0]}" ready && [[ $ready == ready ]] || { echo "no fake input: $(cat vp.err)"; exit 1; }
input() { echo "$*" >&"${VP[1]}"; local reply; read -r -t 10 -u "${VP[0]}" reply && [[ $reply == ok ]]; }
# The seat had neither pointer nor touch before the fake input's device came: the player takes
# those KWin then offers, and the click waits until the pointer is over it (what the program
# and KWin say to each other is in desktop.out).
input to $cx $cy
pointed() { grep -q 'wl_pointer@[0-9]*\.enter(' desktop.out && grep -q 'get_touch(' desktop.out; }
wait_for 20 pointed || fail "the player never had the pointer and the touch screen of KWin's fake input"
input press 272 && input release 272
wait_for 20 mpv_status_is Paused || fail "a click did not pause mpv: $(mpv_property PlaybackStatus)"
sleep 0.5
input touch 1 $cx $cy && input lift 1
wait_for 20 mpv_status_is Playing || fail "a tap did not play mpv: $(mpv_property PlaybackStatus)"

# At 1.5 pixels a point the player is 262.5 pixels, drawn in as many of its own: a buffer of
# 263 x 263 shown on 175 x 175 points (the fractional scale's viewport), not one of 350 pixels
# at the output's whole scale of 2 that KWin brings down. A picture of its 175 points scaled up
# would lose little when brought to 175 again and back; the player's own pixels (its shapes'
# edges) lose more (measured: 0.047, against 0.020 for a 175-pixel picture that KWin scales up).
buffer=$(grep -o 'create_buffer([^)]*)' desktop.out | tail -1)
destination=$(grep -o 'set_destination([^)]*)' desktop.out | tail -1)
[[ $buffer == *", 263, 263, 1052, 0)" && $destination == "set_destination(175, 175)" ]] ||
  fail "at scale 1.5 the player committed ${buffer:-no buffer} on ${destination:-no viewport}"
read -r px py pw ph < <(box)
(( pw >= 262 && pw <= 263 && ph >= 262 && ph <= 263 )) || fail "at scale 1.5 the player is $pw x $ph pixels, not 262.5"
convert box.png -crop ${pw}x${ph}+${px}+${py} +repage crisp.png
convert crisp.png -resize 175x175\! -resize ${pw}x${ph}\! rescaled.png
loss=$(compare -metric RMSE crisp.png rescaled.png null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
awk -v l="${loss:-0}" 'BEGIN{exit !(l > 0.035)}' || fail "at scale 1.5 the player is not crisp (loss $loss)"
stop_desktop

# Through XWayland: the first screenshot that shows the X11 window shows the wallpaper at its
# corners (not a black square that a later reshape cuts).
env -u WAYLAND_DISPLAY DISPLAY="$(cat "$runtime/display")" "${user[@]}" "$program" >>desktop.out 2>&1 &
desk_pid=$!
first_frame() { read -r x y w h < <(points); (( ${w:-0} > 100 && ${w:-0} < 400 )); }
wait_while_running $desk_pid 60 first_frame || { fail "the X11 window never showed"; cat desktop.out; exit 1; }
cp box.png xwayland.png
DISPLAY=$(cat "$runtime/display") xdotool search --name '^Tunelet12$' >/dev/null ||
  fail "what showed is not the X11 window"
for corner in "$x $y" "$(( x + w - 1 )) $y" "$x $(( y + h - 1 ))" "$(( x + w - 1 )) $(( y + h - 1 ))"; do
  near xwayland.png $corner 16 64 255 ||
    fail "through XWayland the window's corner $corner is $(pixel xwayland.png $corner) at first, not the wallpaper"
done
stop_desktop

echo "KWin shows the player; screenshots in $work (crisp.png, xwayland.png)"
exit $failed
