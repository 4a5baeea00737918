#!/usr/bin/env bash
# Sound that really plays: the real game binary under X, once with OpenAL
# chosen in "Setup.ini" and OpenAL Soft writing its output to a WAV file, once
# with SDL's output chosen and SDL's disk writer recording it. Each run starts
# up (the chime), plays a game into the wall (a step sound per step), names it
# and closes; the recording must hold the chime, about its length, and the
# steps after it.
# Usage: sound.sh GAME_BINARY DATA_FOLDER SOUND_STATS
set -euo pipefail
game="$1"
data="$2"
stats="$3"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
log="$work/Files/Debug.txt"

out="$work/out.txt"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
own_display

# One run of the game with this audio driver line; the environment chooses
# where the sound is written.
play() {
  rm -rf "$work/Files"
  cp -r "$data" "$work/Files"
  printf 'AudioDriver = %s\r\n' "$1" >"$work/Files/Setup.ini"
  play_session z "" "" "$work/knotrunner"   # player 1's Button1 starts it; the offered name
  grep -qxF "AudioDriver = $1"$'\r' "$work/Files/Setup.ini" || fail "Setup.ini no longer names $1"
}

# Checks a recording's figures: the first stretch is the chime (loud, about
# its length); after it come the menu click and the steps, each short (under
# 100 ms), then the crash. Straight up from the start the snake takes three
# steps before the wall.
check() {
  local what="$1" figures="$2"
  echo "$what: $(echo "$figures" | head -n 2 | tr '\n' ' ')"
  { grep -m 12 '^segment' <<<"$figures" || true; } | sed 's/^/  /'
  read -r _ start length peak < <(echo "$figures" | grep -m1 '^segment') || fail "$what: the recording is silent"
  [ "$length" -ge $(( chime * 6 / 10 )) ] && [ "$length" -le $(( chime + 300 )) ] \
    || fail "$what: the first sound lasts ${length} ms, the chime ${chime} ms"
  awk -v p="$peak" 'BEGIN { exit !(p > 0.02) }' || fail "$what: the chime peaks at only $peak"
  local after
  after="$(echo "$figures" | awk -v s="$start" -v l="$length" '$1 == "segment" && $2 > s + l && $3 < 100 { n++ } END { print n + 0 }')"
  [ "$after" -ge 4 ] || fail "$what: only $after short sounds after the chime, expected the click and three steps"
}

cp "$game" "$work/knotrunner"
chime="$("$stats" length "$data/Common/open.ogg")" || fail "the chime cannot be read"
echo "chime: ${chime} ms"

# OpenAL Soft's file writer, chosen by its device name.
cat >"$work/alsoft.conf" <<EOF
[general]
drivers = wave
[wave]
file = $work/openal.wav
EOF
ALSOFT_CONF="$work/alsoft.conf" ALSOFT_DRIVERS=wave play "OpenAL Wave File Writer"
[ -s "$work/openal.wav" ] || fail "OpenAL wrote nothing"
check "OpenAL" "$("$stats" wav "$work/openal.wav")"

# SDL's disk writer (offered only because SDL_AUDIODRIVER names it).
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sdl.raw" play "FreeAudio disk"
[ -s "$work/sdl.raw" ] || fail "SDL wrote nothing"
check "FreeAudio" "$("$stats" raw "$work/sdl.raw")"
echo "Sound outputs: the chime and the steps reached OpenAL's and SDL's writers."
