#!/usr/bin/env bash
# End-to-end: the real game binary on an X server of its own, driven by real X input
# (xdotool through XTEST after focusing the window). It reaches the title,
# quits through the closing screen, and checks the exit status, the log and
# the settings file; on the way it plays a game into the wall, types a name,
# and checks the stored record with READ_SCORES after the program has closed.
# Usage: run.sh GAME_BINARY DATA_FOLDER READ_SCORES
set -euo pipefail
game="$1"
data="$2"
read_scores="$3"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$game" "$work/knotrunner"
cp -r "$data" "$work/Files"
rm -f "$work/Files/Debug.txt" "$work/Files/Setup.ini"
log="$work/Files/Debug.txt"
out="$work/out.txt"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
own_display

# Started from another folder: the game must find its data beside itself.
launch "$work/knotrunner"
wait_title
bind_on_panel q
grep -qxF $'Key=10,81\r' <<<"$panel_setup" || fail "the new binding was not saved as the panel slid out"
shots=("$work"/Files/*.png)
[ ${#shots[@]} -eq 1 ] && [ -f "${shots[0]}" ] || fail "expected one screenshot, found ${#shots[@]}"
# Width and height from the PNG header (big-endian, bytes 16 to 23).
read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "${shots[0]}")
[ "$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 ))x$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))" = 800x600 ] \
  || fail "the screenshot is not 800x600"
head -c 8 "${shots[0]}" | od -An -tx1 | grep -q '89 50 4e 47' || fail "the screenshot is not a PNG"
crash_into_wall q                # a game (Easy) started with the new binding
type_name Tester
confirm_name
quit_through_closing

head -n 8 "$log" | cmp -s - <(printf "Orvenna's Pindrove Engine\r\n----------------------------\r\nWeek #271\r\n----------------------------\r\n#271 : Lumbrix -  Knotrunner\r\n----------------------------\r\n\r\nLoading\r\n") \
  || fail "log header differs"
for line in "Applying Graphical Settings" "Starting Engine Test" "Test Complete" "Closing Up"; do
  grep -qxF "$line"$'\r' "$log" || fail "log lacks: $line"
done
setup="$work/Files/Setup.ini"
[ -f "$setup" ] || fail "Setup.ini was not written"
grep -qxF $'[Graphics]\r' "$setup" || fail "Setup.ini lacks [Graphics]"
grep -qxF $'Key=10,81\r' "$setup" || fail "Setup.ini lacks player 1's new Button1 binding"
[ ! -e "$work/Files/271/crash.dat" ] || fail "crash marker left behind"
records="$("$read_scores" "$work/Files/271")" || fail "score file unreadable"
[ "$records" = "0|Tester|0|0" ] || fail "score file holds: $records"
# The audio libraries keep their probing to themselves (without a sound card
# ALSA and sndio printed about ten lines on every start); the log says which
# output was chosen instead.
if grep -q -e '^ALSA lib' -e "^couldn't open" "$out"; then
  fail "the audio libraries printed on the terminal: $(head -n 3 "$out")"
fi
grep -q $'^\tAudio Output : .*\r$' "$log" || fail "the log does not name the audio output"
echo "End-to-end: title reached, a game played and named, closed through the closing screen, exit 0, log and settings written."
