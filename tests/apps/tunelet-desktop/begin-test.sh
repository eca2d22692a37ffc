# The start each desktop test script makes, sourced once it has read its arguments into `work`
# and named the programs it runs in `tools`: a missing one skips the test (status 77) and a
# missing session bus fails it; then a fresh $work is the current folder and no device root is
# named. It gives `fail` (the run fails at its end), `pids` and `desk_pid` (ended at exit by
# `cleanup`, which a script may define anew to end more) and the waits of wait-for.sh.
skip=77
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps)"; exit $skip; }
done
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "no session bus: run under dbus-run-session"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
unset TUNELET_DEVICE_ROOT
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
