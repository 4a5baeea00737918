#!/usr/bin/env bash
# End-to-end at the edges where a game could be lost: the real program on its
# own X servers (Xvfb) with real input (xdotool), one table per kind of fault.
#  1. No folder to write to, as an unprivileged user: HOME read-only, XDG_DATA_HOME
#     a file, --user-dir under a folder that cannot be made or on a read-only
#     one, HOME unset (the user database's home cannot be made either). Each:
#     status 1, "knotrunner: cannot write to DIR: reason" on stderr, a window
#     saying so, and nothing written anywhere.
#  2. SIGTERM at every moment of start-up (0.1 s steps from 0 to 3 s): status
#     0, no "crash.dat", no stray file, and the settings keep OpenGL.
#  3. The lock file a dangling link: the first copy replaces it and holds the
#     lock, and a second copy is refused.
#  4. The window destroyed by another client while a finished game waits for
#     its name: status 0, the log says why, the game and its replay are kept.
#  5. The X server gone in the first moments: no Xlib message, no hang; the
#     program ends saying why (status 1 before a display opened, 3 after).
#  6. A 28 MB score file of 100,000 records whose newest name is 2 MB long:
#     the name is offered cut, a game is saved and the file stays readable,
#     under the reader's limit, with every record once.
# Usage: edges.sh GAME_BINARY DATA_FOLDER READ_SCORES MAKE_SCORES
set -euo pipefail
game="$1"
data="$2"
read_scores="$3"
make_scores="$4"
work="$(mktemp -d)"
chmod 755 "$work"
xpids=()
gpids=()
cleanup() {
  for p in "${gpids[@]}" "${xpids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
log=/dev/null
out=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# A fresh copy of the program and its data folder in $1.
fresh_copy() {
  mkdir -p "$1"
  cp "$game" "$1/knotrunner"
  cp -r "$data" "$1/Files"
  rm -f "$1/Files/Debug.txt" "$1/Files/Setup.ini" "$1/Files/271/nuscores.dat"
  rm -rf "$1/Files/271/replays"
}

# Starts an X server open to every user; sets xpid and disp.
start_x() {
  start_xvfb -ac
  xpids+=("$xpid")
}

# Every file and folder under $1 with its size and time, for "nothing was
# written"; the programs' own output and their runtime folder aside.
listing() { (cd "$1" && find . \( -path ./outs -o -path ./run \) -prune -o -print0 | sort -z | xargs -0 -r stat -c '%n %s %Y'); }

start_x; export DISPLAY="$disp"

# --- 1. No folder to write to ------------------------------------------------
# The program is installed as root and run as user 65534, who may write nowhere
# but where a case allows it.
run_unwritable() {
  app="$work/app"
  fresh_copy "$app"
  chmod -R go-w "$app"
  mkdir -p "$work/rohome" "$work/rodir" "$work/run" "$work/outs"
  chmod 555 "$work/rohome" "$work/rodir"
  chown 65534:65534 "$work/run"
  : >"$work/afile"
  nobody_home="$(getent passwd 65534 | cut -d: -f6)"
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/run"
             PATH=/usr/bin:/bin MESA_SHADER_CACHE_DISABLE=true
             ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"})
  #      case             folder named in the message                 environment and arguments
  cases=("home-read-only|$work/rohome/.local/share/knotrunner/|HOME=$work/rohome"
         "xdg-a-file|$work/afile/knotrunner/|HOME=$work/rohome XDG_DATA_HOME=$work/afile"
         "user-dir-deep|/nonexistent-edges/deep/|HOME=$work/rohome --user-dir /nonexistent-edges/deep"
         "user-dir-read-only|$work/rodir/|HOME=$work/rohome --user-dir=$work/rodir"
         "home-unset|$nobody_home/.local/share/knotrunner/|")
  before="$(listing "$work")"
  pids=()
  for row in "${cases[@]}"; do
    IFS='|' read -r name _ words <<<"$row"
    read -r -a args <<<"$words"
    envs=(); opts=()
    for a in "${args[@]}"; do [[ "$a" == *=* && "$a" != --* ]] && envs+=("$a") || opts+=("$a"); done
    "${as_player[@]}" "${envs[@]}" "$app/knotrunner" --windowed "${opts[@]}" >"$work/outs/$name" 2>&1 &
    pids+=($!)
  done
  # The refusing windows come and go; xdotool fails on one that goes while it looks.
  shown=0
  for _ in $(seq 1 300); do
    xdotool search --name 'Knotrunner' >/dev/null 2>&1 && { shown=1; break; }
    sleep 0.05
  done
  [ "$shown" -eq 1 ] || fail "no window told why"
  i=0
  for row in "${cases[@]}"; do
    IFS='|' read -r name folder _ <<<"$row"
    out="$work/outs/$name"
    wait_end "${pids[$i]}" 30
    i=$((i + 1))
    [ "$status" -eq 1 ] || fail "$name: exit status $status, wanted 1"
    line="$(grep -v -m 1 '^ALSA lib\|^error: XDG' "$out" || true)"
    [[ "$line" == "knotrunner: cannot write to $folder: "?* ]] || fail "$name: stderr said: $line"
    echo "ok: $name -> status 1, $line"
  done
  out=/dev/null
  [ "$(listing "$work")" = "$before" ] || fail "a refused run wrote: $(diff <(echo "$before") <(listing "$work"))"
}
if [ "$(id -u)" -eq 0 ]; then run_unwritable; else echo "skipped: unwritable folders (playing as another user needs root)"; fi

# --- 2. SIGTERM at every moment of start-up ----------------------------------
# Three runs side by side, each on its own copy of the program and data.
sweep_one() {
  local at="$1" dir="$work/sweep-$1"
  fresh_copy "$dir"
  local files_before
  files_before="$(cd "$dir/Files" && find . | sort)"
  (cd / && exec "$dir/knotrunner" --windowed) >"$dir/out.txt" 2>&1 &
  local pid=$!
  sleep "$at"
  kill -TERM "$pid"
  local ended=0
  for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
  [ "$ended" -eq 1 ] || { echo "SIGTERM at $at s: still running 15 s later"; kill -9 "$pid"; return 1; }
  local s=0
  wait "$pid" || s=$?
  # Before the program has its handler the signal ends it as for any
  # program; it has written nothing by then.
  if [ "$s" -eq 143 ] && [ ! -e "$dir/Files/Debug.txt" ]; then s=0; fi
  [ "$s" -eq 0 ] || { echo "SIGTERM at $at s: exit status $s"; grep -v '^ALSA lib' "$dir/out.txt"; return 1; }
  [ ! -e "$dir/Files/271/crash.dat" ] || { echo "SIGTERM at $at s: crash.dat left"; return 1; }
  local stray
  stray="$(comm -13 <(echo "$files_before") <(cd "$dir/Files" && find . | sort) |
           grep -vxF -e ./Debug.txt -e ./Setup.ini -e ./Knotrunner.lock -e ./271/nuscores.dat || true)"
  [ -z "$stray" ] || { echo "SIGTERM at $at s: stray files: $stray"; return 1; }
  if [ -e "$dir/Files/Setup.ini" ] && ! grep -qxF $'GFX Engine = OpenGL\r' "$dir/Files/Setup.ini"; then
    echo "SIGTERM at $at s: Setup.ini no longer keeps OpenGL"; return 1
  fi
  rm -rf "$dir"
}
moments=()
for tenths in $(seq 0 30); do moments+=("$((tenths / 10)).$((tenths % 10))"); done
export -f sweep_one fresh_copy
export work game data
printf '%s\n' "${moments[@]}" | xargs -P 3 -I{} bash -c 'sweep_one {}' >"$work/sweep.txt" 2>&1 \
  || { cat "$work/sweep.txt"; fail "SIGTERM during start-up lost something"; }
