#!/usr/bin/env bash
# The command line of the real program, as a table: arguments and display
# variables in, exit status and first line out (on stdout or stderr). With no
# display the program says so on stderr in one line, exits 1 and writes
# nothing. Usage: cmdline.sh GAME_BINARY
set -euo pipefail
game="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
usage="usage: knotrunner [--help] [--version] [--windowed] [--fullscreen] [--user-dir DIR] [--replay FILE] [--verify FILE]"
failures=0

# check DISPLAY WAYLAND_DISPLAY STATUS STREAM FIRST_LINE ARGS...
# ("-" for a display variable leaves it unset)
check() {
  local x="$1" wayland="$2" want_status="$3" stream="$4" want_line="$5"
  shift 5
  local envs=(env -u DISPLAY -u WAYLAND_DISPLAY)
  [ "$x" = - ] || envs+=(DISPLAY="$x")
  [ "$wayland" = - ] || envs+=(WAYLAND_DISPLAY="$wayland")
  local status=0
  "${envs[@]}" XDG_RUNTIME_DIR="$work" timeout 20 "$game" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
  local line
  line="$(grep -v -m 1 '^error: XDG_RUNTIME_DIR' "$work/$stream" || true)"
  # A wanted line ending in "(*)" takes any reason in the brackets.
  local match=0
  if [[ "$want_line" == *'(*)' ]]; then
    [[ "$line" == "${want_line%'*)'}"*")" ]] && match=1
  else
    [ "$line" = "$want_line" ] && match=1
  fi
  if [ "$status" != "$want_status" ] || [ "$match" -ne 1 ]; then
    echo "FAIL: knotrunner $* (DISPLAY=$x WAYLAND_DISPLAY=$wayland): status $status, $stream: $line"
    echo "      wanted status $want_status, $stream: $want_line"
    failures=$((failures + 1))
  else
    echo "ok: knotrunner $* -> $status, $line"
  fi
}

nowhere=/nonexistent-display-socket
#     DISPLAY  WAYLAND  status stream  first line                                                     arguments
check -        -        0      stdout  "$usage"                                                       --help
check -        -        0      stdout  "$usage"                                                       --windowed --help
check -        -        0      stdout  "Knotrunner release 271"                                       --version
check -        -        0      stdout  "Knotrunner release 271"                                       --user-dir "$work/u" --version
check -        -        2      stderr  "knotrunner: unknown option '--bogus'; $usage"                 --bogus
check -        -        2      stderr  "knotrunner: unknown option '-h'; $usage"                      -h
check -        -        2      stderr  "knotrunner: unknown option 'extra'; $usage"                   --help extra
check -        -        2      stderr  "knotrunner: --user-dir needs DIR; $usage"                     --user-dir
check -        -        2      stderr  "knotrunner: --help takes no value; $usage"                    --help=yes
check -        -        0      stdout  "Knotrunner release 271"                                       --user-dir="$work/u" --version
check -        -        2      stderr  "knotrunner: --verify needs FILE; $usage"                      --verify
check -        -        2      stderr  "knotrunner: $work/none.rpl: not a readable replay: cannot open $work/none.rpl" --verify "$work/none.rpl"
check -        -        2      stderr  "knotrunner: $work/none.rpl: not a readable replay: cannot open $work/none.rpl" --replay "$work/none.rpl"
check -        -        1      stderr  "knotrunner: no display found (DISPLAY and WAYLAND_DISPLAY are unset)"
check -        -        1      stderr  "knotrunner: no display found (DISPLAY and WAYLAND_DISPLAY are unset)" --fullscreen
check :99999   -        1      stderr  "knotrunner: no display found (*)"                             --user-dir "$work/u"
check -        $nowhere 1      stderr  "knotrunner: no display found (*)"                             --windowed

# The folders in use, as full paths even when given relative.
env -u DISPLAY "$game" --user-dir "$work/u" --version >"$work/stdout"
grep -qxF "files written to: $work/u/Files/" "$work/stdout" || { echo "FAIL: --version with --user-dir: $(cat "$work/stdout")"; failures=$((failures + 1)); }
(cd "$work" && env -u DISPLAY "$game" --user-dir=rel/u --version) >"$work/stdout"
grep -qxF "files written to: $work/rel/u/Files/" "$work/stdout" || { echo "FAIL: --version with a relative --user-dir: $(cat "$work/stdout")"; failures=$((failures + 1)); }
grep -q '^libraries: SDL .*, OpenAL .*, FreeType .*, libpng .*, .*Vorbis' "$work/stdout" \
  || { echo "FAIL: --version lacks the libraries: $(cat "$work/stdout")"; failures=$((failures + 1)); }
# Refused or without a display, nothing was started and nothing written.
[ ! -e "$work/u" ] || { echo "FAIL: a run without a display made $work/u"; failures=$((failures + 1)); }
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" --bogus 2>&1 | wc -l)" = 1 ] \
  || { echo "FAIL: an unknown option printed more than one line"; failures=$((failures + 1)); }

# Replays that are no replays, refused at their first bad line in little
# memory: 32 MB of blank lines, and the same behind a valid header. Under a
# sanitizer the address space is the sanitizer's, so no limit is set there.
head -c $((32 * 1024 * 1024)) /dev/zero | tr '\0' '\n' >"$work/blank.rpl"
printf 'Knotrunner replay\r\nversion 1\r\nrelease 271\r\nmode 1\r\ntimestamp 65118004205\r\nname Ann\r\nscore 10\r\nlevel 1\r\nframes 2000000\r\nseed 123456789\r\n' >"$work/headed.rpl"
head -c $((32 * 1024 * 1024 - 200)) "$work/blank.rpl" >>"$work/headed.rpl"
for f in blank headed; do
  status=0
  if [ -z "${ASAN_OPTIONS:-}" ]; then
    (ulimit -v 300000; exec "$game" --verify "$work/$f.rpl") >"$work/stdout" 2>"$work/stderr" || status=$?
  else
    "$game" --verify "$work/$f.rpl" >"$work/stdout" 2>"$work/stderr" || status=$?
  fi
  line="$(head -n 1 "$work/stderr")"
  if [ "$status" -ne 2 ] || [[ "$line" != "knotrunner: $work/$f.rpl: not a readable replay: "* ]]; then
    echo "FAIL: --verify on $f.rpl within 300 MB of address space: status $status, $line"
    failures=$((failures + 1))
  else
    echo "ok: --verify $f.rpl -> 2, $line"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "Command line: every case gave its status and first line."
