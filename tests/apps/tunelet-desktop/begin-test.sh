# The start each desktop test script makes, sourced once it has read its arguments into `work`
# and named the programs it runs in `tools`: a missing one skips the test (status 77) and a
# missing session bus fails it; then a fresh $work is the current folder, no device root is
# named, and the programs keep their settings in $work/config (XDG_CONFIG_HOME) and their
# system log in $log. It gives `fail` (the run fails at its end), `pids` and `desk_pid` (ended
# at exit by `cleanup`, which a script may define anew to end more), the waits of wait-for.sh,
# and for X11:
#   start_x SCREEN [XVFB_ARGS...]  a throwaway Xvfb with a SCREEN (WIDTHxHEIGHTxDEPTH) on a
#                                  display it picks itself, as DISPLAY; its pid in `xvfb`
#   start_openbox                  openbox on DISPLAY, waited for until it has taken the screen
#   await_player PID [OUTPUT]      waits (up to a minute, however loaded the machine) until PID
#                                  shows its player's window, in `window`; when it never does,
#                                  or PID ends first, the run ends failed with PID's OUTPUT
#                                  (desktop.out) and the system log
#   geometry                       x y width height of `window` as the X server has it
#   settle [PLACE]                 waits (up to 30 s) until the player stays put for 0.6 s: what
#                                  the command PLACE prints (by default geometry)
#   drag_by DX DY                  drags `window` from its middle by DX DY with the pointer,
#                                  aslant first and with a rest, so that no swipe takes it
# for tests that follow a real mpv, once tests/support/mpris-session.sh is sourced:
#   mpv_session                    mpv with its MPRIS plugin needed, the test songs made in
#                                  $work/media, and in `user` the command prefix that gives the
#                                  player's programs user folders of their own (not the window
#                                  manager's, which finds its theme in the system's data folders)
# for screenshots:
#   pixel FILE X Y                 the red, green and blue (0-255) of FILE's pixel at X,Y
#   near FILE X Y R G B            whether that pixel is within 12 of R G B in each channel
#                                  (the artwork is a JPEG)
# for Wayland compositors, with the tests' virtual pointer:
#   pointer_start COMMAND...       the virtual pointer (COMMAND) as a coprocess, once it is ready
#   pointer LINE                   the virtual pointer does LINE, and the compositor has handled it
#   pointer_drag DX DY             a slow drag with the left button by DX DY points from where the
#                                  pointer is, aslant first and with a rest, so that no swipe takes it
# and for compositors that refuse to run as root:
#   compositor_runtime NAME        a runtime folder of their own in `runtime`, outside the work
#                                  folder (which other users may not be able to enter), and in
#                                  `as_compositor` the command prefix that runs them as nobody
#                                  when this is root
skip=77
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps)"; exit $skip; }
done
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "no session bus: run under dbus-run-session"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
work=$PWD
unset TUNELET_DEVICE_ROOT
export XDG_CONFIG_HOME=$work/config
log=$XDG_CONFIG_HOME/tunelet12/var/log/system.log
pids=()
desk_pid=
cleanup() {
  [[ -n $desk_pid ]] && kill "$desk_pid" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
source "$(dirname "${BASH_SOURCE[0]}")/../../support/wait-for.sh"

start_x() { # SCREEN [XVFB_ARGS...]
  local displayfd number screen=$1; shift
  exec {displayfd}<> <(:)
  # -noreset: a client connecting as the last one leaves (a window manager after a short xprop,
  # a player started as the one before it ended) would be refused or dropped while the server
  # resets, and X resources merged by xrdb would go with the connection that set them.
  Xvfb -displayfd $displayfd -noreset -nolisten tcp -screen 0 "$screen" "$@" >>xvfb.log 2>&1 &
  xvfb=$!
  pids+=($xvfb)
  read -r -t 20 number <&$displayfd || { echo "Xvfb did not start"; cat xvfb.log; exit 1; }
  exec {displayfd}<&-
  export DISPLAY=:$number
}

start_openbox() {
  openbox >>openbox.log 2>&1 &
  pids+=($!)
  wait_for 30 window_manager_ready || fail "openbox did not take the screen: $(cat openbox.log)"
}

await_player() { # PID [OUTPUT]
  local pid=$1 output=${2:-desktop.out}
  window=
  # This start's window: the last start's may not be gone from the server yet.
  player_shown() {
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Tunelet12$' 2>/dev/null | head -1)
    [[ -n $window ]]
  }
  wait_while_running "$pid" 60 player_shown && return 0
  if kill -0 "$pid" 2>/dev/null; then
    fail "the player's window never showed"
    # What the server has of it: which windows, mapped or not, and whose.
    for id in $(xdotool search --all --name '^Tunelet12$' 2>/dev/null); do
      xwininfo -id "$id" | grep -E "Window id|Map State|Absolute|Width|Height"
      xprop -id "$id" _NET_WM_PID WM_STATE
    done
  else
    wait "$pid"
    fail "the program ended with status $? before its window showed"
  fi
  echo "--- $output"; cat "$output"
  echo "--- system log"; cat "$log"
  exit 1
}

geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

settle() { # [PLACE]
  local place=${1:-geometry} tries a b c
  for (( tries = 0; tries < 50; ++tries )); do
    a=$($place); sleep 0.3; b=$($place); sleep 0.3; c=$($place)
    [[ -n $a && $a == "$b" && $b == "$c" ]] && return 0
  done
  return 1
}

drag_by() { # DX DY
  local x y w h cx cy step
  read -r x y w h < <(geometry)
  cx=$(( x + w / 2 )) cy=$(( y + h / 2 ))
  xdotool mousemove $cx $cy mousedown 1 sleep 0.1 mousemove $(( cx + 10 )) $(( cy + 10 )) sleep 0.6
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $(( cx + 10 + step * ($1 - 10) / 10 )) $(( cy + 10 + step * ($2 - 10) / 10 )); sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
}

compositor_runtime() { # NAME
  runtime=$(mktemp -d "/tmp/tunelet-$1.XXXXXX") || exit 1
  as_compositor=()
  if (( EUID == 0 )); then
    chown 65534:65534 "$runtime"
    as_compositor=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
}

pixel() { # FILE X Y
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}
near() { # FILE X Y R G B
  local r g b; read -r r g b < <(pixel "$1" "$2" "$3")
  (( r - $4 <= 12 && $4 - r <= 12 && g - $5 <= 12 && $5 - g <= 12 && b - $6 <= 12 && $6 - b <= 12 ))
}

left=272 # the left button's evdev code
pointer_start() { # COMMAND...
  coproc VP { "$@" 2>vp.err; }
  local ready
  read -r -t 10 -u "${VP[0]}" ready && [[ $ready == ready ]] || { echo "no virtual pointer: $(cat vp.err)"; exit 1; }
}
pointer() { # LINE
  echo "$*" >&"${VP[1]}"
  local reply
  read -r -t 10 -u "${VP[0]}" reply && [[ $reply == ok ]]
}
pointer_drag() { # DX DY
  local step
  pointer press $left
  pointer move 5 5
  sleep 0.6
  for step in 1 2 3 4 5 6 7 8 9 10; do pointer move $(( ($1 - 5) / 10 )) $(( ($2 - 5) / 10 )); sleep 0.05; done
  sleep 0.3
  pointer release $left
}

mpv_session() {
  needs_mpv_mpris
  "$(dirname "${BASH_SOURCE[0]}")/../../mpris/make-media.sh" "$work/media" || exit 1
  user=(env XDG_DATA_HOME=$work/data XDG_DATA_DIRS=$work/no-system-data)
}
