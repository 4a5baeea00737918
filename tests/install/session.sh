# session.sh - one short session of the real game under X, for the install
# tests: title, an optional rebinding of player 1's first button, one game into
# the wall with a name typed, and the closing screen. Sourced, not run.
#
# The caller sets: log (the Debug.txt the run writes), out (the game's own
# output), and calls `play_session START_KEY NAME REBIND COMMAND...` where
# START_KEY is the key that starts a game, NAME the name typed after it, and
# REBIND is "q" to bind q to player 1's first button on the settings panel
# (or "" to leave the bindings alone). Fails through `fail`, which the caller
# may redefine. A function `on_window`, if the caller defines one, runs once
# the window has appeared (its id in $win).

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x_helpers.sh"

play_session() {
  local start_key="$1" name="$2" rebind="$3"
  shift 3
  rm -f "$log"
  "$@" >"$out" 2>&1 &
  pid=$!
  win="$(timeout 30 xdotool search --sync --name 'Knotrunner' | head -n 1)" || fail "no window appeared"
  wait_log "Finished Loading" 60
  if [ "$(type -t on_window)" = function ]; then on_window; fi
  sleep 3   # the loading screen holds for 2.5 s, then the title slides in
  if [ -n "$rebind" ]; then
    key Tab                        # the settings panel slides in
    sleep 1
    focus; xdotool mousemove --window "$win" 290 71   # player 1's first button
    sleep 0.3
    hold "$rebind" 0.3             # held while the pointer rests there: bound
    xdotool mousemove --window "$win" 700 500
    sleep 0.3
    key F11                        # a screenshot
    sleep 1.5
    key Tab                        # slide out (saves the settings)
    sleep 1
  fi
  hold "$start_key"                # start a game (Easy)
  sleep 1
  hold Up 0.3                      # straight up and off the board: game over
  sleep 6                          # the game-over text, then the name entry opens
  key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace   # the offered "Player"
  focus; xdotool type --delay 60 "$name"
  sleep 0.5
  hold Return
  sleep 2                          # back on the title
  hold Escape                      # leave the title
  wait_log "Play again, soon!!" 10
  sleep 2.5                        # the closing page ignores held keys for about 2 s
  key space                        # a fresh press ends the program
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the game did not end after the closing page"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "exit status $status"
}
