#!/usr/bin/env bash
# The Debian package as a person gets it: it passes lintian (no errors) and its desktop entry
# and metainfo their validators; apt-get installs it (its Recommends left out: extra fonts
# would change how the tests after this one draw), every file it holds is under /usr, each
# program says the package's version and has a man page; the installed programs run with
# nothing of the build: springboard-sim takes a headless screenshot, settings-sim shows the
# desktop's options, tunelet-desktop shows the player on this X server following a real mpv
# and a click pauses it, and --quit ends it; then the package is purged, and nothing of it is
# left but the user's own settings. It installs system-wide, so it runs as root, alone (the
# last stage of scripts/test), and removes the package again however it ends.
# Run under tests/on-throwaway-display and dbus-run-session.
# usage: run-installed-package.sh DEB WORK_DIR
set -u
(( $# == 2 )) || { echo "usage: run-installed-package.sh DEB WORK_DIR"; exit 2; }
deb=$(realpath "$1") work=$2
here=$(cd "$(dirname "$0")" && pwd)
name=tunelet12
[[ -n ${DISPLAY:-} && -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] ||
  { echo "run under tests/on-throwaway-display and dbus-run-session"; exit 1; }
if (( EUID == 0 )) && dpkg-query -W -f='${Status}' $name 2>/dev/null | grep -q "ok installed"; then
  echo "$name is installed already: left as it is, not tested"
  exit 1
fi
source "$here/../support/wait-for.sh"
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1
failed=0
fail() { echo "FAILED: $*"; failed=1; }
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  dpkg-query -W $name >/dev/null 2>&1 && apt-get purge -y -qq $name >>"$work/purge.log" 2>&1
}
trap cleanup EXIT

# ---- The validators ----
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { fail "lintian: errors"; cat "$work/lintian.log"; }
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 ||
  { fail "appstreamcli validate"; cat "$work/appstream.log"; }

# ---- Installed ----
(( EUID == 0 )) || { echo "not root: the package is not installed (it installs system-wide)"; exit $((failed ? 1 : 77)); }
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
mapfile -t owned < <(dpkg-query -L $name | grep -vx '/\.')
for file in "${owned[@]}"; do
  [[ $file == /usr || $file == /usr/* ]] || fail "the package holds $file, outside /usr"
done
version=$(dpkg-query -W -f='${Version}' $name)
for program in tunelet-desktop settings-sim springboard-sim; do
  said=$(timeout 10 "$program" --version 2>&1)
  [[ $said == "$program $version" ]] || fail "$program --version says '$said', not '$program $version'"
  page=$(man -w "$program" 2>/dev/null)
  [[ $page == /usr/share/man/man1/$program.1.gz ]] || fail "man -w $program: '$page'"
done

# A person of its own, with nothing of the build in reach.
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_STATE_HOME=$HOME/.local/state XDG_DATA_HOME=$HOME/.local/share
unset TUNELET_DEVICE_ROOT
mkdir -p "$HOME"
cd "$HOME" || exit 1
springboard-sim --headless --screenshot "$work/phone.png" >"$work/phone.out" 2>&1 ||
  fail "springboard-sim --headless --screenshot: $(cat "$work/phone.out")"
[[ $(head -c 4 "$work/phone.png" 2>/dev/null | tail -c 3) == PNG ]] || fail "springboard-sim wrote no picture"
# The phone made from the installed tree loads the player: its actions are registered.
springboard-sim --list-actions 2>&1 | grep -q "^com\.tunelet12\.show" ||
  fail "the installed springboard-sim did not load the player: $(springboard-sim --list-actions 2>&1 | head -3)"
settings-sim --desktop show options >"$work/options.out" 2>&1 || fail "settings-sim --desktop show options failed"
grep -q "Grabber size" "$work/options.out" || fail "settings-sim --desktop showed no options: $(cat "$work/options.out")"
settings-sim --desktop set options grabberSize 40 >"$work/set.out" 2>&1 || fail "settings-sim --desktop set failed"

"$here/../mpris/make-media.sh" "$work/media" || exit 1
mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --idle=yes --no-video --vo=null --ao=null \
  --ao-null-buffer=0.02 --no-terminal "$work/media/1-alpha.ogg" "$work/media/2-beta.ogg" &
pids+=($!)
mpv_status_is() {
  busctl --user get-property org.mpris.MediaPlayer2.mpv /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Player PlaybackStatus 2>/dev/null | grep -qx "s \"$1\""
}
wait_for 20 mpv_status_is Playing || fail "mpv did not start playing"
tunelet-desktop >"$work/desktop.out" 2>&1 &
desktop=$!
pids+=($desktop)
window=
shown() { window=$(xdotool search --onlyvisible --name '^Tunelet12$' 2>/dev/null | head -1); [[ -n $window ]]; }
if wait_for 20 shown; then
  grep -q "/usr/lib/.*$name/device/Library/MobileSubstrate/DynamicLibraries/Tunelet12.so" /proc/$desktop/maps ||
    fail "tunelet-desktop did not load the installed player"
  sleep 1
  read -r x y w h < <(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  wait_for 20 mpv_status_is Paused || fail "a click on the installed player did not pause mpv"
  tunelet-desktop --quit >>"$work/desktop.out" 2>&1 || fail "tunelet-desktop --quit failed"
  wait_for 10 eval '! kill -0 $desktop 2>/dev/null' || fail "tunelet-desktop --quit did not end it"
else
  fail "the installed tunelet-desktop showed no player: $(cat "$work/desktop.out")"
fi
settings=$XDG_CONFIG_HOME/$name/var/mobile/Library/Preferences/com.vantor.tunelet12.plist
grep -q "<real>40</real>" "$settings" || fail "the user's own setting was not saved"

# ---- Removed ----
apt-get purge -y -qq $name >"$work/purge.log" 2>&1 || { fail "apt-get purge"; cat "$work/purge.log"; }
# What is still there must belong to another package now (a shared folder such as /usr/bin).
for file in "${owned[@]}"; do
  [[ -e $file ]] && ! dpkg-query -S "$file" >/dev/null 2>&1 && fail "left behind after purge: $file"
done
grep -q "<real>40</real>" "$settings" || fail "the purge took the user's own settings"
((failed == 0)) && echo "the package installs, works, and goes without a trace"
exit $failed
