#!/usr/bin/env bash
# The installed program as a player without any rights over the install runs
# it: `cmake --install` into a scratch prefix, then two sessions under X as
# user 65534 with a fresh HOME. Everything the game writes must land under
# $HOME/.local/share/knotrunner/ in the data folder's layout, the prefix must
# stay byte for byte the same, and the second run must read back the first
# one's settings (player 1's new binding starts its game; a "Fullscreen =
# True" put in by hand survives a --windowed run) and score.
# Usage: installed.sh BUILD_DIR READ_SCORES
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
read_scores="$2"
source "$here/../e2e/session.sh"
source "$here/prefix.sh"

work="$(mktemp -d)"
trap '[ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# Its own X server without access control, so the unprivileged user reaches it.
own_display -ac
chmod 755 "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
home="$work/home"
mkdir -p "$home"
chown 65534:65534 "$home"
chmod 700 "$home"
# A desktop session's runtime folder; without one the sound libraries keep
# their sockets in HOME instead.
runtime="$work/run"
mkdir -p "$runtime"
chown 65534:65534 "$runtime"
chmod 700 "$runtime"
user_files="$home/.local/share/knotrunner/Files"
log="$user_files/Debug.txt"
out="$work/out.txt"
before="$(prefix_listing "$prefix")"

as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups
           env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin MESA_SHADER_CACHE_DISABLE=true
           ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"}
           "$prefix/bin/knotrunner" --windowed)

# Only the game's own folder in HOME, and the prefix untouched.
check_places() {
  local stray
  stray="$(find "$home" -mindepth 1 \( -path "$home/.local" -o -path "$home/.local/share" \
                -o -path "$home/.local/share/knotrunner" -o -path "$home/.local/share/knotrunner/*" \) -prune \
                -o -print)"
  [ -z "$stray" ] || fail "written outside the per-user folder: $stray"
  [ "$(prefix_listing "$prefix")" = "$before" ] || fail "the install prefix changed: $(diff <(echo "$before") <(prefix_listing "$prefix"))"
}

# The window carries the program's icon and the class the desktop entry names.
on_window() {
  wait_property _NET_WM_ICON 'Icon (64 x 64)' 10 || fail "the window has no 64 x 64 icon"
  wait_property WM_CLASS '"knotrunner"' 10 || fail "the window's class is not knotrunner"
}
version="$("${as_player[@]}" --version)"
grep -qxF "data folder: $prefix/share/knotrunner/Files/" <<<"$version" || fail "--version names another data folder: $version"
grep -qxF "files written to: $home/.local/share/knotrunner/Files/" <<<"$version" || fail "--version names another user folder: $version"
[ -z "$(find "$home" -mindepth 1)" ] || fail "--version wrote into HOME"

play_session q First q "${as_player[@]}"
unset -f on_window
check_places
[ -f "$user_files/Setup.ini" ] || fail "Setup.ini was not written in the per-user folder"
grep -qxF $'Key=10,81\r' "$user_files/Setup.ini" || fail "the new binding was not saved"
shots=("$user_files"/*.png)
[ ${#shots[@]} -eq 1 ] && [ -f "${shots[0]}" ] || fail "expected one screenshot in $user_files"
[ ! -e "$user_files/271/crash.dat" ] || fail "crash marker left behind"
records="$("$read_scores" "$user_files/271")"
[ "$records" = "0|First|0|0" ] || fail "first score not stored: $records"
head -n 8 "$log" | cmp -s - <(printf "Orvenna's Pindrove Engine\r\n----------------------------\r\nWeek #271\r\n----------------------------\r\n#271 : Lumbrix -  Knotrunner\r\n----------------------------\r\n\r\nLoading\r\n") \
  || fail "log header differs"

sed -i 's/^Fullscreen = False\r$/Fullscreen = True\r/' "$user_files/Setup.ini"
play_session q Second "" "${as_player[@]}"
check_places
grep -qxF $'\tReading Setup File\r' "$log" || fail "the second run did not read Setup.ini"
grep -qxF $'Fullscreen = True\r' "$user_files/Setup.ini" || fail "--windowed changed the saved full-screen setting"
records="$("$read_scores" "$user_files/271")"
[ "$records" = $'0|Second|0|0\n0|First|0|0' ] || fail "scores after the second run: $records"
echo "Installed program: two sessions as user 65534 wrote only under ~/.local/share/knotrunner, the prefix is unchanged, settings and scores were read back."
