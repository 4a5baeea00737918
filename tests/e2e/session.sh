# session.sh - the session most end-to-end scripts play with the real game:
# start it, wait for the title, optionally bind a key on the settings panel
# (with a screenshot), play a game straight up into the wall, type a name,
# confirm it, and quit through the closing page. Each step is a function of
# its own for scripts that do something else between them. Sourced, not run;
# it sources x_helpers.sh, whose caller contract holds (log, out, fail).
#
# Every step waits for the log line that says the game got there, with a
# timeout. A press the game must see while it is held is pressed again if a
# busy machine let it go by unseen.

source "$(dirname "${BASH_SOURCE[0]}")/x_helpers.sh"

# Starts the command "$@" from / (the game finds its data beside itself) with
# its output in $out, after removing the last run's log so no old line
# answers a wait; sets pid and win. A function `on_window`, if the caller
# defines one, runs once the window has appeared.
launch() {
  rm -f "$log"
  titles=0 games=0 panels=0 shots=0
  (cd / && exec "$@") >"$out" 2>&1 &
  pid=$!
  win="$(window_of "$pid" 60)" || fail "no window appeared"
  if [ "$(type -t on_window)" = function ]; then on_window; fi
}

# Waits for the title to take input: after the loading screen, and again
# after each game.
wait_title() {
  titles=$((titles + 1))
  wait_log "Title Ready" 90 "$titles"
}

# Holds key $1 until the log holds the line $2 $3 times, pressing again every
# few seconds in case a busy game let the press go by unseen.
press_until() {
  local _
  for _ in 1 2 3 4 5 6; do
    hold "$1" 0.3
    log_reached "$2" 5 "$3" && return 0
  done
  fail "log never said: $2 (pressed $1 six times)"
}

# On the title: binds key $1 to player 1's first button on the settings
# panel, takes a screenshot (F11) and slides the panel out, which saves the
# settings; panel_setup then holds Setup.ini as that save left it.
bind_on_panel() {
  panels=$((panels + 1)) shots=$((shots + 1))
  key Tab
  wait_log "Settings Panel Open" 30 "$panels"
  focus; xdotool mousemove --window "$win" 290 71   # player 1's first button
  sleep 0.3                                         # resting there for a frame
  hold "$1" 0.3                                     # held while the pointer rests there: bound
  xdotool mousemove --window "$win" 700 500
  key F11                                           # the panel is kept out of the picture
  wait_log $'\tSaved Screenshot 1' 30 "$shots"
  key Tab
  wait_log "Settings Panel Closed" 30 "$panels"
  panel_setup="$(cat "$(dirname "$log")/Setup.ini" 2>/dev/null)" || true
}

# On the title: starts a game with key $1 (on Easy) and plays it straight up
# off the board; returns once the name entry is open.
crash_into_wall() {
  games=$((games + 1))
  press_until "$1" "Playing Level 1" "$games"
  press_until Up "Name Entry Open" "$games"
}

# In the name entry: erases the offered name (at most 32 characters) and
# types $1.
type_name() {
  focus; xdotool key --delay 20 --repeat 40 BackSpace
  focus; xdotool type --delay 60 "$1"
}

# In the name entry: confirms the name; returns once the title is back.
confirm_name() {
  hold Return
  wait_title
}

# On the title: leaves through the closing page and expects status 0.
quit_through_closing() {
  press_until Escape "Play again, soon!!" 1
  end_closing_page
}

# On the closing page: ends it and expects status 0. The page ignores what is
# still held from the quit for up to about 2 s, then ends on a fresh press,
# so the press is repeated until the game has gone.
end_closing_page() {
  local deadline=$((SECONDS + 30)) _
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the game did not end after the closing page"
    hold space 0.1 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "exit status $status after the closing page"
}

# The whole session: `play_session START_KEY NAME REBIND COMMAND...` starts
# COMMAND, binds REBIND on the panel first unless it is "", starts a game
# with START_KEY, names it NAME ("" keeps the offered name), and quits.
play_session() {
  local start_key="$1" name="$2" rebind="$3"
  shift 3
  launch "$@"
  wait_title
  if [ -n "$rebind" ]; then bind_on_panel "$rebind"; fi
  crash_into_wall "$start_key"
  if [ -n "$name" ]; then type_name "$name"; fi
  confirm_name
  quit_through_closing
}
