# Sourced by the end-to-end test scripts.
# wait_for SECONDS CHECK...: runs CHECK every 0.1 s until it succeeds (0) or SECONDS pass (1).
wait_for() {
  local tries=$(( $1 * 10 )); shift
  for (( ; tries > 0; --tries )); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
