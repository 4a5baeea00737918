#!/usr/bin/env bash
# End-to-end under a hostile environment: the real game binary on real X
# servers (Xvfb) with real input (xdotool), and its files checked afterwards
# with READ_SCORES.
#  1. Two copies on one data folder: the second one says it is already
#     running and leaves with status 0, touching nothing; after the first has
#     quit, a new copy runs. Both games finished are in the score file.
#  2. The X server killed while a finished game waits for its name: no
#     SIGSEGV, status 3, the log says why, and the game is in the file.
#  3. SIGTERM during play: status 0, the log says why, no game lost.
#     Before that, a resize from outside is undone: the window stays 800x600.
#  4. The window closed (Alt+F4) during the start-up engine test: a clean
#     closing, no "crash.dat", and the next start keeps OpenGL.
# Usage: hostile.sh GAME_BINARY DATA_FOLDER READ_SCORES
# HOSTILE_DISPLAYS="81 82" picks the X display numbers; otherwise Xvfb picks
# free ones.
set -euo pipefail
game="$1"
data="$2"
read_scores="$3"
work="$(mktemp -d)"
xpids=()
gpids=()
cleanup() {
  for p in "${gpids[@]}" "${xpids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cp "$game" "$work/knotrunner"
cp -r "$data" "$work/Files"
rm -f "$work/Files/Debug.txt" "$work/Files/Setup.ini" "$work/Files/271/nuscores.dat"
log="$work/Files/Debug.txt"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
read -r -a wanted <<<"${HOSTILE_DISPLAYS:-}"

# Several copies run here, each with its own output file.
fail() {
  echo "FAIL: $*"
  echo "--- Debug.txt"; cat "$log" 2>/dev/null || true
  for f in "$work"/out*.txt; do
    echo "--- $f (last lines)"; grep -v '^ALSA lib' "$f" 2>/dev/null | tail -20 || true
  done
  exit 1
}

# Starts an X server; sets xpid and disp. $1: index into HOSTILE_DISPLAYS.
start_x() {
  if [ ${#wanted[@]} -gt "$1" ]; then
    disp=":${wanted[$1]}"
    Xvfb "$disp" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 1 50); do xdpyinfo -display "$disp" >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo -display "$disp" >/dev/null 2>&1 || fail "Xvfb $disp did not start"
  else
    start_xvfb
  fi
  xpids+=("$xpid")
}

# Starts the game on display $1 with output to $2 (a fresh log); sets gpid,
# pid and win.
start_game() {
  out="$2"
  DISPLAY="$1" launch "$work/knotrunner"
  gpid="$pid"
  gpids+=("$gpid")
}

has_log() { grep -qxF "$1"$'\r' "$log"; }

records() { "$read_scores" "$work/Files/271" | cut -d'|' -f2 | sort | tr '\n' ' '; }

start_x 0; d1="$disp"
start_x 1; d2="$disp"

# --- 1. Two copies on one data folder -------------------------------------
export DISPLAY="$d1"
start_game "$d1" "$work/out1.txt"; first="$gpid"; firstwin="$win"
wait_title
started=$(date +%s%N)
(cd / && DISPLAY="$d2" exec "$work/knotrunner") >"$work/out2.txt" 2>&1 &
second=$!; gpids+=("$second")
DISPLAY="$d2" window_of "$second" 30 >/dev/null || fail "the second copy showed no window"
wait_end "$second" 30
shown=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$status" -eq 0 ] || fail "the second copy ended with status $status"
echo "second copy: refused, window shown, left after ${shown} ms with status 0"
has_log "Finished Loading" || fail "the second copy replaced the first one's log"
pid="$first"; gpid="$first"; win="$firstwin"; out="$work/out1.txt"
crash_into_wall z
type_name Alpha
confirm_name
quit_through_closing
start_game "$d1" "$work/out3.txt"
wait_title
crash_into_wall z
type_name Beta
confirm_name
quit_through_closing
[ "$(records)" = "Alpha Beta " ] || fail "after two copies the file holds: $(records)"

# --- 2. The X server killed while a finished game waits for its name -------
start_game "$d2" "$work/out4.txt"
wait_title
DISPLAY="$d2" crash_into_wall z
DISPLAY="$d2" type_name Gamma
sleep 1   # for the frames to take the last letters; nothing shows when they have
kill "${xpids[1]}"
wait_end "$gpid" 30
[ "$status" -eq 3 ] || fail "lost display: exit status $status, expected 3"
wait_log "Leaving at once: the display connection was lost" 1
wait_log "Closing Up" 1
[ "$(records)" = "Alpha Beta Gamma " ] || fail "after the lost display the file holds: $(records)"
echo "lost display: status 3, the unnamed game saved as Gamma"

# --- 3. SIGTERM during play -----------------------------------------------
start_game "$d1" "$work/out5.txt"
wait_title
xdotool windowsize "$win" 1000 700
size=""
for _ in $(seq 1 100); do
  size="$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')"
  [ "$size" = "800x600" ] && break
  sleep 0.1
done
[ "$size" = "800x600" ] || fail "the window was resized from outside to $size"
games=$((games + 1))
press_until z "Playing Level 1" "$games"
kill -TERM "$gpid"
wait_end "$gpid" 30
[ "$status" -eq 0 ] || fail "SIGTERM: exit status $status, expected 0"
wait_log "Leaving at once: termination signal" 1
wait_log "Closing Up" 1
[ "$(records)" = "Alpha Beta Gamma " ] || fail "after SIGTERM the file holds: $(records)"
[ ! -e "$work/Files/271/crash.dat" ] || fail "SIGTERM left crash.dat"
echo "SIGTERM during play: status 0, every game kept"

# --- 4. Alt+F4 during the engine test ---------------------------------------
start_game "$d1" "$work/out6.txt"
wait_log "Starting Engine Test" 60
focus; xdotool keydown alt F4; sleep 0.2; xdotool keyup F4 alt
wait_log "Play again, soon!!" 30
has_log "Test Complete" && fail "the engine test ended before the quit"
end_closing_page
[ ! -e "$work/Files/271/crash.dat" ] || fail "a clean quit during the engine test left crash.dat"
start_game "$d1" "$work/out7.txt"
wait_title
has_log $'\tUsing OpenGL Driver' || fail "the next start did not use OpenGL"
quit_through_closing
grep -qxF $'GFX Engine = OpenGL\r' "$work/Files/Setup.ini" || fail "Setup.ini does not keep OpenGL"
echo "Alt+F4 during the engine test: no crash.dat, the next start used OpenGL"
echo "End-to-end (hostile): all cases passed."
