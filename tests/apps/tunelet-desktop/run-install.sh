#!/usr/bin/env bash
# cmake --install into a folder of a person's own (as scripts/install-desktop does into
# ~/.local): the installed program finds its libraries and its player beside itself, its
# desktop entry starts it, and it shows the player under Xvfb with the private bus that
# dbus-run-session gives this script.
# usage: run-install.sh BUILD_DIR WORK_DIR
set -u
(( $# == 2 )) || { echo "usage: run-install.sh BUILD_DIR WORK_DIR"; exit 2; }
build=$1 work=$2
tools=(cmake)
source "$(dirname "$0")/begin-test.sh"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
program=$prefix/bin/tunelet-desktop
ldd "$program" | grep -q "libplatform_desktop.so => $prefix/bin/../lib/tunelet12/libplatform_desktop.so" ||
  fail "the installed program does not find its libraries beside it: $(ldd "$program" | grep platform_desktop)"
ldd "$prefix/bin/settings-sim" | grep -q "not found" && fail "settings-sim misses libraries"
entry=$prefix/share/applications/com.vantor.Tunelet12.desktop
grep -qx "Exec=$program" "$entry" || fail "the desktop entry does not start the installed program: $(grep Exec "$entry")"
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f $prefix/share/icons/hicolor/256x256/apps/$icon.png ]] || fail "the desktop entry's icon $icon is not in the hicolor theme"
"$program" --help | grep -q "Ctrl + wheel" || fail "the installed program's --help"

# --autostart on writes the user's own entry naming the program, valid as desktop entries go,
# also for a name that needs quoting; off removes it.
odd='tunelet "desk" $1%'
ln "$program" "$prefix/bin/$odd"
autostart=$work/config/autostart/com.vantor.Tunelet12.desktop
for started in "$program" "$prefix/bin/$odd"; do
  "$started" --autostart on >/dev/null || fail "--autostart on failed"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$autostart" || fail "the autostart entry is not valid: $(cat "$autostart")"
  fi
done
grep -qxF "Exec=\"$prefix/bin/tunelet \\\\\"desk\\\\\" \\\\\$1%%\"" "$autostart" ||
  fail "the autostart entry does not quote the program's name: $(grep Exec "$autostart")"
"$program" --autostart off >/dev/null || fail "--autostart off failed"
[[ -e $autostart ]] && fail "--autostart off left the entry"
rm "$prefix/bin/$odd"

command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
  { echo "no Xvfb or xdotool: the installed program is not started"; exit $failed; }
start_x 800x600x24
# Nothing of the build: the device comes from the installed tree.
"$program" >desktop.out 2>&1 &
desk_pid=$!
await_player $desk_pid
# The player flies into its window.
settle
read -r _ _ w h < <(geometry)
[[ "$w $h" == "175 175" ]] || fail "the installed program showed a window of $w x $h, not the player: $(cat desktop.out)"
# The player is loaded where it is installed; the settings folder holds no copy of it.
grep -q "$prefix/lib/tunelet12/device/Library/MobileSubstrate/DynamicLibraries/Tunelet12.so" /proc/$desk_pid/maps ||
  fail "the program did not load the installed player: $(grep Tunelet12 /proc/$desk_pid/maps | head -1)"
[[ -e $work/config/tunelet12/Library ]] && fail "the settings folder holds a copy of the installed tree"
exit $failed
