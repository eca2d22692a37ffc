# Sourced by the end-to-end test scripts.
# wait_for SECONDS CHECK...: runs CHECK every 0.1 s until it succeeds (0) or SECONDS pass (1).
# wait_while_running PID SECONDS CHECK...: the same, giving up at once (1) when PID has ended.
wait_for() { wait_while_running "" "$@"; }
wait_while_running() {
  local pid=$1 tries=$(( $2 * 10 )); shift 2
  for (( ; tries > 0; --tries )); do
    "$@" && return 0
    [[ -z $pid ]] || kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# window_manager_ready: an EWMH window manager has taken the screen, as far as a client can tell:
# the root window names its check window and counts its workspaces (openbox sets the check
# window before the workspaces, and manages windows from then on).
window_manager_ready() {
  local properties
  properties=$(xprop -root _NET_SUPPORTING_WM_CHECK _NET_NUMBER_OF_DESKTOPS 2>/dev/null) &&
    [[ $properties == *"_NET_SUPPORTING_WM_CHECK(WINDOW): window id #"* &&
       $properties == *"_NET_NUMBER_OF_DESKTOPS(CARDINAL) = "* ]]
}