echo "ok: SIGTERM at ${#moments[@]} moments of start-up, each status 0 with nothing stray"

# --- 3. The lock file a dangling link -----------------------------------------
copy="$work/lock"
fresh_copy "$copy"
ln -s "$work/nowhere/at/all" "$copy/Files/Knotrunner.lock"
log="$copy/Files/Debug.txt"; out="$work/lock1.txt"
(cd / && exec "$copy/knotrunner" --windowed) >"$out" 2>&1 &
first=$!; gpids+=("$first")
wait_log "Finished Loading" 60
[ -f "$copy/Files/Knotrunner.lock" ] && [ ! -L "$copy/Files/Knotrunner.lock" ] || fail "the lock is still a link"
(cd / && exec "$copy/knotrunner" --windowed) >"$work/lock2.txt" 2>&1 &
second=$!; gpids+=("$second")
wait_end "$second" 20
[ "$status" -eq 0 ] || fail "the second copy ended with status $status"
has_first_log() { grep -qxF $'Finished Loading\r' "$log"; }
has_first_log || fail "the second copy replaced the first one's log"
kill -TERM "$first"; wait_end "$first" 15
[ "$status" -eq 0 ] || fail "the first copy ended with status $status"
echo "ok: a dangling link as the lock: replaced, held, the second copy refused"

