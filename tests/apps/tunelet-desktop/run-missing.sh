#!/usr/bin/env bash
# tunelet-desktop without what it needs: no display, an X display that is not
# there, only Wayland, no session bus. Each time one line on stderr saying
# which, and exit status 1; --help and a bad option as documented.
# usage: run-missing.sh PROGRAM WORK_DIR
set -u
(( $# == 2 )) || { echo "usage: run-missing.sh PROGRAM WORK_DIR"; exit 2; }
program=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
export XDG_CONFIG_HOME=$work/config
unset TUNELET_DEVICE_ROOT
failed=0
# expect STATUS PATTERN ENV... : one line on stderr matching PATTERN, exit STATUS.
expect() {
  local status=$1 pattern=$2; shift 2
  env "$@" timeout 20 "$program" >"$work/out" 2>"$work/err"
  local got=$?
  local lines; lines=$(wc -l <"$work/err")
  if [[ $got != "$status" || $lines != 1 ]] || ! grep -q "$pattern" "$work/err"; then
    echo "FAILED with $*: status $got (not $status), $lines line(s) on stderr, wanted /$pattern/:"
    cat "$work/err"
    failed=1
  fi
}
absent=:$(( 200 + RANDOM % 50 ))
while [[ -e /tmp/.X11-unix/X${absent#:} ]]; do absent=:$(( ${absent#:} + 1 )); done
expect 1 "no display" -u DISPLAY -u WAYLAND_DISPLAY
expect 1 "no X11 display.*XWayland" -u DISPLAY WAYLAND_DISPLAY=wayland-0
expect 1 "no D-Bus session bus" DISPLAY=$absent DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus \
  XDG_RUNTIME_DIR=$work/no-runtime
if [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]]; then
  expect 1 "cannot open the X display" DISPLAY=$absent
fi
"$program" --help >"$work/help" 2>&1 || { echo "FAILED: --help exits $?"; failed=1; }
for text in "Ctrl + wheel" "long press" "settings-sim --desktop" "--display NAME"; do
  grep -qF -- "$text" "$work/help" || { echo "FAILED: --help says nothing of $text"; failed=1; }
done
"$program" --frobnicate >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "unknown argument --frobnicate" "$work/err" || { echo "FAILED: a bad option"; failed=1; }
exit $failed
