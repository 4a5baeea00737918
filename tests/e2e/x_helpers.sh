# x_helpers.sh - what every script that drives the real game under X needs:
# a private X server, failing with the game's log and output, waiting for a
# log line, the game's window found by its process, and key presses through
# xdotool (XTEST after focusing the window). Sourced, not run.
#
# The caller sets `log` (the Debug.txt the game writes), `out` (the file its
# own output goes to) and, once the window is up, `win`. A caller may define
# its own `fail` after sourcing this. Every wait has a timeout and fails
# through `fail` when it runs out.

fail() {
  echo "FAIL: $*"
  echo "--- Debug.txt"; cat "$log" 2>/dev/null || true
  echo "--- the game's own output (last lines)"; grep -v '^ALSA lib' "$out" 2>/dev/null | tail -40 || true
  exit 1
}

# Starts an Xvfb on a display number it picks itself; sets xpid and disp.
# Extra arguments go to Xvfb (-ac for a server every user may reach). It never
# resets: by default a server resets whenever its last client leaves, and a
# program connecting at that moment finds no display, or loses it at once.
start_xvfb() {
  local fifo number
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$fifo" >/dev/null 2>&1 &
  xpid=$!
  number="$(head -n 1 "$fifo")"
  rm -f "$fifo"
  [ -n "$number" ] || fail "Xvfb did not start"
  disp=":$number"
  xdpyinfo -display "$disp" >/dev/null 2>&1 || fail "Xvfb $disp does not answer"
}

# Starts an X server of our own (start_xvfb, same arguments) and exports
# DISPLAY to it, so scripts run side by side without sharing windows or
# input. It is killed when the script exits, before whatever EXIT trap the
# script had set; call it after setting that.
own_display() {
  start_xvfb "$@"
  export DISPLAY="$disp"
  eval "set -- $(trap -p EXIT)"
  trap "kill $xpid 2>/dev/null || true; ${3:-}" EXIT
}

# Prints how often the log holds the line $1.
log_count() {
  local n
  n="$(grep -cxF "$1"$'\r' "$log" 2>/dev/null)" || true
  echo "${n:-0}"
}
# Waits up to $2 seconds for the log to hold the line $1 at least $3 times
# (once if not given); a line that comes back, such as "Title Ready" after
# every game, is waited for by its count. log_reached says whether it came;
# wait_log fails if it did not.
log_reached() {
  local deadline=$((SECONDS + $2))
  until [ "$(log_count "$1")" -ge "${3:-1}" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
wait_log() { log_reached "$@" || fail "log never said: $1 (wanted ${3:-1} times)"; }

# Prints the id of process $1's window once it has one; waits up to $2
# seconds (30 if not given). A window that goes while xdotool looks at it
# makes xdotool fail, so it looks again.
window_of() {
  local deadline=$((SECONDS + ${2:-30})) id
  while [ "$SECONDS" -lt "$deadline" ]; do
    id="$(timeout 5 xdotool search --sync --pid "$1" --name 'Knotrunner' 2>/dev/null | head -n 1)" || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; sets status (128+n for a signal).
wait_end() {
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "process $1 did not end"
    sleep 0.1
  done
  wait "$1" && status=0 || status=$?
}

# Waits up to $3 seconds for the window's property $1 to read as holding $2:
# a new window's properties are set a moment after it is mapped.
wait_property() {
  local deadline=$((SECONDS + $3))
  until xprop -id "$win" "$1" 2>/dev/null | grep -qF "$2"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

focus() { xdotool windowfocus --sync "$win" 2>/dev/null || true; }
key() { focus; xdotool key --delay 80 "$@"; }
# Held long enough for a frame to see it (controls are polled, not queued).
hold() { focus; xdotool keydown "$1"; sleep "${2:-0.2}"; xdotool keyup "$1"; }