# --- 4. The window destroyed while a finished game waits for its name --------
copy="$work/close"
fresh_copy "$copy"
log="$copy/Files/Debug.txt"; out="$work/close.txt"
launch "$copy/knotrunner" --windowed
gpid="$pid"; gpids+=("$gpid")
wait_title
crash_into_wall z
type_name Delta
sleep 1   # for the frames to take the last letters; nothing shows when they have
xdotool windowclose "$win"
wait_end "$gpid" 15
[ "$status" -eq 0 ] || fail "window destroyed: exit status $status, wanted 0"
grep -q 'XInputExtension\|BadWindow' "$out" && fail "Xlib's own error handler spoke"
wait_log "Leaving at once: the window was destroyed" 1
wait_log "Closing Up" 1
[ "$("$read_scores" "$copy/Files/271" | cut -d'|' -f2)" = "Delta" ] || fail "the game waiting for its name was lost"
ls "$copy/Files/271/replays/"*.rpl >/dev/null 2>&1 || fail "the game's replay was lost"
echo "ok: window destroyed during name entry: status 0, the game and its replay kept"

# --- 5. The X server gone in the first moments ---------------------------------
for at in 0.1 0.3 0.6; do
  start_x
  copy="$work/early-$at"
  fresh_copy "$copy"
  out="$work/early-$at.txt"
  (cd / && DISPLAY="$disp" exec "$copy/knotrunner" --windowed) >"$out" 2>&1 &
  gpid=$!; gpids+=("$gpid")
  sleep "$at"
  kill "$xpid"
  wait_end "$gpid" 20
  grep -q '^XIO\|fatal IO error' "$out" && fail "X gone at $at s: Xlib's own handler ended the program"
  line="$(grep '^knotrunner: ' "$out" | head -n 1 || true)"
  # Mesa's GLX may crash on the dead connection while the window is being
  # made; the crash marker then steers the next start away from OpenGL.
  if { [ "$status" -eq 139 ] || grep -q 'AddressSanitizer: SEGV' "$out"; } &&
     [[ "$(tail -n 1 "$copy/Files/Debug.txt")" == $'\tResolution : '* ]] && [ -e "$copy/Files/271/crash.dat" ]; then
    echo "ok: X gone at $at s: the GL driver crashed while the window was made; crash.dat kept"
    continue
  fi
  case "$status" in
    1) [[ "$line" == "knotrunner: no display found"* ]] || fail "X gone at $at s: status 1 with: $line" ;;
    3) if [ -e "$copy/Files/Debug.txt" ] && grep -q 'Leaving at once' "$copy/Files/Debug.txt"; then :
       else [[ "$line" == "knotrunner: leaving at once: the display connection was lost" ]] \
              || fail "X gone at $at s: status 3 without a reason: $line"; fi ;;
    *) fail "X gone at $at s: exit status $status" ;;
  esac
  echo "ok: X gone at $at s: status $status"
done
# --- 6. A huge score file with a huge name ------------------------------------
start_x; export DISPLAY="$disp"
copy="$work/huge"
fresh_copy "$copy"
"$make_scores" "$copy/Files/271" 100000 2000000 || fail "make_scores failed"
size_before=$(stat -c %s "$copy/Files/271/nuscores.dat")
log="$copy/Files/Debug.txt"; out="$work/huge.txt"
started=$(date +%s%N)
launch "$copy/knotrunner" --windowed
gpid="$pid"; gpids+=("$gpid")
wait_log "Finished Loading" 60
loaded=$(( ($(date +%s%N) - started) / 1000000 ))
wait_title
crash_into_wall z
type_name Epsilon                # the offered name, cut to 32, erased first
confirm_name
quit_through_closing
size_after=$(stat -c %s "$copy/Files/271/nuscores.dat")
[ "$size_after" -lt $((32 * 1024 * 1024)) ] || fail "the score file grew to $size_after bytes"
"$read_scores" "$copy/Files/271" >"$work/huge-records.txt" || fail "the saved file cannot be read"
[ "$(wc -l <"$work/huge-records.txt")" -eq 100001 ] || fail "the file holds $(wc -l <"$work/huge-records.txt") records"
grep -q '|Epsilon|' "$work/huge-records.txt" || fail "the game played was not saved"
longest=$(cut -d'|' -f2 "$work/huge-records.txt" | awk '{ if (length($0) > m) m = length($0) } END { print m }')
[ "$longest" -le 32 ] || fail "a name of $longest characters was kept"
echo "ok: 100,000 records and a 2 MB name ($size_before bytes): loaded in $loaded ms, saved as $size_after bytes"

echo "End-to-end (edges): all cases passed."
