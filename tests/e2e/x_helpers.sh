# x_helpers.sh - what every script that drives the real game under X needs:
# failing with the game's log and output, waiting for a log line, and key
# presses through xdotool (XTEST after focusing the window). Sourced, not run.
#
# The caller sets `log` (the Debug.txt the game writes), `out` (the file its
# own output goes to) and, once the window is up, `win`. A caller may define
# its own `fail` after sourcing this.

fail() {
  echo "FAIL: $*"
  echo "--- Debug.txt"; cat "$log" 2>/dev/null || true
  echo "--- the game's own output (last lines)"; grep -v '^ALSA lib' "$out" 2>/dev/null | tail -40 || true
  exit 1
}
# Waits up to $2 seconds for the log to contain the line $1.
wait_log() {
  for _ in $(seq 1 $(( $2 * 10 ))); do
    grep -qxF "$1"$'\r' "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "log never said: $1"
}
focus() { xdotool windowfocus --sync "$win" 2>/dev/null || true; }
key() { focus; xdotool key --delay 80 "$@"; }
# Held long enough for a frame to see it (controls are polled, not queued).
hold() { focus; xdotool keydown "$1"; sleep "${2:-0.2}"; xdotool keyup "$1"; }
