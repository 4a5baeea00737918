#!/usr/bin/env bash
# End-to-end replay: the real game on a real X server with real X input
# (xdotool). It plays a game (standing still for a while, then turning until
# it crashes), names it, and finds its replay beside the score file; then,
# on the title's score pane, selects the record and watches the replay twice:
# once started with the mouse on "Watch replay" and ended with a key, once
# started with W and ended with a click. The "Replay" banner must be on the
# screen while it plays and gone after, the title must be back, and the score
# file and the replay folder must not change. Last, `knotrunner --verify` on
# the replay prints the score the pane shows and exits 0.
# Usage: replay.sh GAME_BINARY DATA_FOLDER READ_SCORES XWD_PIXEL
set -euo pipefail
game="$1"
data="$2"
read_scores="$3"
xwd_pixel="$4"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$game" "$work/knotrunner"
cp -r "$data" "$work/Files"
rm -rf "$work/Files/Debug.txt" "$work/Files/Setup.ini" "$work/Files/271/nuscores.dat" "$work/Files/271/replays"
log="$work/Files/Debug.txt"
replays="$work/Files/271/replays"

out="$work/out.txt"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
own_display
# Held for a few frames: the pane selects on the button being down, not on a click.
click_at() { focus; xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3; xdotool mousedown 1; sleep 0.2; xdotool mouseup 1; }
# The banner: a red box at the top centre of the 800 x 600 window (logical
# 1280 x 960 scaled by 0.625), with "Replay" in white.
banner_shown() {
  xwd -silent -id "$win" >"$work/shot.xwd" || fail "xwd could not take the window"
  local r g b
  read -r r g b < <("$xwd_pixel" "$work/shot.xwd" 336 8) || fail "could not read the window dump"
  echo "banner pixel: $r $g $b"
  [ "$r" -ge 120 ] && [ "$g" -le 90 ] && [ "$b" -le 90 ]
}
# Waits up to 4 s for the banner to be shown (yes) or gone (no).
wait_banner() {
  for _ in $(seq 1 12); do
    if banner_shown; then [ "$1" = yes ] && return 0; else [ "$1" = no ] && return 0; fi
    sleep 0.3
  done
  return 1
}
fingerprint() { (cd "$work/Files/271" && md5sum nuscores.dat replays/*) }

launch "$work/knotrunner"
wait_title

# A game on Easy: six seconds standing at the start, then right, down and
# left until it runs into something. The pauses are the path it takes.
games=1
press_until z "Playing Level 1" 1
sleep 6
hold Right 0.15
sleep 1.2
hold Down 0.15
sleep 1.2
hold Left 0.15
wait_log "Name Entry Open" 60         # the crash, "Game Over", the name entry
type_name Watcher
confirm_name                     # back on the title, the pane slid in

shopt -s nullglob
files=("$replays"/*.rpl)
[ ${#files[@]} -eq 1 ] || fail "expected one replay, found ${#files[@]}"
replay="${files[0]}"
record="$("$read_scores" "$work/Files/271")" || fail "score file unreadable"
score="${record%%|*}"
name="${record#*|}"; name="${name%%|*}"
grep -qxF "name $name"$'\r' "$replay" || fail "the replay is not the named game's ($record)"
grep -qxF "score $score"$'\r' "$replay" || fail "the replay's score is not the record's ($record)"
before="$(fingerprint)"

# Select the record (first ranking row), then "Watch replay" with the mouse.
click_at 625 237
sleep 0.5
xdotool mousemove --window "$win" 770 185
sleep 0.3
banner_shown && fail "a banner before any replay"
click_at 770 185
wait_banner yes || fail "no Replay banner while watching (started with the mouse)"
hold space                       # any key ends it
wait_banner no || fail "the banner stayed after a key"
kill -0 "$pid" 2>/dev/null || fail "the game ended"

# Again with the watch key (R with the default bindings), ended by a click.
xdotool mousemove --window "$win" 625 237
sleep 0.5
hold r
wait_banner yes || fail "no Replay banner while watching (started with R)"
click_at 400 300
wait_banner no || fail "the banner stayed after a click"
sleep 0.5
after="$(fingerprint)"
[ "$before" = "$after" ] || fail "watching changed the score file or the replays: $before / $after"
[ "$("$read_scores" "$work/Files/271")" = "$record" ] || fail "watching added a record"

quit_through_closing
[ "$(cd "$work/Files/271" && md5sum replays/*)" = "$(echo "$before" | grep ' replays/')" ] || fail "the replays changed on closing"

verdict="$("$work/knotrunner" --verify "$replay")" && vstatus=0 || vstatus=$?
echo "verify: $verdict"
[ "$vstatus" -eq 0 ] || fail "--verify exited $vstatus: $verdict"
case "$verdict" in
  "score $score level "*": matches") ;;
  *) fail "--verify printed '$verdict', the pane shows $score" ;;
esac
echo "End-to-end replay: game recorded (score $score), watched twice from the pane with the banner, ended by a key and a click, files unchanged, --verify matches."
